/*
 * Lays out the controls for one selector and ties them to a SelectorEditing, which holds the
 * configuration being edited. Control runs in a circle: a chip, menu or chain edit calls a setter
 * on m_editing, its configChanged signal calls redraw(), and redraw() sets every control from the
 * configuration. Click handlers therefore don't touch the controls themselves. The menus and chips
 * ask m_editing for its configuration at the moment of use, so they follow changes made after they
 * were built.
 */
#include "app/nodes/selectors/views/selector_editor.h"

#include "app/base/localization.h"
#include "app/base/views/choice_chip_row.h"
#include "app/base/views/theme_icons.h"
#include "app/nodes/selectors/selector_rules.h"
#include "app/nodes/selectors/views/group_choice_menu.h"
#include "app/nodes/selectors/views/node_chain_title.h"
#include "app/nodes/selectors/views/selector_icons.h"
#include "app/nodes/node_list/node_list_state.h"
#include "app/nodes/views/group_nodes_menu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kaliro::nodes::selectors {
namespace {

// A linear search that serves the filter's different lists, of ids as well as of tags.
template <typename List, typename Value>
bool contains(const List& list, const Value& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textStyle", QStringLiteral("subtitle"));
    return label;
}

QPushButton* menuButton(const QString& text, QMenu* menu, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QStringLiteral("chip"));
    // The menu's arrow stands at the right, centred, with room kept for it.
    button->setStyleSheet(QStringLiteral("QPushButton { padding-right: 28px; }"
                                         "QPushButton::menu-indicator { subcontrol-origin: padding;"
                                         " subcontrol-position: center right; right: 8px; }"));
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(18, 18));
    // A button with a menu opens it on a press and closes it on the next one.
    button->setMenu(menu);
    return button;
}

// A highlighted icon marks a button whose menu has something chosen, so this shows without opening
// the menu.
void showChosen(QPushButton* button, bool chosen)
{
    const QColor color = button->palette().color(chosen ? QPalette::Highlight : QPalette::Dark);
    button->setIcon(themedIcon(chosen ? icons::chosen : icons::noneChosen, color, 18));
}

}  // namespace

