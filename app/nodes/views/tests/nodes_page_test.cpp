/*
 * Drives the whole nodes page from outside: states go in through the two streams and the layout
 * width, clicks and menu entries are triggered, and the resulting events are read from the
 * recorder. Nothing turns an event back into a new state, so a test that needs the effect of a
 * click publishes that state itself. Qt delivers layout and repaint work through its event loop,
 * so the fixture processes events after showing a page or publishing a list. Tests that change the
 * width directly have to do this on their own.
 */
#include "app/nodes/views/column_title.h"
#include "app/nodes/views/group_bar.h"
#include "app/nodes/views/multi_select_bar.h"
#include "app/nodes/views/node_table_header.h"
#include "app/nodes/views/node_table_model.h"
#include "app/nodes/views/node_table_view.h"
#include "app/nodes/views/nodes_menu.h"
#include "app/nodes/views/nodes_page.h"
#include "app/nodes/views/sort_header_cell.h"
#include "app/nodes/views/tests/node_views_fixture.h"

#include "app/base/localization.h"

#include <QApplication>
#include <QComboBox>
#include <QStyleHints>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kaliro::nodes {
namespace {

using testing::changed;
using testing::nodeRow;
using testing::RecordingActions;
using testing::texts;

store::NodeListGroup nodeGroup(const char* name, bool top = false)
{
    store::OutboundHandlerGroup g;
    g.name = QString::fromLatin1(name);
    g.placeOnTop = top;
    return g;
}

// The id is fixed so that a test can recognise the subscription again in the event.
store::NodeListGroup subscriptionGroup(const char* name)
{
    store::Subscription s;
    s.id = 7;
    s.name = QString::fromLatin1(name);
    return store::SubscriptionGroup(s);
}

// Finds an entry by its displayed text, which depends on the language the fixture sets. With
// duplicates the first one is returned; the failure message names a text that is missing.
QAction* entry(const QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
}

// A page over streams the test publishes, with a recording sink and a text answer.
class NodesPageTest : public ::testing::Test {
protected:
    void SetUp() override { setCurrentLocalizations(AppLocalizations{Language::english}); }
    void TearDown() override { setCurrentLocalizations(std::nullopt); }

    // Builds a page and replaces the previous one, so references from an earlier call are dead
    // afterwards. States may be published before or after: the streams replay the latest one to a
    // new page.
    NodesPage& page(double width)
    {
        // The width is stored before the page exists, so the page starts with the right column set
        // and group bar instead of switching after its first layout.
        layout.width = width;
        m_page = std::make_unique<NodesPage>(
            recorder.actions(), nodeList, proxy, layout, [](bool, QWidget* parent) { return new QPushButton("+", parent); },
            [this](QWidget*, const QString&) { return answer; });
        // The widget gets the same width as the layout model; the two are separate and have to
        // agree.
        m_page->resize(static_cast<int>(width), 600);
        m_page->show();
        settle();
        return *m_page;
    }
    void publish(NodeListState s)
    {
        nodeList.publish(std::move(s));
        settle();
    }
    static void settle() { QCoreApplication::processEvents(); }

