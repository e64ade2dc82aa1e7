/*
 * Assembles the node page and keeps its widgets in step with two streams, the node list and the
 * proxy state. Each delivery is copied into a member and followed by rebuild(), which pushes the
 * combined state into the group bar, menu, table and header; a resize queues the same rebuild.
 * User actions leave through NodeListActions and return as a new state. The subscription segment
 * stays out of reach until showSubscriptions() supplies its context.
 */
#include "app/nodes/views/nodes_page.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"
#include "app/nodes/views/column_layout.h"
#include "app/nodes/views/group_bar.h"
#include "app/nodes/views/multi_select_bar.h"
#include "app/nodes/views/node_icons.h"
#include "app/nodes/views/node_table_header.h"
#include "app/nodes/views/node_table_model.h"
#include "app/nodes/views/node_table_view.h"
#include "app/nodes/views/nodes_menu.h"
#include "app/nodes/views/subscription_update_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kaliro::nodes {
namespace {

// The values are the page indices of m_body, so the constructor has to add the blank page, the
// table and the empty list in this order.
enum BodyPage { blank, list, empty };

QToolButton* toolButton(const QString& icon, const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setProperty("variant", QStringLiteral("icon"));
    button->setIcon(themedIcon(icon, QApplication::palette().color(QPalette::Text), 20));
    button->setToolTip(tooltip);
    return button;
}

}  // namespace

AskText NodesPage::defaultAskText()
{
    return [](QWidget* parent, const QString& title) { return showTextInputDialog(parent, title); };
}

