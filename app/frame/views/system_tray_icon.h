#pragma once

#include "app/frame/tray/tray_icon_facility.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include <memory>

namespace kaliro::frame {

// The tray icon facility over QSystemTrayIcon. Icons are read from the
// application's resources (":/" followed by the asset name).
class SystemTrayIcon final : public TrayIconFacility {
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject* parent = nullptr);
    ~SystemTrayIcon() override;

    static bool available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

    void setIcon(const QString& file) override;
    void setToolTip(const QString& text) override;
    void setMenu(const std::vector<TrayMenuItem>& menu) override;
    void popUpMenu() override;
    void remove() override;

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
};

}  // namespace kaliro::frame
