#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QToolButton;
class QWidget;

namespace kaliro::routing {

// An add button whose menu offers set names. With submenu titles, each submenu stays
// absent until its rows are read and filled (reads finish in any order; the submenus
// keep their order); without, the button itself stays hidden until filled. Choosing an
// item hands over the stored name; its label may differ.
class SetMenuButton {
public:
    SetMenuButton(QWidget* parent, std::function<void(const QString&)> chosen, const QStringList& submenuTitles = {});
    QToolButton* button() const { return m_button; }
    // `label` gives an item's text from its name (none: the name itself).
    void fill(int submenu, const QStringList& names, const std::function<QString(const QString&)>& label = {});
    void fill(const QStringList& names);
    QMenu* menu() const { return m_menu; }

private:
    void addItems(QMenu* menu, const QStringList& names, const std::function<QString(const QString&)>& label);

    QToolButton* m_button;
    QMenu* m_menu;
    QList<QMenu*> m_submenus;
    std::function<void(const QString&)> m_chosen;
};

}  // namespace kaliro::routing