// The layout model is kept by reference and read on every rebuild, so it has to outlive the page.
NodesPage::NodesPage(NodeListActions actions, const ReplayStream<NodeListState>& nodeList,
                     const ReplayStream<core_control::ProxyState>& proxy, const LayoutModel& layout,
                     AddNodesButtonFactory addNodesButton, AskText askText, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)), m_layout(layout)
{
    setObjectName(QStringLiteral("nodesPage"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_segmentBar = new QWidget(this);
    auto* chips = new QHBoxLayout(m_segmentBar);
    chips->setContentsMargins(10, 8, 10, 0);
    chips->setSpacing(8);
    m_nodesChip = new QPushButton(tr2(QStringLiteral("Node"), QStringLiteral("节点")), m_segmentBar);
    m_subscriptionsChip = new QPushButton(tr2(QStringLiteral("Subscription"), QStringLiteral("订阅")), m_segmentBar);
    for (QPushButton* chip : {m_nodesChip, m_subscriptionsChip}) {
        chip->setProperty("variant", QStringLiteral("chip"));
        // A click on a checkable button flips its check mark by itself, so pressing the chip that
        // is already active would clear it. showSegment() sets both chips after every click and
        // thereby restores the mark.
        chip->setCheckable(true);
        chips->addWidget(chip);
    }
    chips->addStretch();
    m_nodesChip->setChecked(true);
    connect(m_nodesChip, &QPushButton::clicked, this, [this] { showSegment(Segment::nodes); });
    connect(m_subscriptionsChip, &QPushButton::clicked, this, [this] { showSegment(Segment::subscriptions); });
    m_segmentBar->hide();
    page->addWidget(m_segmentBar);
    m_segments = new QStackedWidget(this);
    page->addWidget(m_segments, 1);
    auto* nodesSegment = new QWidget(m_segments);
    // This has to be the first page: showSegment() and segment() take index 0 for the nodes, and
    // the subscriptions panel is added later as index 1.
    m_segments->addWidget(nodesSegment);

    auto* column = new QVBoxLayout(nodesSegment);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(0);

    auto* tools = new QHBoxLayout;
    m_tools = tools;
    m_groupBar = new GroupBar(m_actions, this);
    m_latencyButton = toolButton(icons::usableTest, tr2(QStringLiteral("Latency Test"), QStringLiteral("延迟测试")), this);
    m_speedButton = toolButton(icons::speedTest, tr2(QStringLiteral("Speed Test"), QStringLiteral("速度测试")), this);
    // No row is given here, in contrast to a tap on a table row, which passes that row.
    connect(m_latencyButton, &QToolButton::clicked, this, [this] { m_actions.latency(std::nullopt); });
    connect(m_speedButton, &QToolButton::clicked, this, [this] { m_actions.speed(std::nullopt); });
    m_menu = new NodesMenu(m_actions, std::move(askText), this);
    tools->addWidget(m_groupBar, 1);
    // A long chip row scrolls under its right end: a gap keeps it off the tool icons.
    tools->addSpacing(12);
    tools->addWidget(m_latencyButton);
    tools->addWidget(m_speedButton);
    // The factory may be missing or return null, and then the row simply has no such button. It is
    // called a second time below with true for the empty list, so it has to make a new widget on
    // each call.
    if (addNodesButton)
        if (QWidget* add = addNodesButton(false, this))
            tools->addWidget(add);
    tools->addWidget(m_menu);
    column->addLayout(tools);
    column->addSpacing(5);

    m_body = new QStackedWidget(this);
    m_body->addWidget(new QWidget(m_body));
    auto* table = new QWidget(m_body);
    auto* tableColumn = new QVBoxLayout(table);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(0);
    m_header = new NodeTableHeader(m_actions, table);
    m_table = new NodeTableView(m_actions, table);
    m_multiSelectBar = new MultiSelectBar(m_actions, table);
    tableColumn->addWidget(m_header);
    tableColumn->addWidget(m_table, 1);
    tableColumn->addWidget(m_multiSelectBar);
    // Covers the layouts that happen outside rebuild(), such as a resize of the table, so that the
    // header cells stay above their columns.
    connect(m_table, &NodeTableView::columnsLaidOut, m_header, [this] { m_header->placeCells(m_table->cellSpans()); });
    m_body->addWidget(table);
    m_emptyList = new QWidget(m_body);
    auto* emptyColumn = new QVBoxLayout(m_emptyList);
    emptyColumn->addStretch();
    auto* emptyText = new QLabel(tr2(QStringLiteral("No nodes yet"), QStringLiteral("还没有节点")), m_emptyList);
    emptyText->setProperty("textStyle", QStringLiteral("secondary"));
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    if (addNodesButton)
        if (QWidget* add = addNodesButton(true, m_emptyList))
            emptyColumn->addWidget(add, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    m_body->addWidget(m_emptyList);
    column->addWidget(m_body, 1);

    // The subscriptions come last because a state delivered during subscribe() runs rebuild() at
    // once, which needs all the widgets above to exist.
    m_nodeListSubscription = nodeList.subscribe(this, [this](const NodeListState& s) {
        m_state = s;
        rebuild();
    });
    m_proxySubscription = proxy.subscribe(this, [this](const core_control::ProxyState& p) {
        m_proxy = p;
        rebuild();
    });
}

// Also false while the body is blank, before the first state has arrived.
bool NodesPage::showsEmptyList() const { return m_body->currentIndex() == empty; }

void NodesPage::showSubscriptions(SubscriptionsPanelContext context)
{
    m_subscriptionButton = new SubscriptionUpdateButton(*context.subscriptions, {}, this);
    // Stays hidden until rebuild() finds that the selected group is a subscription.
    m_subscriptionButton->hide();
    // Index 0 is the group bar, so the button lands between it and the gap before the tool icons.
    m_tools->insertWidget(1, m_subscriptionButton);
    // The context is moved only after the button has been built from it. From here on
    // showSegment() can open the panel.
    m_panelContext = std::move(context);
    m_segmentBar->show();
    // A state that arrived earlier may already have a subscription selected, and this shows the
    // button without waiting for the next state.
    rebuild();
}

void NodesPage::showSegment(Segment segment)
{
    // Without a panel context a request for the subscriptions shows the nodes instead, so index 1
    // is never asked for before the panel exists.
    const bool nodes = segment == Segment::nodes || !m_panelContext;
    // The panel is made when first opened: the start, which shows the nodes, does
    // not pay for a segment it does not draw.
    if (!nodes && !m_panel) {
        m_panel = new SubscriptionsPanel(*m_panelContext, m_segments);
        m_segments->addWidget(m_panel);
    }
    m_nodesChip->setChecked(nodes);
    m_subscriptionsChip->setChecked(!nodes);
    m_segments->setCurrentIndex(nodes ? 0 : 1);
}

NodesPage::Segment NodesPage::segment() const { return m_segments->currentIndex() == 0 ? Segment::nodes : Segment::subscriptions; }

SubscriptionUpdateButton* NodesPage::selectedSubscriptionButton() const
{
    // isHidden() looks only at the button's own flag. isVisible() would also be false while the
    // page or its segment is not on screen, although a subscription is selected.
    return m_subscriptionButton && !m_subscriptionButton->isHidden() ? m_subscriptionButton : nullptr;
}

void NodesPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The root records the window's new width only after it has laid out its
    // children (this page among them): read then, the width was the one before the
    // resize and the columns trailed a resize behind.
    if (m_rebuildQueued)
        return;
    // Further resizes before the queued call runs are covered by it, so a burst of them costs one
    // rebuild.
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild, so that a resize caused by the rebuild itself can queue
            // another one.
            m_rebuildQueued = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

// Safe to call at any time after construction and with nothing changed; it always works from the
// last state of both streams. Proxy states that arrive before the first node list leave the body
// blank.
void NodesPage::rebuild()
{
    if (!m_state) {
        m_body->setCurrentIndex(blank);
        return;
    }
    const NodeListState& s = *m_state;
    const std::optional<double> width = m_layout.width;
    const bool chinese = currentLocalizations() && currentLocalizations()->isChinese();
    m_groupBar->setGroups(s.groups, s.selectedGroup, width);
    if (m_subscriptionButton) {
        // Null both with no selection and with a group of another kind; either hides the button.
        // The subscription is set before the button is shown, so it does not appear with the
        // previous one.
        const auto* selected = s.selectedGroup ? std::get_if<store::SubscriptionGroup>(&*s.selectedGroup) : nullptr;
        if (selected)
            m_subscriptionButton->setSubscription(selected->subscription());
        m_subscriptionButton->setVisible(selected != nullptr);
    }
    m_menu->setState(s);
    m_multiSelectBar->setState(s);
    m_multiSelectBar->setVisible(s.multiSelect);
    // The tool row and the multi-select bar are already up to date at this point. The table and
    // header keep their old contents behind the empty page until nodes arrive again.
    if (s.nodes.isEmpty()) {
        m_body->setCurrentIndex(empty);
        return;
    }
    m_body->setCurrentIndex(list);
    const QList<Col> columns = visibleColumns(width, s.multiSelect, s.columnFlags, m_proxy);
    NodeTableModel& model = m_table->nodeModel();
    // The node in use is passed on only if isInUse() confirms it for the present proxy state,
    // otherwise 0. A proxy change alone can therefore alter the rows.
    model.setInputs({s.nodes, columns, isInUse(s.inUseNodeId, s.inUseNodeId, m_proxy) ? s.inUseNodeId : 0,
                     s.columnFlags.showActive, m_proxy.proxySelectorMode, width, s.latencyFailedIds});
    m_table->setTapContext(m_proxy, s.multiSelect);
    // Has to follow setInputs(), whose columns it reads, and precede setColumns(), which takes the
    // spans computed here. In another order the header would get the spans of the previous
    // columns.
    m_table->layOutColumns(width, chinese);
    m_header->setColumns(columns, m_table->cellSpans(), s.sort, s.areaTesting, width);
}

}  // namespace kaliro::nodes
