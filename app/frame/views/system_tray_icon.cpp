/*
 * Puts a QSystemTrayIcon and a separate QMenu behind the tray facility interface and turns Qt's
 * activation and action signals into the facility's own. The menu is not attached to the icon, so
 * it opens only through popUpMenu. After remove the icon pointer is null, and setIcon, setToolTip
 * and popUpMenu do nothing.
 */
#include "app/frame/views/system_tray_icon.h"

#include "app/base/views/theme_icons.h"

#include <QCursor>

namespace kaliro::frame {
namespace {

// The size a tray is offered; it asks for its own, each rendered when asked.
constexpr int kTrayIconSize = 32;

}  // namespace

SystemTrayIcon::SystemTrayIcon(QObject* parent)
    : TrayIconFacility(parent), m_icon(std::make_unique<QSystemTrayIcon>()), m_menu(std::make_unique<QMenu>())
{
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as a double or middle click, emit nothing.
        if (reason == QSystemTrayIcon::Trigger)
            emit leftButtonPressed();
        else if (reason == QSystemTrayIcon::Context)
            emit rightButtonPressed();
    });
}

SystemTrayIcon::~SystemTrayIcon() = default;

void SystemTrayIcon::setIcon(const QString& file)
{
    if (!m_icon)
        return;
    // The tray's pictures are SVGs under the names the system gives them.
    m_icon->setIcon(svgIcon(QStringLiteral(":/") + file, kTrayIconSize));
    m_icon->show();
}

void SystemTrayIcon::setToolTip(const QString& text)
{
    if (m_icon)
        m_icon->setToolTip(text);
}

void SystemTrayIcon::setMenu(const std::vector<TrayMenuItem>& menu)
{
    // Deletes the actions the menu owns, and their connections with them, so no entry of the old
    // menu can still report an id.
    m_menu->clear();
    for (const TrayMenuItem& item : menu) {
        if (item.kind == TrayMenuItemKind::separator) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(item.label);
        action->setEnabled(!item.disabled);
        // Copied because the item belongs to the caller's vector, which may be gone when the
        // action fires.
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { emit menuItemClicked(id); });
    }
}

void SystemTrayIcon::popUpMenu()
{
    if (!m_icon || m_menu->isEmpty())
        return;
    m_menu->activateWindow();
    m_menu->popup(QCursor::pos());
}

void SystemTrayIcon::remove()
{
    m_menu->close();
    m_icon.reset();
}

}  // namespace kaliro::frame
