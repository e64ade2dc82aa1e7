/*
 * Fills the menu with one checkable item per group each time it is about to show, taking the
 * groups, the ticks and the reaction to a choice from the caller's functions, each of which may be
 * empty.
 */
#include "app/nodes/selectors/views/group_choice_menu.h"

#include "app/nodes/node_list/node_list_state.h"
#include "app/nodes/views/group_display_name.h"

namespace kaliro::nodes::selectors {

GroupChoiceMenu::GroupChoiceMenu(Options options, QWidget* parent) : QMenu(parent), m_options(std::move(options))
{
    connect(this, &QMenu::aboutToShow, this, &GroupChoiceMenu::fill);
}

void GroupChoiceMenu::fill()
{
    clear();
    for (const store::NodeListGroup& group : m_options.groups ? m_options.groups() : QList<store::NodeListGroup>()) {
        QAction* item = addAction(groupDisplayName(groupName(group)));
        item->setCheckable(true);
        const bool ticked = m_options.ticked && m_options.ticked(group);
        item->setChecked(ticked);
        // Passes on the tick from filling time, because Qt has already toggled a checkable item
        // when triggered arrives.
        connect(item, &QAction::triggered, this, [this, group, ticked] {
            if (m_options.picked)
                m_options.picked(group, ticked);
        });
    }
}

}  // namespace kaliro::nodes::selectors