    RecordingActions recorder;
    // This stream starts without a value, which is how a test sees the page before its first
    // state. The proxy stream below starts with a default state, so latest() has something to
    // return at once.
    ReplayStream<NodeListState> nodeList;
    ReplayStream<core_control::ProxyState> proxy{core_control::ProxyState{}};
    LayoutModel layout;
    // Read at the moment the page asks for a text, so a test can change it between two triggers.
    // No value stands for a cancelled prompt.
    std::optional<QString> answer;

private:
    // Declared last and therefore destroyed first, while the streams, the layout and the recorder
    // it refers to still exist.
    std::unique_ptr<NodesPage> m_page;
};

TEST_F(NodesPageTest, BlankBeforeTheFirstStateAndTheAddCardWhenEmpty)
{
    // No state yet and a state without nodes are different: the first stays blank so that the add
    // card does not flash up before the list is known.
    NodesPage& p = page(800);
    EXPECT_FALSE(p.showsEmptyList());
    publish(NodeListState{});
    EXPECT_TRUE(p.showsEmptyList());
    NodeListState s;
    s.nodes = {nodeRow(1, "a")};
    publish(s);
    EXPECT_FALSE(p.showsEmptyList());
    EXPECT_EQ(p.table().model()->rowCount(), 1);
}

TEST_F(NodesPageTest, ChipsFromSixHundredADropDownBelow)
{
    NodeListState s;
    s.groups = {nodeGroup("default"), subscriptionGroup("sub")};
    s.selectedGroup = s.groups[1];
    s.nodes = {nodeRow(1, "a")};
    publish(s);
    {
        // The block limits p to this page; page(599) below destroys it.
        NodesPage& p = page(600);
        ASSERT_TRUE(p.groupBar().showsChips());
        ASSERT_EQ(p.groupBar().chips().size(), 2);
        EXPECT_EQ(p.groupBar().chips()[0]->text(), QStringLiteral("Default"));
        EXPECT_TRUE(p.groupBar().chips()[1]->isChecked());
        // Deselecting the selected chip shows all nodes; another chip selects its group.
        p.groupBar().chips()[1]->click();
        ASSERT_NE(recorder.last<SelectGroupEvent>(), nullptr);
        // No group in the event means all nodes.
        EXPECT_EQ(recorder.last<SelectGroupEvent>()->group, std::nullopt);
        p.groupBar().chips()[0]->click();
        EXPECT_EQ(recorder.last<SelectGroupEvent>()->group, s.groups[0]);
        // A resize keeps the chips, and so their scroll position; a new selection redraws them.
        const QPointer<QPushButton> first = p.groupBar().chips()[0];
        layout.width = 900;
        p.resize(900, 600);
        settle();
        EXPECT_FALSE(first.isNull());
        s.selectedGroup = s.groups[0];
        publish(s);
        EXPECT_TRUE(p.groupBar().chips()[0]->isChecked());
        EXPECT_FALSE(p.groupBar().chips()[1]->isChecked());
        // Back to the second group, which the drop-down below is expected to show as selected.
        s.selectedGroup = s.groups[1];
        publish(s);
    }
    NodesPage& p = page(599);
    EXPECT_FALSE(p.groupBar().showsChips());
    QComboBox* dropDown = p.groupBar().dropDown();
    // The list has "All" in front of the two groups, so an entry sits one place after its group:
    // groups[1] is at index 2, and index 1 selects groups[0].
    ASSERT_EQ(dropDown->count(), 3);
    EXPECT_EQ(dropDown->itemText(0), QStringLiteral("All"));
    EXPECT_EQ(dropDown->currentIndex(), 2);
    // Emitted by hand because activated stands for a choice by the user; setting the index from
    // code does not send it.
    emit dropDown->activated(0);
    EXPECT_EQ(recorder.last<SelectGroupEvent>()->group, std::nullopt);
    emit dropDown->activated(1);
    EXPECT_EQ(recorder.last<SelectGroupEvent>()->group, s.groups[0]);
}

// More chips than the row holds: the selected one is scrolled wholly into view, also
// when the window narrows within the chips' width class.
TEST_F(NodesPageTest, TheSelectedChipIsInViewInALongRow)
{
    NodeListState s;
    static const char* const names[] = {"default", "Hong Kong", "Japan",  "Singapore", "United States", "Germany",
                                        "Taiwan",  "Backup",    "Gaming", "Streaming", "Work",          "last one"};
    for (const char* name : names)
        s.groups.append(nodeGroup(name));
    // The last of twelve chips is the farthest from the start, so it cannot be in view without
    // scrolling.
    s.selectedGroup = s.groups.last();
    s.nodes = {nodeRow(1, "a")};
    publish(s);
    NodesPage& p = page(900);
    const auto inView = [&] {
        settle();  // the layout, then the scroll that follows it
        settle();
        // Looked up on each call, since the bar may have replaced its chips in the meantime.
        QPushButton* chip = p.groupBar().chips().last();
        EXPECT_TRUE(chip->isChecked());
        // The chip's parent is the scrolled content and that widget's parent is the viewport. A
        // change in this nesting has to be followed here.
        QWidget* viewport = chip->parentWidget()->parentWidget();
        // The chip's rectangle in viewport coordinates; contains then demands the whole chip, not
        // just a part of it.
        const QRect shown(chip->mapTo(viewport, QPoint(0, 0)), chip->size());
        return viewport->rect().contains(shown);
    };
    EXPECT_TRUE(inView());
    // 640 is still above the 600 limit, so the chips remain and have to scroll again in the
    // narrower row.
    layout.width = 640;
    p.resize(640, 600);
    EXPECT_TRUE(inView());
}

TEST_F(NodesPageTest, ChipMenusOfferDeleteExceptForDefaultAndTopOrUntop)
{
    NodesPage& p = page(800);
    // The menu has no parent, so the test owns and deletes it. The default group cannot be
    // deleted, and as it is on top already the one entry offers the reverse.
    std::unique_ptr<QMenu> defaultMenu(p.groupBar().chipMenu(nodeGroup("default", true), nullptr));
    EXPECT_EQ(texts(defaultMenu.get()), QStringList{"Untop"});
    std::unique_ptr<QMenu> groupMenu(p.groupBar().chipMenu(nodeGroup("work"), nullptr));
    EXPECT_EQ(texts(groupMenu.get()), (QStringList{"Delete", "Top"}));
    entry(groupMenu.get(), "Delete")->trigger();
    ASSERT_NE(recorder.last<DeleteNodeGroupEvent>(), nullptr);
    EXPECT_EQ(recorder.last<DeleteNodeGroupEvent>()->group.name, QStringLiteral("work"));
    // A subscription shows the same entry texts as a plain group but posts its own event types.
    std::unique_ptr<QMenu> subMenu(p.groupBar().chipMenu(subscriptionGroup("sub"), nullptr));
    entry(subMenu.get(), "Delete")->trigger();
    ASSERT_NE(recorder.last<DeleteSubscriptionEvent>(), nullptr);
    entry(subMenu.get(), "Top")->trigger();
    ASSERT_NE(recorder.last<ToggleSubscriptionOnTopEvent>(), nullptr);
    EXPECT_EQ(recorder.last<ToggleSubscriptionOnTopEvent>()->subscription.id, 7);
}

TEST_F(NodesPageTest, ALongPressOnAChipOpensItsMenuWithoutSelectingIt)
{
    NodeListState s;
    s.groups = {nodeGroup("default"), nodeGroup("work")};
    s.nodes = {nodeRow(1, "a")};
    publish(s);
    NodesPage& p = page(800);
    ASSERT_EQ(p.groupBar().chips().size(), 2);
    QPushButton* chip = p.groupBar().chips()[1];
    recorder.events.clear();
    QTest::mousePress(chip, Qt::LeftButton);
    // The extra 150 ms go beyond the platform's hold interval. qWait keeps the event loop running,
    // without which the timer for the long press could not fire.
    QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 150);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(menu), (QStringList{"Delete", "Top"}));
    // The button is released over the chip while the menu is open, the point at which an ordinary
    // press would count as a click.
    QTest::mouseRelease(chip, Qt::LeftButton);
    menu->close();
    settle();
    EXPECT_EQ(recorder.last<SelectGroupEvent>(), nullptr) << "the held press is not a click";

    // A short press still selects.
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_NE(recorder.last<SelectGroupEvent>(), nullptr);
}