// m_editing is built from m_context.selectors, so m_context has to stay declared before it in the
// class. `holdTimers` is just passed on to the chain list.
SelectorEditor::SelectorEditor(SelectorViewContext context, zuel::SelectorConfig config, SelectorCallbacks callbacks,
                               QWidget* parent, NodeChainList::HoldTimers holdTimers)
    : QWidget(parent),
      m_context(std::move(context)),
      m_editing(new SelectorEditing(m_context.selectors, std::move(config), std::move(callbacks), this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    column->addWidget(sectionTitle(tr2(QStringLiteral("Range"), QStringLiteral("范围")), this));
    auto* range = new ChoiceChipRow(this);
    // Choosing the chip already chosen changes nothing.
    m_allNodes = range->addChip(tr2(QStringLiteral("All Nodes"), QStringLiteral("全部节点")), [this] {
        if (!m_editing->config().filter().all())
            m_editing->setAllNodes(true);
    });
    m_partialNodes = range->addChip(tr2(QStringLiteral("Partial Nodes"), QStringLiteral("部分节点")), [this] {
        if (m_editing->config().filter().all())
            m_editing->setAllNodes(false);
    });
    column->addWidget(range);

    // The two menu buttons share one container, so that redraw() can hide them together while all
    // nodes are in range.
    m_partial = new QWidget(this);
    auto* partial = new QHBoxLayout(m_partial);
    partial->setContentsMargins(0, 0, 0, 0);
    partial->setSpacing(8);
    // Picking a node flips its membership. With handler ids 4 and 9 in the filter, picking 9 calls
    // setNodeRelation(9, false) and picking 5 calls setNodeRelation(5, true).
    auto* nodeMenu = new GroupNodesMenu(
        m_context.nodes,
        {.groups = m_context.groups,
         .ticked = [this](const store::OutboundHandler& node) { return contains(m_editing->config().filter().handlerids(), node.id); },
         .picked =
             [this](const store::OutboundHandler& node) {
                 m_editing->setNodeRelation(node.id, !contains(m_editing->config().filter().handlerids(), node.id));
             }},
        this);
    auto* groupMenu = new GroupChoiceMenu(
        {.groups = m_context.groups,
         .ticked =
             [this](const store::NodeListGroup& group) {
                 // The filter keeps subscriptions by id and other groups by tag, in two separate
                 // lists, so the kind of group decides which one is searched. The tag is converted
                 // to a std::string to match the stored type.
                 const auto& filter = m_editing->config().filter();
                 if (const auto* subscription = std::get_if<store::SubscriptionGroup>(&group))
                     return contains(filter.subids(), subscription->id);
                 return contains(filter.grouptags(), groupName(group).toStdString());
             },
         .picked =
             [this](const store::NodeListGroup& group, bool wasTicked) {
                 // The same split as in `ticked`, so that a choice is written to the list its tick
                 // is read from. The new state is the opposite of the tick the menu showed: a
                 // group that was not ticked is added.
                 if (const auto* subscription = std::get_if<store::SubscriptionGroup>(&group))
                     m_editing->setSubscriptionRelation(subscription->id, !wasTicked);
                 else
                     m_editing->setGroupRelation(groupName(group), !wasTicked);
             }},
        this);
    m_nodeButton = menuButton(tr2(QStringLiteral("Node"), QStringLiteral("节点")), nodeMenu, m_partial);
    m_groupButton = menuButton(tr2(QStringLiteral("Node Group"), QStringLiteral("节点组")), groupMenu, m_partial);
    partial->addWidget(m_nodeButton);
    partial->addWidget(m_groupButton);
    partial->addStretch(1);
    column->addWidget(m_partial);

    column->addWidget(sectionTitle(tr2(QStringLiteral("Select Strategy"), QStringLiteral("选择策略")), this));
    auto* strategies = new ChoiceChipRow(this);
    // The order here is the order of the chips on screen. A strategy missing from this table gets
    // no chip, and a configuration that uses it shows none selected.
    const std::pair<zuel::SelectorStrategy, QString> offered[] = {
        {zuel::ALL, tr2(QStringLiteral("All"), QStringLiteral("全部"))},
        {zuel::ALL_OK, tr2(QStringLiteral("Usable"), QStringLiteral("可用"))},
        {zuel::LEAST_PING, tr2(QStringLiteral("Lowest Latency"), QStringLiteral("最低延迟"))},
        {zuel::MOST_THROUGHPUT, tr2(QStringLiteral("Speed Highest"), QStringLiteral("最高速度"))},
    };
    // The strategy is copied into the handler as `s`, because the table is local to the
    // constructor and a reference into it would dangle by the time of a click. The chip is kept
    // with its strategy for redraw() to compare.
    for (const auto& [strategy, label] : offered)
        m_strategies.emplace_back(strategy, strategies->addChip(label, [this, s = strategy] {
                                      if (m_editing->config().strategy() != s)
                                          m_editing->setSelectStrategy(s);
                                  }));
    column->addWidget(strategies);

    // The title and the chips of this section share a container, so that both vanish when the
    // select strategy has no use for balancing.
    m_balance = new QWidget(this);
    auto* balance = new QVBoxLayout(m_balance);
    balance->setContentsMargins(0, 0, 0, 0);
    balance->setSpacing(6);
    balance->addWidget(sectionTitle(tr2(QStringLiteral("Balance Strategy"), QStringLiteral("负载均衡")), m_balance));
    auto* balances = new ChoiceChipRow(m_balance);
    // Both balance chips use this check, so that a click on the selected one stores nothing. The
    // handlers copy the lambda, which holds nothing but `this`.
    const auto chooseBalance = [this](zuel::BalanceStrategy b) {
        if (m_editing->config().balancestrategy() != b)
            m_editing->setBalanceStrategy(b);
    };
    m_random = balances->addChip(tr2(QStringLiteral("Random"), QStringLiteral("随机")), [chooseBalance] { chooseBalance(zuel::RANDOM); });
    m_memory = balances->addChip(tr2(QStringLiteral("Memory"), QStringLiteral("记忆")), [chooseBalance] { chooseBalance(zuel::MEMORY); });
    balance->addWidget(balances);
    column->addWidget(m_balance);

    column->addLayout(makeNodeChainTitle(this));
    // The list reports a chain after its own edits and not after setIds(), so the call in redraw()
    // cannot lead back to another save.
    m_chain = new NodeChainList(
        m_context, [this](const QList<qint64>& ids) { m_editing->saveLandHandlers(ids); }, this, std::move(holdTimers));
    column->addWidget(m_chain);

    // The first redraw() comes last, because it uses all the controls created above; from then on
    // the signal triggers it.
    connect(m_editing, &SelectorEditing::configChanged, this, &SelectorEditor::redraw);
    redraw();
}

void SelectorEditor::setConfig(const zuel::SelectorConfig& config)
{
    m_editing->setConfig(config);
}

// Derives the whole form from the configuration, whichever part of it changed, so no control
// depends on what was shown before.
void SelectorEditor::redraw()
{
    const zuel::SelectorConfig& config = m_editing->config();
    const bool all = config.filter().all();
    m_allNodes->setSelected(all);
    m_partialNodes->setSelected(!all);
    m_partial->setVisible(!all);
    showChosen(m_nodeButton, !config.filter().handlerids().empty());
    // Tags and subscription ids are chosen in the same menu, so an entry in either list marks the
    // button.
    showChosen(m_groupButton, !config.filter().grouptags().empty() || !config.filter().subids().empty());
    for (const auto& [strategy, chip] : m_strategies)
        chip->setSelected(config.strategy() == strategy);
    m_balance->setVisible(usesBalanceStrategy(config.strategy()));
    m_random->setSelected(config.balancestrategy() == zuel::RANDOM);
    m_memory->setSelected(config.balancestrategy() == zuel::MEMORY);
    // The chain list shows its own copy; it follows a chain that changed elsewhere.
    const QList<qint64> chain = landHandlerIds(config);
    if (chain != m_chain->ids())
        m_chain->setIds(chain);
}

}  // namespace kaliro::nodes::selectors
