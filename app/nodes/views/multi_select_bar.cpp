/*
 * Offers the actions for marked nodes in a strip of buttons. setState supplies the list state, and
 * the click handlers read it when they run, so it has to be kept current for the ids and groups to
 * be right. Each action leaves as an event through m_actions; the bar itself changes neither marks
 * nor mode.
 */
#include "app/nodes/views/multi_select_bar.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"
#include "app/nodes/views/group_display_name.h"
#include "app/nodes/views/menu_hover.h"
#include "app/nodes/views/node_icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>

namespace kaliro::nodes {

// Keeps a reference to the actions, which must outlive the bar.
MultiSelectBar::MultiSelectBar(const NodeListActions& actions, QWidget* parent) : QScrollArea(parent), m_actions(actions)
{
    setObjectName(QStringLiteral("multiSelectBar"));
    setFrameShape(QFrame::NoFrame);
    // The row fills a wide bar, yet does not shrink below its minimum width, and from there on it
    // scrolls.
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(56);
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    m_delete = new QPushButton(tr2(QStringLiteral("Delete"), QStringLiteral("删除")), row);
    m_delete->setProperty("variant", QStringLiteral("error"));
    m_delete->setIcon(themedIcon(icons::remove, QApplication::palette().color(QPalette::Text), 18));
    m_addToGroup = new QPushButton(tr2(QStringLiteral("Add to Group"), QStringLiteral("添加至分组")), row);
    m_cancel = new QPushButton(tr2(QStringLiteral("Cancel"), QStringLiteral("取消")), row);
    m_cancel->setProperty("variant", QStringLiteral("text"));
    for (QPushButton* b : {m_delete, m_addToGroup, m_cancel})
        layout->addWidget(b);
    layout->addStretch();
    setWidget(row);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // Collected at the click from the last state set, so marks changed since the bar was built
        // count.
        QList<qint64> ids;
        for (const NodeRow& r : m_state.nodes)
            if (r->marked)
                ids.append(r->id);
        m_actions.send(DeleteNodesEvent{ids});
    });
    connect(m_addToGroup, &QPushButton::clicked, this, [this] {
        QMenu* menu = groupMenu(this);
        // The menu is built anew for each click and would otherwise stay a child of the bar after
        // closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        followHoverAfter(menu, m_addToGroup);
        menu->popup(m_addToGroup->mapToGlobal(QPoint(0, 0)));
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_actions.send(MultiSelectEvent{false}); });
}

QMenu* MultiSelectBar::groupMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // Subscription groups are skipped, as only node groups can be chosen as the target here.
    for (const store::NodeListGroup& g : m_state.groups)
        if (const auto* nodeGroup = std::get_if<store::OutboundHandlerGroup>(&g))
            menu->addAction(groupDisplayName(nodeGroup->name), this,
                            [this, name = nodeGroup->name] { m_actions.send(AddCheckedToGroupEvent{name}); });
    return menu;
}

}  // namespace kaliro::nodes