TEST_F(NodesPageTest, HeaderClicksFollowTheColumnsSortCycle)
{
    NodeListState s;
    s.nodes = {nodeRow(1, "a")};
    // The cycle depends on the column. Remark starts at 1 and then alternates between 1 and -1.
    // Usable starts at -1, and a second click removes the sorting. Changing columns begins at the
    // new column's own first direction and ignores the old one.
    const struct {
        std::optional<NodeSort> current;
        Col clicked;
        std::optional<NodeSort> expected;
    } cases[] = {
        {std::nullopt, Col::remark, NodeSort{Col::remark, 1}},
        {NodeSort{Col::remark, 1}, Col::remark, NodeSort{Col::remark, -1}},
        {NodeSort{Col::remark, -1}, Col::remark, NodeSort{Col::remark, 1}},
        {NodeSort{Col::remark, 1}, Col::usable, NodeSort{Col::usable, -1}},
        {NodeSort{Col::usable, -1}, Col::usable, std::nullopt},
    };
    NodesPage& p = page(800);
    for (const auto& c : cases) {
        s.sort = c.current;
        publish(s);
        // Fetched after publishing, because a new state may rebuild the header cells.
        const QList<SortHeaderCell*> cells = p.header().findChildren<SortHeaderCell*>();
        // Cells follow the visible columns: Area, Remark, Protocol, Usable, Speed, Latency.
        ASSERT_EQ(cells.size(), 6);
        SortHeaderCell* cell = cells[c.clicked == Col::remark ? 1 : 3];
        // Without this, an event from the previous case could satisfy the check below.
        recorder.events.clear();
        QTest::mouseClick(cell, Qt::LeftButton);
        ASSERT_NE(recorder.last<SortEvent>(), nullptr);
        EXPECT_EQ(recorder.last<SortEvent>()->sort, c.expected);
    }
    // A busy area cell takes no click.
    s.areaTesting = true;
    publish(s);
    recorder.events.clear();
    QTest::mouseClick(p.header().findChildren<SortHeaderCell*>()[0], Qt::LeftButton);
    EXPECT_TRUE(recorder.events.isEmpty());
}

