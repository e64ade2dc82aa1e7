#pragma once

#include <QWidget>

namespace kaliro {
struct LayoutModel;
class PageNavigator;
}

namespace kaliro::frame {

struct SettingsPlace;
struct SettingsServices;

// Why part of the source is published, the link to it, and a tile per package of the
// program and (below the divider "内核") per component of the core library; a tile
// shows its licence text.
class OpenSourceNoticePage final : public QWidget {
    Q_OBJECT
public:
    OpenSourceNoticePage(const SettingsServices& services, const SettingsPlace& place, QWidget* parent = nullptr);

private:
    void showLicense(const QString& name, const QString& path);

    PageNavigator* m_navigator;
    LayoutModel* m_layoutModel;
};

}  // namespace kaliro::frame
