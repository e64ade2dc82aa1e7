/*
 * Builds a two-level menu of groups and their nodes afresh at each opening. fill makes the
 * submenus and starts one read per group; fillGroup turns a finished read into items. A submenu
 * may open before or after its read ends, so both events call fillGroup, and whichever comes
 * second shows the nodes. m_groups owns the entries of the present opening, while callbacks hold
 * weak pointers to them.
 */
#include "app/nodes/views/group_nodes_menu.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/nodes/node_list/node_labels.h"
#include "app/nodes/node_list/node_list_state.h"
#include "app/nodes/views/group_display_name.h"

namespace kaliro::nodes {

// One group of an opening: its submenu and, once read, its offered nodes.
struct GroupNodesMenu::GroupNodes {
    QMenu* submenu = nullptr;
    // Unset means not read yet, or that the read failed; an empty list means the read offered no
    // nodes.
    std::optional<QList<store::OutboundHandler>> nodes;
};

GroupNodesMenu::GroupNodesMenu(store::OutboundHandlerDao dao, Options options, QWidget* parent)
    : QMenu(parent), m_dao(dao), m_options(std::move(options))
{
    connect(this, &QMenu::aboutToShow, this, &GroupNodesMenu::fill);
}

void GroupNodesMenu::fill()
{
    clear();  // deletes the submenus of the last opening, which this menu owns
    // Drops the owning pointers, so callbacks left from the last opening find their weak pointer
    // expired.
    m_groups.clear();
    ++m_reads;
    for (const store::NodeListGroup& group : m_options.groups ? m_options.groups() : QList<store::NodeListGroup>()) {
        auto entry = std::make_shared<GroupNodes>();
        entry->submenu = addMenu(groupDisplayName(groupName(group)));
        // A weak pointer is enough here and avoids a submenu's connection keeping its own entry
        // alive.
        connect(entry->submenu, &QMenu::aboutToShow, this, [this, submenu = entry->submenu, weak = std::weak_ptr(entry)] {
            if (const std::shared_ptr<GroupNodes> read = weak.lock())
                fillGroup(submenu, *read);
        });
        // Must happen before this iteration ends, since the local pointer is the only other owner.
        m_groups.push_back(entry);
        flow(entry->submenu, m_dao.nodesOfGroup(group))
            .then([this, weak = std::weak_ptr(entry)](const QList<store::OutboundHandler>& rows) {
                const std::shared_ptr<GroupNodes> read = weak.lock();
                if (!read)
                    return;  // a later opening replaced this one
                QList<store::OutboundHandler> offered;
                for (const store::OutboundHandler& node : rows)
                    if (!m_options.offers || m_options.offers(node))
                        offered.push_back(node);
                read->nodes = std::move(offered);
                // The submenu was opened while the read still ran, so its aboutToShow has passed
                // and found no nodes.
                if (read->submenu->isVisible())
                    fillGroup(read->submenu, *read);
            })
            .onFailure([](const std::exception_ptr& error) {  // the group's submenu stays empty
                appLogger().error(QStringLiteral("read the nodes of a group"), errorText(error));
            });
    }
}

void GroupNodesMenu::fillGroup(QMenu* submenu, const GroupNodes& group)
{
    // The same submenu can open several times during one opening of the menu; clearing first
    // prevents doubled items.
    submenu->clear();
    if (!group.nodes)
        return;
    // Menus are at most 280 wide: a long name is elided and shown whole as the tooltip.
    constexpr int kLabelWidth = 220;
    submenu->setToolTipsVisible(true);
    for (const store::OutboundHandler& node : *group.nodes) {
        const QString label = m_options.label ? m_options.label(node) : nodeName(node);
        QAction* item = submenu->addAction(submenu->fontMetrics().elidedText(label, Qt::ElideRight, kLabelWidth));
        item->setToolTip(label);
        if (m_options.ticked) {
            item->setCheckable(true);
            item->setChecked(m_options.ticked(node));
        }
        // The node is captured by value, so the choice does not depend on the entry still
        // existing.
        connect(item, &QAction::triggered, this, [this, node] {
            if (m_options.picked)
                m_options.picked(node);
        });
    }
}

}  // namespace kaliro::nodes