// The header's columns are narrow just above 600, and a sorted column also holds its
// arrow (Latency's 69 pixels at any width): where a word does not fit its cell, the
// test columns show their icons, with the words as tooltips, rather than cut words.
TEST_F(NodesPageTest, HeaderWordsThatDoNotFitBecomeIcons)
{
    // Width and sorting each can force icons. At 1200 the words fit until Latency has to share its
    // cell with the arrow, and then the other test columns change along with it.
    const struct {
        double width;
        std::optional<NodeSort> sort;
        bool iconsExpected;
    } cases[] = {
        {600, NodeSort{Col::ping, 1}, true},
        {600, std::nullopt, true},
        {1200, NodeSort{Col::ping, 1}, true},
        {1200, std::nullopt, false},
    };
    for (const auto& c : cases) {
        NodeListState s;
        s.nodes = {nodeRow(1, "a")};
        s.sort = c.sort;
        NodesPage& p = page(c.width);
        publish(s);
        bool iconShown = false;
        bool iconableWordShown = false;
        for (SortHeaderCell* cell : p.header().findChildren<SortHeaderCell*>()) {
            auto* title = cell->findChild<QLabel*>(QStringLiteral("columnTitle"));
            ASSERT_NE(title, nullptr);
            // Columns without an icon, such as Remark, keep their word at any width and must not
            // count as a mix.
            if (!title->text().isEmpty() && columnHasIcon(cell->column()))
                iconableWordShown = true;
            if (title->text().isEmpty()) {
                iconShown = true;
                EXPECT_FALSE(title->pixmap().isNull());
                EXPECT_EQ(title->toolTip(), columnWord(cell->column()));
            } else {
                // Measured with the label's own font against the room inside its margins, so a
                // word that fits the cell but not the label is found as well.
                EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width())
                    << title->text().toStdString() << " cut at " << c.width;
            }
        }
        EXPECT_EQ(iconShown, c.iconsExpected) << c.width;
        // The switch is made for the test columns together: one word that does not fit turns the
        // others into icons too.
        EXPECT_FALSE(iconShown && iconableWordShown) << "the test columns mix words and icons at " << c.width;
    }
}

// Records the width as the application's root does: after it has laid out its
// children, so a child that reads the width during its own resize sees the old one.
class RootLikeWindow : public QWidget {
public:
    explicit RootLikeWindow(LayoutModel& layout) : m_layout(layout) { new QVBoxLayout(this); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_layout.width = width();
    }

private:
    LayoutModel& m_layout;
};

