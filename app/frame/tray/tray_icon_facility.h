#pragma once

#include "app/frame/tray/tray_menu.h"

#include <QObject>
#include <QString>

#include <vector>

namespace kaliro::frame {

// The notification-area icon as the application drives it: the system tray in the
// program, a recording double in tests (no tray needed).
class TrayIconFacility : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayIconFacility() override = default;

    // `file` is an asset name ("assets/icons/windows_icon.ico"). The icon appears
    // with the first one set.
    virtual void setIcon(const QString& file) = 0;
    virtual void setToolTip(const QString& text) = 0;
    virtual void setMenu(const std::vector<TrayMenuItem>& menu) = 0;
    // Pops the menu up at the pointer, bringing the application to the front.
    virtual void popUpMenu() = 0;
    // Takes the icon away for good.
    virtual void remove() = 0;

signals:
    void leftButtonPressed();
    void rightButtonPressed();
    void menuItemClicked(int id);
};

}  // namespace kaliro::frame
