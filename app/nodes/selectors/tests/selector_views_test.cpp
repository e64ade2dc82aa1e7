/*
 * Drives the selector widgets, from one editor up to the whole page, over a real store file and
 * checks both what is shown and what is stored. A click only starts a change, so the tests wait
 * for the widget or the config to follow before they read the store. Selectors and groups are
 * stored first, and the widgets are built over them afterwards. The page takes its name question
 * as a function, which lets a test answer from a prepared list or go through the real dialog.
 */
#include "app/base/recording_notifier.h"
#include "app/base/views/choice_chip.h"
#include "app/nodes/selectors/selector_rules.h"
#include "app/nodes/selectors/selector_store.h"
#include "app/nodes/selectors/tests/selector_views_fixture.h"
#include "app/nodes/selectors/views/selector_card.h"
#include "app/nodes/selectors/views/selector_editor.h"
#include "app/nodes/selectors/views/selectors_page.h"
#include "app/nodes/views/group_nodes_menu.h"
#include "app/nodes/views/tests/text_input_answer.h"
#include "app/store/dao/database_managers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

namespace kaliro::nodes::selectors {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using testenv::waitUntil;

// Matches the exact label, so it relies on the English texts that the fixture's constructor
// selects; null when no chip carries that text.
ChoiceChip* chip(const QWidget& parent, const QString& text)
{
    for (ChoiceChip* c : parent.findChildren<ChoiceChip*>())
        if (c->text() == text)
            return c;
    return nullptr;
}

bool shownChip(const QWidget& parent, const QString& text)
{
    const ChoiceChip* c = chip(parent, text);
    // A missing chip and a hidden one both count as not shown. isVisibleTo asks about the chip
    // relative to the parent, so the answer does not depend on the window itself being on screen.
    return c && c->isVisibleTo(&parent);
}

class SelectorViewsTestBase : public SelectorViewsTest {
protected:
    SelectorStore store() { return SelectorStore(db()); }
    // Returns the config as it was built, not as read back, so a test can change it and write it
    // again under the same tag.
    zuel::SelectorConfig storedSelector(const char* tag)
    {
        const zuel::SelectorConfig selector = newSelectorConfig(QString::fromUtf8(tag));
        EXPECT_TRUE(get(store().insert(selector)));
        return selector;
    }
    // Reads the relation table itself rather than a selector's filter. Each row gives one id, so a
    // node related twice would appear twice.
    std::vector<qint64> relationNodes(const QString& tag)
    {
        std::vector<qint64> ids;
        const auto m = store::managers(db());
        for (const auto& r : get(m.selectorHandlerRelations().where([&](const auto& f) { return f.selectorName == tag; }).getAll()))
            ids.push_back(r.handlerId);
        return ids;
    }
};

using SelectorEditorTest = SelectorViewsTestBase;

// A new selector shows every node, "All" and "Random", and an empty chain; a strategy
// that picks one node hides the balance, one that spreads over several shows it again.
TEST_F(SelectorEditorTest, ChipsFollowTheStoredSelector)
{
    SelectorEditor editor(context(), storedSelector("Mine"), {});
    editor.resize(320, 600);
    editor.show();
    EXPECT_TRUE(chip(editor, QStringLiteral("All Nodes"))->isSelected());
    EXPECT_FALSE(editor.nodeButton()->isVisibleTo(&editor));
    EXPECT_TRUE(chip(editor, QStringLiteral("All"))->isSelected());
    EXPECT_TRUE(shownChip(editor, QStringLiteral("Random")));
    EXPECT_TRUE(chip(editor, QStringLiteral("Random"))->isSelected());
    EXPECT_TRUE(editor.chainList()->ids().isEmpty());

    struct Step {
        const char* chip;
        bool balanceShown;
    };
    // The steps run on one editor, each starting from the strategy the one before left, so the
    // balance chips go hidden, shown, hidden, shown. "Memory" stands for the balance chips here.
    for (const Step& step : {Step{"Lowest Latency", false}, Step{"Usable", true}, Step{"Speed Highest", false}, Step{"All", true}}) {
        SCOPED_TRACE(step.chip);
        chip(editor, QString::fromUtf8(step.chip))->click();
        // The balance chips are read only after the strategy chip is selected, because the click
        // returns before the change has gone through.
        ASSERT_TRUE(waitUntil([&] { return chip(editor, QString::fromUtf8(step.chip))->isSelected(); }));
        EXPECT_EQ(shownChip(editor, QStringLiteral("Memory")), step.balanceShown);
    }
    chip(editor, QStringLiteral("Partial Nodes"))->click();
    // The node button appearing is the sign that the filter no longer takes every node; the other
    // two widgets are read after it because they follow the same change.
    ASSERT_TRUE(waitUntil([&] { return editor.nodeButton()->isVisibleTo(&editor); }));
    EXPECT_TRUE(editor.groupButton()->isVisibleTo(&editor));
    EXPECT_FALSE(chip(editor, QStringLiteral("All Nodes"))->isSelected());
}

// A node in two groups is ticked in both submenus of "Node"; ticking it in one stores
// one relation row, and choosing it again takes it out.
TEST_F(SelectorEditorTest, ANodeInTwoGroupsHasOneTick)
{
    const qint64 shared = storeNode("shared");
    get(dao().insertNodeGroup(QStringLiteral("Streaming")));
    get(dao().addNodesToGroup(QStringLiteral("Streaming"), {shared}));
    // storeNode read the groups before "Streaming" existed, so the cached list the menus use has
    // to be read again.
    refreshGroups();
    zuel::SelectorConfig partial = storedSelector("Mine");
    // The selector must choose its nodes one by one for the ticks to matter, and the editor gets
    // the same config that was written, so view and store start out equal.
    partial.mutable_filter()->set_all(false);
    get(store().writeConfig(partial));
    SelectorEditor editor(context(), partial, {});
    QMenu* menu = editor.nodeButton()->menu();
    ASSERT_TRUE(menu);

    // Emits aboutToShow by hand, since the menu is never popped up. A missing submenu or item also
    // counts as unticked, so the first expectation of two false values does not prove that the
    // item is there; the later two true values do.
    const auto ticks = [&] {
        emit menu->aboutToShow();
        QList<bool> ticked;
        for (const char* group : {"Default", "Streaming"}) {
            QMenu* submenu = openGroup(menu, QString::fromUtf8(group));
            const QAction* item = submenu ? actionNamed(submenu, QStringLiteral("shared")) : nullptr;
            ticked << (item && item->isChecked());
        }
        return ticked;
    };
    EXPECT_EQ(ticks(), (QList<bool>{false, false}));
    emit menu->aboutToShow();
    choose(menu, QStringLiteral("Streaming"), QStringLiteral("shared"));
    // Once the editor's config holds the node its write has ended, so the relation row can be read
    // straight away.
    ASSERT_TRUE(waitUntil([&] { return editor.editing().config().filter().handlerids_size() == 1; }));
    EXPECT_THAT(relationNodes(QStringLiteral("Mine")), ElementsAre(shared));
    EXPECT_EQ(ticks(), (QList<bool>{true, true}));

    // Takes the node out through the other group than the one it was ticked in: the relation
    // belongs to the node, not to the group it was chosen under.
    emit menu->aboutToShow();
    choose(menu, QStringLiteral("Default"), QStringLiteral("shared"));
    ASSERT_TRUE(waitUntil([&] { return editor.editing().config().filter().handlerids_size() == 0; }));
    EXPECT_TRUE(relationNodes(QStringLiteral("Mine")).empty());
}

// Builds the page with a plain label as the node selection card and collects the hints of refused
// names.
class SelectorsPageTest : public SelectorViewsTestBase {
protected:
    // Answers each question with the next name, as the dialog would: a refused name
    // is recorded and the dialog cancelled.
    std::unique_ptr<SelectorsPage> makePage(QStringList names = {})
    {
        // The lambda is mutable and owns its copy of the names, so each page uses up its own list
        // from the front. With {"New", "Old"} the first question gets "New", the second "Old", and
        // the third finds the list empty and cancels.
        return makePageAsking([this, names](QWidget*, const QString& title, const TextRefusal& refuse) mutable -> std::optional<QString> {
            EXPECT_EQ(title, QStringLiteral("Add Selector"));
            if (names.isEmpty())
                return std::nullopt;
            const QString name = names.takeFirst();
            // An empty hint means that the name is accepted.
            if (const QString hint = refuse(name); !hint.isEmpty()) {
                refusals << hint;
                return std::nullopt;
            }
            return name;
        });
    }
    std::unique_ptr<SelectorsPage> makePageAsking(SelectorsPage::AskName ask)
    {
        auto page = std::make_unique<SelectorsPage>(
            context(), SelectorPushes{},
            [](QWidget* parent) -> QWidget* {
                auto* card = new QLabel(QStringLiteral("node selection"), parent);
                card->setObjectName(QStringLiteral("proxyCard"));
                return card;
            },
            std::move(ask));
        page->resize(1000, 800);
        page->show();
        return page;
    }
    // Null both when the page has no such card and when the card is the node selection label, so
    // waiting on it waits for a real selector card.
    SelectorCard* card(const SelectorsPage& page, const char* tag) { return qobject_cast<SelectorCard*>(page.card(QString::fromUtf8(tag))); }