TEST_F(NodesPageTest, ColumnsAndHeaderFollowEveryWidthChange)
{
    NodeListState s;
    s.nodes = {nodeRow(1, "a"), nodeRow(2, "b")};
    // Multi-select puts the select column first and brings the check-all button into the header.
    s.multiSelect = true;
    publish(s);
    RootLikeWindow root(layout);
    root.layout()->setContentsMargins(0, 0, 0, 0);
    // The root is the parent and deletes the page. The two empty functions are the add button
    // factory and the text prompt, which this test does not use.
    auto* p = new NodesPage(recorder.actions(), nodeList, proxy, layout, {}, {}, &root);
    root.layout()->addWidget(p);
    root.resize(800, 700);
    root.show();
    settle();
    // The sequence crosses the limits in both directions and returns to earlier widths, so a
    // column set or cell position left over from the previous width shows up.
    for (const int width : {500, 1280, 500, 1280, 800, 1700}) {
        SCOPED_TRACE(width);
        root.resize(width, 700);
        // One round is not enough to rely on: the root records the width after its children were
        // laid out, and the columns that follow from it need another layout.
        for (int i = 0; i < 3; ++i)
            settle();
        NodeTableView& table = p->table();
        const QList<Col> columns = table.nodeModel().inputs().columns;
        EXPECT_EQ(columns, visibleColumns(width, true, s.columnFlags, *proxy.latest()));
        // Every title sits over its cells, the check-all button over the check boxes.
        const QList<QWidget*>& cells = p->header().cells();
        ASSERT_EQ(cells.size(), columns.size());
        int flexible = 0;
        for (int i = 0; i < columns.size(); ++i) {
            // Header and table have different origins, so both positions are converted to page
            // coordinates before they are compared.
            const int rowX = table.viewport()->mapTo(p, QPoint(table.columnViewportPosition(i), 0)).x();
            EXPECT_EQ(cells[i]->mapTo(p, QPoint(0, 0)).x(), rowX) << "column " << i;
            EXPECT_EQ(cells[i]->width(), table.columnWidth(i)) << "column " << i;
            // Tests whether a fixed width exists, not whether it is zero; a flexible column has
            // none.
            if (!columnWidth(columns[i], width, false))
                flexible += table.columnWidth(i);
        }
        // The offset of the first column, the fixed widths and the flexible widths must add up to
        // the viewport's width, so the last column ends exactly at its right edge.
        EXPECT_EQ(
            flexible, table.viewport()->width() - table.columnViewportPosition(0) -
                          [&] {
                              int fixed = 0;
                              for (const Col c : columns)
                                  fixed += columnWidth(c, width, false).value_or(0);
                              return fixed;
                          }())
            << "the flexible columns fill the rest";
        const auto* checkAll = p->header().findChild<QToolButton*>(QStringLiteral("checkAll"));
        ASSERT_NE(checkAll, nullptr);
        EXPECT_TRUE(checkAll->isVisible());
        // The centre of the button is enough to show which cell it belongs to. It is converted to
        // header coordinates to match the cell's geometry.
        EXPECT_TRUE(cells[0]->geometry().contains(checkAll->mapTo(&p->header(), checkAll->rect().center())));
    }
}

