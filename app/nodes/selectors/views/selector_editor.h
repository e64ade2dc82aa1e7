#pragma once

#include "app/nodes/selectors/selector_editing.h"
#include "app/nodes/selectors/views/node_chain_list.h"
#include "app/nodes/selectors/views/selector_view_context.h"

#include <QWidget>

#include <utility>
#include <vector>

class QMenu;
class QPushButton;

namespace kaliro {
class ChoiceChip;
}

namespace kaliro::nodes::selectors {

// The form of one stored selector, top to bottom: its range (all nodes, or the nodes,
// node groups and subscriptions chosen in two menus), its select strategy, its balance
// strategy where that matters, and its landing chain. It edits its own copy through
// SelectorEditing and redraws when a change is stored; `callbacks` hear each stored change.
class SelectorEditor : public QWidget {
    Q_OBJECT
public:
    SelectorEditor(SelectorViewContext context, zuel::SelectorConfig config, SelectorCallbacks callbacks,
                   QWidget* parent = nullptr, NodeChainList::HoldTimers holdTimers = {});

    SelectorEditing& editing() { return *m_editing; }
    // The selector as another editor of it stored it.
    void setConfig(const zuel::SelectorConfig& config);

    QPushButton* nodeButton() const { return m_nodeButton; }
    QPushButton* groupButton() const { return m_groupButton; }
    NodeChainList* chainList() const { return m_chain; }

private:
    void redraw();

    SelectorViewContext m_context;
    SelectorEditing* m_editing;
    ChoiceChip* m_allNodes;
    ChoiceChip* m_partialNodes;
    QWidget* m_partial;
    QPushButton* m_nodeButton;
    QPushButton* m_groupButton;
    std::vector<std::pair<zuel::SelectorStrategy, ChoiceChip*>> m_strategies;
    QWidget* m_balance;
    ChoiceChip* m_random;
    ChoiceChip* m_memory;
    NodeChainList* m_chain;
};

}  // namespace kaliro::nodes::selectors
