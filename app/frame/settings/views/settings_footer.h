#pragma once

#include "app/frame/platform/package_info.h"

#include <QFuture>
#include <QWidget>

namespace kaliro::frame {

class UrlLauncher;

// What follows the settings items in both lists: "Website" (the maker's site), "Rate
// Kaliro" (the store listing) and the version line.
class SettingsFooter final : public QWidget {
    Q_OBJECT
public:
    SettingsFooter(UrlLauncher& urls, QFuture<PackageInfo> package, QWidget* parent = nullptr);
};

}  // namespace kaliro::frame