TEST_F(NodesPageTest, MenuPostsItsEvents)
{
    NodeListState s;
    s.groups = {nodeGroup("default"), nodeGroup("work", true), subscriptionGroup("sub")};
    publish(s);
    NodesPage& p = page(800);
    std::unique_ptr<QMenu> menu(p.menu().buildMenu(nullptr));
    EXPECT_EQ(texts(menu.get()), (QStringList{"Test Area", "Multi Select", "Group", "Quick Action", "Small Screen Preference"}));
    entry(menu.get(), "Test Area")->trigger();
    EXPECT_EQ(recorder.areaTests, 1);
    entry(menu.get(), "Multi Select")->trigger();
    ASSERT_NE(recorder.last<MultiSelectEvent>(), nullptr);
    EXPECT_TRUE(recorder.last<MultiSelectEvent>()->on);

    QMenu* groups = entry(menu.get(), "Group")->menu();
    // Neither the default group nor the subscription is listed here, although both are in the
    // state.
    EXPECT_EQ(texts(entry(groups, "Delete Group")->menu()), QStringList{"work"});
    QMenu* top = entry(groups, "Top")->menu();
    ASSERT_EQ(texts(top), QStringList{"work"});
    // The tick mirrors the group's on-top flag in the published state.
    EXPECT_TRUE(top->actions()[0]->isChecked());
    top->actions()[0]->trigger();
    EXPECT_EQ(recorder.last<ToggleNodeGroupOnTopEvent>()->group.name, QStringLiteral("work"));
    recorder.events.clear();
    // A cancelled prompt must post nothing, not an event with an empty name.
    answer = std::nullopt;
    entry(groups, "Add Group")->trigger();
    EXPECT_TRUE(recorder.events.isEmpty());
    answer = QStringLiteral("new group");
    entry(groups, "Add Group")->trigger();
    ASSERT_NE(recorder.last<AddNodeGroupEvent>(), nullptr);
    EXPECT_EQ(recorder.last<AddNodeGroupEvent>()->name, QStringLiteral("new group"));

    entry(entry(menu.get(), "Quick Action")->menu(), "Delete Unusable Nodes")->trigger();
    EXPECT_NE(recorder.last<DeleteUnusableNodesEvent>(), nullptr);
    QMenu* columns = entry(menu.get(), "Small Screen Preference")->menu();
    EXPECT_EQ(texts(columns), (QStringList{"Protocol", "Latency", "Usable", "Speed", "Select"}));
    entry(columns, "Usable")->trigger();  // shown by default: now off
    ASSERT_NE(recorder.last<ColumnFlagsEvent>(), nullptr);
    // The event carries a value for the column that was switched and leaves the others unset, so
    // showSpeed has no value rather than false.
    EXPECT_EQ(recorder.last<ColumnFlagsEvent>()->showOk, false);
    EXPECT_EQ(recorder.last<ColumnFlagsEvent>()->showSpeed, std::nullopt);
    // The protocol column is off by default, so the same kind of click yields true here.
    entry(columns, "Protocol")->trigger();
    EXPECT_EQ(recorder.last<ColumnFlagsEvent>()->showProtocol, true);
}

TEST_F(NodesPageTest, MultiSelectBarActsOnMarkedNodesInListOrder)
{
    const auto marked = [](NodeRow r) { return changed(r, [](store::OutboundHandler& n) { n.marked = true; }); };
    NodeListState s;
    s.multiSelect = true;
    s.groups = {nodeGroup("default"), subscriptionGroup("sub"), nodeGroup("work")};
    // Ids are out of order on purpose: the marked nodes must be reported as 3, 2, following the
    // list, and not sorted by id.
    s.nodes = {marked(nodeRow(3, "c")), nodeRow(1, "a"), marked(nodeRow(2, "b"))};
    publish(s);
    NodesPage& p = page(800);
    ASSERT_TRUE(p.multiSelectBar().isVisible());
    EXPECT_EQ(p.table().nodeModel().columnAt(0), Col::select);
    p.multiSelectBar().deleteButton()->click();
    ASSERT_NE(recorder.last<DeleteNodesEvent>(), nullptr);
    EXPECT_EQ(recorder.last<DeleteNodesEvent>()->ids, (QList<qint64>{3, 2}));
    std::unique_ptr<QMenu> groups(p.multiSelectBar().groupMenu(nullptr));
    // The subscription group is left out, since nodes cannot be added to it from here.
    EXPECT_EQ(texts(groups.get()), (QStringList{"Default", "work"}));
    groups->actions()[0]->trigger();
    // The entry reads "Default", but the event carries the stored name "default".
    EXPECT_EQ(recorder.last<AddCheckedToGroupEvent>()->groupName, QStringLiteral("default"));
    p.multiSelectBar().cancelButton()->click();
    EXPECT_EQ(recorder.last<MultiSelectEvent>()->on, false);
}

