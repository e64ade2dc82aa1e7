#pragma once

// Choosing in the node menus (a group's submenu of nodes) as a user would, for tests.

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>

namespace kaliro::nodes::selectors::testing {

inline QAction* actionNamed(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// In a node menu that opened: the group's submenu, opened once `settle` let the
// menu's reads arrive.
inline QMenu* openGroup(QMenu* menu, const QString& group, const std::function<void()>& settle)
{
    settle();
    QAction* entry = actionNamed(menu, group);
    EXPECT_TRUE(entry && entry->menu()) << group.toStdString();
    if (!entry || !entry->menu())
        return nullptr;
    emit entry->menu()->aboutToShow();
    return entry->menu();
}

// Opens the group's submenu, chooses the node by its name and closes the menu.
inline void choose(QMenu* menu, const QString& group, const QString& nodeName, const std::function<void()>& settle)
{
    QMenu* submenu = openGroup(menu, group, settle);
    ASSERT_TRUE(submenu);
    QAction* item = actionNamed(submenu, nodeName);
    ASSERT_TRUE(item) << nodeName.toStdString();
    item->trigger();
    menu->close();
}

}  // namespace kaliro::nodes::selectors::testing
