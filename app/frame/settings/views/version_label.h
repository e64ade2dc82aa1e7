#pragma once

#include "app/frame/platform/package_info.h"

#include <QFuture>
#include <QLabel>

namespace kaliro::frame {

// The footer's last line, "Version: 1.0.0 (1)" (the same in both languages), centred.
// Hidden until the package information arrives, and for good when it fails.
class VersionLabel final : public QLabel {
    Q_OBJECT
public:
    explicit VersionLabel(QFuture<PackageInfo> package, QWidget* parent = nullptr);
};

}  // namespace kaliro::frame