TEST_F(NodesPageTest, RowTapsAndRowMenu)
{
    // Multi-select comes first: the tap toggles the check mark even in automatic mode. Otherwise a
    // tap selects the node if a selector is used in manual mode, and in the remaining cases it
    // does nothing.
    const struct {
        bool multiSelect;
        bool usesSelector;
        ProxySelectorMode mode;
        bool expectToggle, expectSelect;
    } cases[] = {
        {true, true, ProxySelectorMode::automatic, true, false},
        {false, true, ProxySelectorMode::manual, false, true},
        {false, true, ProxySelectorMode::automatic, false, false},
        {false, false, ProxySelectorMode::manual, false, false},
    };
    NodesPage& p = page(800);
    for (const auto& c : cases) {
        core_control::ProxyState ps;
        ps.usesProxySelector = c.usesSelector;
        ps.proxySelectorMode = c.mode;
        // Published without processing events; the publish call for the node list below delivers
        // both changes.
        proxy.publish(ps);
        NodeListState s;
        s.multiSelect = c.multiSelect;
        s.nodes = {nodeRow(1, "a"), nodeRow(2, "b")};
        publish(s);
        recorder.events.clear();
        NodeTableView& table = p.table();
        // The position is looked up because multi-select adds a column in front of the remark.
        const int remark = static_cast<int>(table.nodeModel().inputs().columns.indexOf(Col::remark));
        // Mouse events of an item view arrive at its viewport, and visualRect uses the same
        // coordinates. Row 1 holds the node with id 2.
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(table.model()->index(1, remark)).center());
        EXPECT_EQ(recorder.last<ToggleCheckEvent>() != nullptr, c.expectToggle);
        // Stops on a mismatch, so the event is known to exist where it is read below.
        ASSERT_EQ(recorder.last<SelectNodeEvent>() != nullptr, c.expectSelect);
        if (c.expectSelect) {
            EXPECT_EQ(recorder.last<SelectNodeEvent>()->row->id, 2);
            EXPECT_TRUE(recorder.last<SelectNodeEvent>()->selected);
        }
    }
    NodeTableView& table = p.table();
    const int ping = static_cast<int>(table.nodeModel().inputs().columns.indexOf(Col::ping));
    // The latency cell acts differently from the rest of the row: a click tests that one node,
    // even though the last case ignores taps on the remark. The list holding just id 1 also proves
    // that the earlier taps started no test.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(table.model()->index(0, ping)).center());
    EXPECT_EQ(recorder.latencyTests, (QList<std::optional<qint64>>{1}));
    // The argument is a row number, not an id, so the entries act on node 2.
    std::unique_ptr<QMenu> menu(table.rowMenu(1, nullptr));
    EXPECT_EQ(texts(menu.get()), (QStringList{"Edit", "Copy", "Delete"}));
    entry(menu.get(), "Edit")->trigger();
    EXPECT_EQ(recorder.edits, QList<qint64>{2});
    entry(menu.get(), "Copy")->trigger();
    EXPECT_EQ(recorder.last<CopyNodeEvent>()->row->id, 2);
    entry(menu.get(), "Delete")->trigger();
    EXPECT_EQ(recorder.last<DeleteNodesEvent>()->ids, QList<qint64>{2});
}

TEST_F(NodesPageTest, SpinnerTimerRunsOnlyWhileATestRuns)
{
    NodeListState s;
    s.nodes = {nodeRow(1, "a"), nodeRow(2, "b")};
    publish(s);
    NodesPage& p = page(800);
    EXPECT_FALSE(p.table().spinnerRunning());
    // A changed copy goes into the list; the page still holds the earlier row and has to notice
    // the difference.
    s.nodes[1] = changed(s.nodes[1], [](store::OutboundHandler& n) { n.speedTesting = true; });
    publish(s);
    EXPECT_TRUE(p.table().spinnerRunning());
    s.nodes[1] = changed(s.nodes[1], [](store::OutboundHandler& n) { n.speedTesting = false; });
    publish(s);
    // The timer must stop with the last running test, otherwise the table would keep repainting
    // while idle.
    EXPECT_FALSE(p.table().spinnerRunning());
}

}  // namespace
}  // namespace kaliro::nodes