    RecordingNotifier notifier;
    QStringList refusals;
};

// The page shows the stored selectors, "代理" as the node selection card; adding one
// appends its card once it is stored, a name the page has is refused, and deleting
// takes the card away once the row is gone.
TEST_F(SelectorsPageTest, CardsComeAndGoWithTheStore)
{
    storedSelector("代理");
    storedSelector("Old");
    const auto page = makePage({QStringLiteral("New"), QStringLiteral("Old")});
    ASSERT_TRUE(waitUntil([&] { return page->card(QStringLiteral("Old")); }));
    EXPECT_EQ(page->card(QStringLiteral("代理"))->objectName(), QStringLiteral("proxyCard"));
    ASSERT_TRUE(card(*page, "Old"));

    page->addButton()->click();
    // The card comes only after the row is stored, so the read that follows already finds three
    // selectors: "代理", "Old" and "New".
    ASSERT_TRUE(waitUntil([&] { return card(*page, "New"); }));
    EXPECT_TRUE(get(store().readAll()).size() == 3);
    page->addSelector();
    // The question is answered inside addSelector, so the hint is there without waiting.
    EXPECT_EQ(refusals, QStringList{QStringLiteral("Selector name cannot be duplicated")}) << "said in the dialog";
    page->addSelector();  // cancelled
    // Lets pending events run first, so that a card added late by the refused or the cancelled
    // question would still be counted.
    testenv::drainEvents();
    EXPECT_EQ(page->list().selectors().size(), 3);

    card(*page, "Old")->deleteButton()->click();
    EXPECT_TRUE(page->card(QStringLiteral("Old"))) << "the card goes once the row is gone";
    ASSERT_TRUE(waitUntil([&] { return !page->card(QStringLiteral("Old")); }));
    QStringList tags;
    for (const zuel::SelectorConfig& s : get(store().readAll()))
        tags << QString::fromStdString(s.tag());
    EXPECT_EQ(tags, (QStringList{QStringLiteral("代理"), QStringLiteral("New")}));
}

// The real dialog: a name the page has is refused under the field, the dialog stays
// open with it, and a new name then goes through.
TEST_F(SelectorsPageTest, TheNameDialogRefusesANameInUse)
{
    storedSelector("Old");
    const auto page = makePageAsking(SelectorsPage::defaultAskName());
    ASSERT_TRUE(waitUntil([&] { return card(*page, "Old"); }));
    QString hint;
    // Set up before addSelector, because the dialog is handled within that call: the hint is
    // compared as soon as it returns.
    nodes::testing::onNextTextInput([&hint](TextInputDialog& dialog) {
        QLineEdit* field = nodes::testing::oneLineField(dialog);
        ASSERT_TRUE(field);
        // The trailing space is deliberate: "Old " has to be refused just like "Old".
        QTest::keyClicks(field, QStringLiteral("Old "));
        QTest::keyClick(field, Qt::Key_Return);
        hint = dialog.hint();
        EXPECT_TRUE(dialog.isVisible());
        field->setText(QStringLiteral("Fresh"));
        QTest::keyClick(field, Qt::Key_Return);
    });
    page->addSelector();
    EXPECT_EQ(hint, QStringLiteral("Selector name cannot be duplicated"));
    ASSERT_TRUE(waitUntil([&] { return card(*page, "Fresh"); }));
}

// One column per full 300 units of the grid's width, and one below 300.
TEST_F(SelectorsPageTest, ColumnsFollowTheWidth)
{
    for (const char* tag : {"a", "b", "c"})
        storedSelector(tag);
    const auto page = makePage();
    ASSERT_TRUE(waitUntil([&] { return page->card(QStringLiteral("c")); }));
    auto* grid = page->findChild<QScrollArea*>();
    // The widths lie on both sides of each step: 599 holds one full 300 and gives 1, 600 gives 2,
    // 899 still 2 and 900 gives 3. At 200 no full 300 fits, yet one column remains.
    const std::pair<int, int> widths[] = {{200, 1}, {299, 1}, {300, 1}, {599, 1}, {600, 2}, {899, 2}, {900, 3}};
    for (const auto& [width, columns] : widths) {
        SCOPED_TRACE(width);
        // The page is wider than its grid by some fixed surroundings, so that difference is added.
        // With a page of 1000 and a grid of 960, a grid of 600 needs a page of 640.
        page->resize(width + page->width() - grid->width(), 800);
        ASSERT_EQ(grid->width(), width);
        EXPECT_EQ(page->columns(), columns);
    }
    testenv::drainEvents();
    // At 900 the three cards stand side by side in the first row.
    EXPECT_EQ(page->card(QStringLiteral("a"))->y(), page->card(QStringLiteral("c"))->y());
    EXPECT_LT(page->card(QStringLiteral("a"))->x(), page->card(QStringLiteral("b"))->x());
}

// With 10,000 stored nodes no card reads or builds a node menu before it opens; an
// opened menu reads its groups once and fills only the group the user opens.
TEST_F(SelectorsPageTest, NodeMenusAreBuiltOnlyWhenOpened)
{
    QList<store::OutboundHandler> many;
    for (int i = 0; i < 10'000; ++i)
        many << node(QStringLiteral("node %1").arg(i));
    get(dao().insertNodesIntoGroup(many, QStringLiteral("big")));
    // This call also refreshes the cached groups, which is how "big" gets into the menus.
    const qint64 small = storeNode("small");
    zuel::SelectorConfig mine = storedSelector("Mine");
    mine.mutable_filter()->set_all(false);
    setLandHandlerIds(mine, {small, 1});
    get(store().writeConfig(mine));
    storedSelector("Other");
    const auto page = makePage();
    // Two chain chips mean that the card has finished its own reads, so the zero counts below are
    // not merely taken too early.
    ASSERT_TRUE(waitUntil([&] { return card(*page, "Mine") && card(*page, "Mine")->editor().chainList()->chips().size() == 2; }));

    // Counts the items in all menus of the page, leaving out those that open a submenu, so group
    // entries add nothing and only filled groups show up.
    const auto nodeItems = [&] {
        int items = 0;
        for (const QMenu* menu : page->findChildren<QMenu*>())
            for (const QAction* action : menu->actions())
                items += action->menu() ? 0 : 1;
        return items;
    };
    EXPECT_EQ(nodeItems(), 0);
    for (const GroupNodesMenu* menu : page->findChildren<GroupNodesMenu*>())
        EXPECT_EQ(menu->readCount(), 0);

    auto* menu = static_cast<GroupNodesMenu*>(card(*page, "Mine")->editor().nodeButton()->menu());
    emit menu->aboutToShow();
    EXPECT_EQ(menu->readCount(), 1);
    QMenu* big = openGroup(menu, QStringLiteral("big"));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->actions().size(), 10'000);
    // "small" is not in "big", so filling its group as well would give 10,001.
    EXPECT_EQ(nodeItems(), 10'000) << "the other groups' submenus stay empty";
}

}  // namespace
}  // namespace kaliro::nodes::selectors
