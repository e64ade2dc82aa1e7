/*
 * Builds a button with a popup menu of names in one of two shapes. Given submenu titles, fill()
 * with an index fills and reveals one submenu; without titles, fill() with names alone fills the
 * top menu and reveals the button.
 */
#include "app/routing/views/conditions/set_menu_button.h"

#include "app/routing/views/conditions/condition_chips.h"

#include <QMenu>
#include <QToolButton>

namespace kaliro::routing {

SetMenuButton::SetMenuButton(QWidget* parent, std::function<void(const QString&)> chosen, const QStringList& submenuTitles)
    : m_button(addButton(parent)), m_menu(new QMenu(m_button)), m_chosen(std::move(chosen))
{
    m_button->setObjectName(QStringLiteral("addSetButton"));
    m_button->setMenu(m_menu);
    for (const QString& title : submenuTitles) {
        QMenu* submenu = m_menu->addMenu(title);
        submenu->menuAction()->setVisible(false);
        m_submenus << submenu;
    }
    if (submenuTitles.isEmpty())
        m_button->hide();
}

void SetMenuButton::fill(int submenu, const QStringList& names, const std::function<QString(const QString&)>& label)
{
    // The index is the title's position in the constructor's list and must be in range. Items are
    // appended, so filling twice keeps the earlier ones.
    QMenu* menu = m_submenus.at(submenu);
    addItems(menu, names, label);
    menu->menuAction()->setVisible(true);
}

void SetMenuButton::fill(const QStringList& names)
{
    addItems(m_menu, names, {});
    m_button->show();
}

void SetMenuButton::addItems(QMenu* menu, const QStringList& names, const std::function<QString(const QString&)>& label)
{
    for (const QString& name : names)
        menu->addAction(label ? label(name) : name, m_button, [chosen = m_chosen, name] { chosen(name); });
}

}  // namespace kaliro::routing
