/*
 * Builds the tool row's popup menu from the last state given to setState() and turns each choice
 * into an action or an event. Every click builds a new menu, so check marks and group lists are as
 * of the opening, and an open menu does not follow later states. Nothing is changed in the stored
 * state here: the new values come back through setState(). The group and column submenus are
 * filled by helpers that buildMenu() calls.
 */
#include "app/nodes/views/nodes_menu.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"
#include "app/nodes/views/column_title.h"
#include "app/nodes/views/group_display_name.h"
#include "app/nodes/views/menu_hover.h"
#include "app/nodes/views/node_icons.h"

#include <QApplication>
#include <QMenu>

namespace kaliro::nodes {
namespace {

// Copies the groups that hold an OutboundHandlerGroup, in their given order; entries of another
// kind and the one named except are left out.
QList<store::OutboundHandlerGroup> nodeGroupsBut(const QList<store::NodeListGroup>& groups, const QString& except)
{
    QList<store::OutboundHandlerGroup> out;
    for (const store::NodeListGroup& g : groups)
        if (const auto* nodeGroup = std::get_if<store::OutboundHandlerGroup>(&g); nodeGroup && nodeGroup->name != except)
            out.append(*nodeGroup);
    return out;
}

}  // namespace

// The actions are held by reference, so the caller's object has to stay alive as long as the
// button can be used; NodesPage passes its own member.
NodesMenu::NodesMenu(const NodeListActions& actions, AskText askText, QWidget* parent)
    : QToolButton(parent), m_actions(actions), m_askText(std::move(askText))
{
    setObjectName(QStringLiteral("nodesMenu"));
    setProperty("variant", QStringLiteral("icon"));
    setIcon(themedIcon(icons::menu, QApplication::palette().color(QPalette::Text), 20));
    setToolTip(tr2(QStringLiteral("More"), QStringLiteral("更多")));
    connect(this, &QToolButton::clicked, this, [this] {
        QMenu* menu = buildMenu(this);
        // The menu is a child of the button, so without this attribute every opening would add a
        // menu that lives as long as the button.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        followHoverAfter(menu, this);
        menu->popup(mapToGlobal(QPoint(0, height())));
    });
}

QMenu* NodesMenu::buildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction(tr2(QStringLiteral("Test Area"), QStringLiteral("地区检测")), this, [this] { m_actions.area(); });
    QAction* multi = menu->addAction(tr2(QStringLiteral("Multi Select"), QStringLiteral("多选")));
    multi->setCheckable(true);
    multi->setChecked(m_state.multiSelect);
    // The value to send is fixed when the menu is built: with multi-select on, the entry is shown
    // checked and choosing it sends false.
    connect(multi, &QAction::triggered, this, [this, on = !m_state.multiSelect] { m_actions.send(MultiSelectEvent{on}); });
    addGroupMenu(menu);
    QMenu* quick = menu->addMenu(tr2(QStringLiteral("Quick Action"), QStringLiteral("一键操作")));
    quick->addAction(tr2(QStringLiteral("Delete Unusable Nodes"), QStringLiteral("删除不可用节点")), this,
                     [this] { m_actions.send(DeleteUnusableNodesEvent{}); });
    addColumnMenu(menu);
    return menu;
}

void NodesMenu::addGroupMenu(QMenu* menu)
{
    QMenu* groups = menu->addMenu(tr2(QStringLiteral("Group"), QStringLiteral("分组")));
    const QString title = tr2(QStringLiteral("Add Group"), QStringLiteral("添加分组"));
    groups->addAction(title, this, [this, title] {
        // No answer from the dialog sends no event.
        if (const std::optional<QString> name = m_askText(window(), title))
            m_actions.send(AddNodeGroupEvent{*name});
    });
    // "default" can be neither deleted nor pinned.
    const QList<store::OutboundHandlerGroup> own = nodeGroupsBut(m_state.groups, QStringLiteral("default"));
    QMenu* remove = groups->addMenu(tr2(QStringLiteral("Delete Group"), QStringLiteral("删除分组")));
    const QIcon deleteIcon = themedIcon(icons::remove, QApplication::palette().color(QPalette::Text), 18);
    QMenu* top = groups->addMenu(tr2(QStringLiteral("Top"), QStringLiteral("置顶")));
    // Both submenus list the same groups in the same order, and with no group besides "default"
    // both are empty. Each action captures its own copy of the group, because the list is gone
    // once this function returns.
    for (const store::OutboundHandlerGroup& g : own) {
        remove->addAction(deleteIcon, groupDisplayName(g.name), this, [this, g] { m_actions.send(DeleteNodeGroupEvent{g}); });
        QAction* pin = top->addAction(groupDisplayName(g.name));
        pin->setCheckable(true);
        pin->setChecked(g.placeOnTop);
        // The event carries the group as it was when the menu was built, with its old placeOnTop,
        // and not the new check state.
        connect(pin, &QAction::triggered, this, [this, g] { m_actions.send(ToggleNodeGroupOnTopEvent{g}); });
    }
}

void NodesMenu::addColumnMenu(QMenu* menu)
{
    QMenu* columns = menu->addMenu(tr2(QStringLiteral("Small Screen Preference"), QStringLiteral("小尺寸屏幕偏好")));
    const NodeColumnFlags& f = m_state.columnFlags;
    using Flag = std::optional<bool> ColumnFlagsEvent::*;
    // Ties each column to its present flag and to the event field that changes it, so one loop can
    // serve all entries. A new column choice needs a row here and a field in ColumnFlagsEvent.
    const struct {
        Col column;
        bool on;
        Flag flag;
    } entries[] = {
        {Col::protocol, f.showProtocol, &ColumnFlagsEvent::showProtocol},
        {Col::ping, f.showLatency, &ColumnFlagsEvent::showLatency},
        {Col::usable, f.showOk, &ColumnFlagsEvent::showOk},
        {Col::speed, f.showSpeed, &ColumnFlagsEvent::showSpeed},
        {Col::active, f.showActive, &ColumnFlagsEvent::showActive},
    };
    for (const auto& entry : entries) {
        QAction* action = columns->addAction(columnWord(entry.column));
        action->setCheckable(true);
        action->setChecked(entry.on);
        // A checkable entry's trigger carries its new state: the flag inverted.
        connect(action, &QAction::triggered, this, [this, flag = entry.flag](bool checked) {
            // Only the chosen flag is written and the event's other fields keep their defaults:
            // ticking the speed column sets showSpeed to true and leaves showLatency as it was
            // constructed.
            ColumnFlagsEvent event;
            event.*flag = checked;
            m_actions.send(event);
        });
    }
}

}  // namespace kaliro::nodes
