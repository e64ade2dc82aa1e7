/*
 * Drives the routing page, its modes view and the home panel's mode card as widgets over a SQL
 * store, then reads the outcome from chips, buttons, labels, prefs and stored rows. Both fixtures
 * extend RoutingViewsTest: one builds whole pages, the other opens a custom mode's rule editor and
 * can make the store refuse updates. Much of the work finishes later than the click that starts
 * it, so the tests poll with waitUntil for a change and call settle() before asserting that
 * something stayed as it was. Lookups go by displayed text or object name, so rewording a chip or
 * renaming a widget breaks them.
 */
#include "app/base/views/choice_chip.h"
#include "app/routing/views/modes/default_mode_rules_view.h"
#include "app/routing/views/modes/rule_tile.h"
#include "app/routing/views/route_page/route_page.h"
#include "app/routing/views/routing_mode_card.h"
#include "app/routing/views/rule_list/router_rule_form_dialog.h"
#include "app/routing/views/rule_list/router_rule_list_editor.h"
#include "app/routing/views/tests/routing_views_fixture.h"
#include "app/store/tests/held_worker.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>

#include <gmock/gmock.h>

using namespace kaliro;
using namespace kaliro::routing;
using namespace kaliro::routing::testing;
using testenv::waitUntil;

namespace {

// Skips hidden chips, so a match proves the user could see it. isVisibleTo(&parent) ignores
// whether the parent itself is on screen. Null means no match, which lets callers pass the result
// straight to waitUntil as a condition.
ChoiceChip* chipNamed(const QWidget& parent, const QString& text)
{
    for (ChoiceChip* chip : parent.findChildren<ChoiceChip*>())
        if (chip->text() == text && chip->isVisibleTo(&parent))
            return chip;
    return nullptr;
}

// Unlike chipNamed(), this takes hidden labels too, so text inside a collapsed tile is included.
QStringList labelTexts(const QWidget& parent)
{
    QStringList texts;
    for (const QLabel* label : parent.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

class RoutePageTest : public RoutingViewsTest {
protected:
    // The new page is built before the assignment destroys the old one. A test that needs the old
    // page gone first must call page.reset() itself.
    RoutePage& makePage()
    {
        page = std::make_unique<RoutePage>(
            RoutePageContext{&prefs, modesContext(),
                             [](QWidget* parent) {
                                 // A plain label stands in for the selectors page;
                                 // shown("selectorsPage") finds it by its object name.
                                 auto* selectors = new QLabel(QStringLiteral("the selectors page"), parent);
                                 selectors->setObjectName(QStringLiteral("selectorsPage"));
                                 return selectors;
                             },
                             SetsPageServices{SetListServices{store::managers(*database), {}, {}, {}}, {}, {}, {}}});
        page->resize(800, 600);
        page->show();
        return *page;
    }
    // Needs a live page. The visibility check matters because a section or form that is out of
    // sight may hold a button with the same text.
    QPushButton* button(const QString& text) const
    {
        for (QPushButton* b : page->findChildren<QPushButton*>())
            if (b->text() == text && b->isVisibleTo(page.get()))
                return b;
        return nullptr;
    }
    // False both for a chip that is missing and for one that is not selected, so it is a strong
    // check only when expected to be true.
    bool selected(const QString& chip) const
    {
        const ChoiceChip* found = chipNamed(*page, chip);
        return found && found->isSelected();
    }
    // A widget that was never created counts as not shown, so a test need not know whether the
    // page hides a section or builds it on demand.
    bool shown(const char* objectName) const
    {
        const auto* widget = page->findChild<QWidget*>(QString::fromLatin1(objectName));
        return widget && widget->isVisibleTo(page.get());
    }

    // As a member of the derived fixture it is destroyed before the base fixture's members, such
    // as the prefs it points to.
    std::unique_ptr<RoutePage> page;
};

TEST_F(RoutePageTest, TheFormIsRememberedAndSectionsKeepTheirState)
{
    makePage();
    EXPECT_FALSE(page->isAdvanced());
    ASSERT_TRUE(button(QStringLiteral("Proxy")));
    EXPECT_TRUE(button(QStringLiteral("Proxy"))->isChecked());
    QTest::mouseClick(button(QStringLiteral("Advanced")), Qt::LeftButton);
    EXPECT_TRUE(prefs.advanceRouteMode());
    // The toggle carries the name of the form it leads to, so a "Simple" button means the advanced
    // form is showing.
    EXPECT_TRUE(button(QStringLiteral("Simple")));
    ASSERT_TRUE(button(QStringLiteral("Mode")));
    EXPECT_TRUE(button(QStringLiteral("Mode"))->isChecked());
    ASSERT_TRUE(waitUntil([&] { return chipNamed(*page, QStringLiteral("While List")); }));

    // The mode shown survives a trip through the other sections.
    QTest::mouseClick(chipNamed(*page, QStringLiteral("While List")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return selected(QStringLiteral("While List")); }));
    QTest::mouseClick(button(QStringLiteral("Set")), Qt::LeftButton);
    EXPECT_TRUE(shown("setsSection"));
    QTest::mouseClick(button(QStringLiteral("DNS")), Qt::LeftButton);
    EXPECT_TRUE(shown("dnsSection"));
    QTest::mouseClick(button(QStringLiteral("Selector")), Qt::LeftButton);
    EXPECT_TRUE(shown("selectorsPage"));
    QTest::mouseClick(button(QStringLiteral("Mode")), Qt::LeftButton);
    // Gives a late reset of the selection time to happen before the check below.
    settle();
    EXPECT_TRUE(selected(QStringLiteral("While List")));

    // A page made again opens in the form last chosen, on its first segment.
    page.reset();
    // The previous page is already destroyed, so the advanced form can only be restored from
    // prefs, where the click on "Advanced" put it.
    makePage();
    EXPECT_TRUE(page->isAdvanced());
    EXPECT_TRUE(button(QStringLiteral("Mode"))->isChecked());
    QTest::mouseClick(button(QStringLiteral("Simple")), Qt::LeftButton);
    EXPECT_FALSE(prefs.advanceRouteMode());
}

TEST_F(RoutePageTest, SimpleFormIsOneTabbedViewBelow600)
{
    // The two widths sit on either side of the breakpoint: 599 must give the tabbed view, while
    // 600 already counts as wide.
    for (const double width : {599.0, 600.0}) {
        SCOPED_TRACE(width);
        // The layout model and the widget size are set separately. The model is set first so that
        // the page is built for this width; the resize then replaces the 800 from makePage().
        layout.width = width;
        makePage();
        page->resize(int(width), 600);
        settle();
        EXPECT_EQ(shown("simpleRouteListsView"), width < 600);
        EXPECT_EQ(shown("simpleRouteLists"), width >= 600);
        // findChildren also counts hidden widgets, so a size of 1 shows that the form not in use
        // leaves no second copy of a list behind.
        for (const char* list : {"customDomainList", "customAppList", "customCidrList"})
            EXPECT_EQ(page->findChildren<QWidget*>(QString::fromLatin1(list)).size(), 1) << list;
        // Destroyed here so that this page does not react when the next pass changes layout.width.
        page.reset();
    }
    // A resize across 600 switches it.
    layout.width = 800;
    makePage();
    // This time the width changes under a live page, which has to swap its form rather than be
    // built in the right one.
    layout.width = 500;
    page->resize(500, 600);
    EXPECT_TRUE(waitUntil([&] { return shown("simpleRouteListsView"); }));
}

class RouteModesViewTest : public RoutingViewsTest {
protected:
    // Taps the custom mode's chip; its rule list editor once shown, or null.
    RouterRuleListEditor* openMode(RouteModesView& view, const QString& name)
    {
        // Custom modes are read from the store, so the chip can appear some time after the view
        // does.
        if (!waitUntil([&] { return chipNamed(view, name); }))
            return nullptr;
        QTest::mouseClick(chipNamed(view, name), Qt::LeftButton);
        // findChild also returns a hidden editor, hence the separate wait for visibility. A
        // missing editor ends the expression before the wait.
        auto* editor = view.findChild<RouterRuleListEditor*>();
        return editor && waitUntil([&] { return editor->isVisibleTo(&view); }) ? editor : nullptr;
    }
    // Every later write of a custom mode's row fails with "refused by the test".
    void refuseModeWrites()
    {
        // RAISE(ABORT) undoes the statement and passes its text on as the error, which lets a test
        // recognise this failure. Inserts and deletes still work. Waiting here ensures the trigger
        // exists before the test goes on, and it stays until dropped.
        testenv::waitFor(database->run([](store::Connection& c) {
            c.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON custom_route_modes BEGIN "
                                     "SELECT RAISE(ABORT, 'refused by the test'); END"));
        }));
    }
};

TEST_F(RouteModesViewTest, CreatesShowsAndDeletesModes)
{
    // Captured by reference below, so changing it changes what the next createCustomMode() gets
    // from its prompt.
    std::optional<NewRouteMode> answer = NewRouteMode{QStringLiteral("copy of white"), DefaultRouteMode::white};
    RouteModesView view(modesContext(), [&](QWidget*) { return answer; });
    view.resize(800, 700);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return chipNamed(view, QStringLiteral("Black List")); }));
    EXPECT_TRUE(chipNamed(view, QStringLiteral("Black List"))->isSelected());

    view.createCustomMode();
    ASSERT_TRUE(waitUntil([&] { return chipNamed(view, QStringLiteral("copy of white")); }));
    EXPECT_FALSE(chipNamed(view, QStringLiteral("copy of white"))->isSelected()) << "a new mode is not shown by itself";
    answer = std::nullopt;  // cancelled
    view.createCustomMode();
    answer = NewRouteMode{QString(), std::nullopt};  // no name
    view.createCustomMode();
    // Lets a mode wrongly created by the last two calls turn up before the count.
    settle();
    // Three calls, one mode: the named answer creates it, while the cancelled and the nameless one
    // add nothing.
    EXPECT_EQ(view.model().state().customModes.size(), 1);

    QTest::mouseClick(chipNamed(view, QStringLiteral("copy of white")), Qt::LeftButton);
    auto* editor = view.findChild<RouterRuleListEditor*>();
    ASSERT_TRUE(waitUntil([&] { return editor->isVisibleTo(&view); }));
    // The mode was made from the white preset and starts with its 12 rules; changing the number of
    // rules in that preset changes this figure.
    EXPECT_EQ(editor->mode().routerConfig->rules_size(), 12);

    // Deletes the mode that is on view, so the view has to fall back to a built-in one. The editor
    // is read again afterwards, which means the view must hide it, not destroy it.
    testenv::waitFor(view.model().deleteCustomMode(editor->mode()));
    settle();
    EXPECT_FALSE(chipNamed(view, QStringLiteral("copy of white")));
    EXPECT_TRUE(chipNamed(view, QStringLiteral("Black List"))->isSelected());
    EXPECT_FALSE(editor->isVisibleTo(&view));
}

// A rule deleted in the list while the store refuses the write comes back as stored,
// and the user is told.
TEST_F(RouteModesViewTest, RefusedDeleteOfARulePutsTheListBack)
{
    // Two rules make the order testable: deleting index 0 leaves "second", and the refusal must
    // bring "first" back in front of it.
    zuel::RouterConfig rules;
    *rules.add_rules() = namedRule("first");
    *rules.add_rules() = namedRule("second");
    storeMode(QStringLiteral("mine"), rules);
    RouteModesView view(modesContext());
    view.resize(800, 700);
    view.show();
    RouterRuleListEditor* editor = openMode(view, QStringLiteral("mine"));
    ASSERT_TRUE(editor);
    // Has to come before the worker is held, because it waits for the worker to run its statement.
    refuseModeWrites();

    {
        // The worker is held, so the refusal cannot have come back yet.
        const store::testing::HeldWorker held(*database);
        // The editor drops the rule from its own copy at once, without waiting for the store. The
        // worker is released at the end of this block, and only then can the write run and fail.
        editor->deleteRule(0);
        EXPECT_EQ(ruleNames(editor->mode().routerConfig), QStringList({"second"}));
    }
    ASSERT_TRUE(waitUntil([&] { return editor->mode().routerConfig->rules_size() == 2; }));
    EXPECT_EQ(ruleNames(editor->mode().routerConfig), QStringList({"first", "second"}));
    // One refused write gives exactly one bar. Only the start of its text is fixed here, since the
    // rest comes from the error.
    ASSERT_EQ(notifier.bars().size(), 1u);
    EXPECT_TRUE(notifier.bars().front().text.startsWith(QStringLiteral("Failed to save routing mode: ")));
}

// The rule form in its dialog closes only once the mode is stored: a refused write keeps
// it open with what was entered and leaves the stored row; the next Save stores it.
TEST_F(RouteModesViewTest, RuleFormStaysOpenUntilTheModeIsStored)
{
    storeMode(QStringLiteral("mine"));
    QWidget window;
    window.resize(1000, 800);
    window.show();
    RouteModesContext context = modesContext();
    // Uses the real dialog, hosted in window, so the test can find it among the window's children.
    context.showRuleForm = showRouterRuleForm(FormDialogHost{&window, &layout, nullptr}, store::managers(*database));
    // Declared after window and so destroyed before it. In the reverse order the window would
    // delete a child that lives on the stack.
    RouteModesView view(context, {}, &window);
    view.resize(1000, 800);
    view.show();
    RouterRuleListEditor* editor = openMode(view, QStringLiteral("mine"));
    ASSERT_TRUE(editor);
    refuseModeWrites();

    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("addRouterRule")), Qt::LeftButton);
    QWidget* dialog = nullptr;
    // The assignment inside the condition is deliberate: it keeps the dialog for the steps below
    // once it appears.
    ASSERT_TRUE(waitUntil([&] { return (dialog = window.findChild<QWidget*>(QStringLiteral("formDialog"))) != nullptr; }));
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("ruleNameField")), QStringLiteral("block all"));
    // Choosing the block target gives the rule somewhere to go, so that Save gets as far as the
    // write.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("阻止"))
            QTest::mouseClick(b, Qt::LeftButton);
    const auto save = [&] {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Save"))
                QTest::mouseClick(b, Qt::LeftButton);
    };
    save();
    // The trigger's own text in the form's error line proves that the write was tried and refused,
    // not stopped by a check in the form.
    ASSERT_TRUE(waitUntil([&] {
        const auto* error = dialog->findChild<QLabel*>(QStringLiteral("formError"));
        return error && error->isVisibleTo(dialog) && error->text().contains(QStringLiteral("refused by the test"));
    }));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("ruleNameField"))->text(), QStringLiteral("block all"));
    EXPECT_EQ(stored(QStringLiteral("mine"))->routerConfig->rules_size(), 0);
    // The list behind the dialog must return to the stored state too, or it would show a rule that
    // was never saved.
    ASSERT_TRUE(waitUntil([&] { return editor->mode().routerConfig->rules_size() == 0; })) << "the list as stored";

    // With the trigger gone, the same dialog is saved again without retyping, so what was entered
    // must have survived the failure.
    testenv::waitFor(database->run([](store::Connection& c) { c.execute(QStringLiteral("DROP TRIGGER refuse")); }));
    // The dialog may be deleted as it closes. QPointer turns null then, where the raw pointer
    // would dangle, so either null or hidden counts as closed.
    QPointer<QWidget> open(dialog);
    save();
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("mine"))->routerConfig->rules_size() == 1; }));
    EXPECT_EQ(stored(QStringLiteral("mine"))->routerConfig->rules(0).rulename(), "block all");
    EXPECT_EQ(ruleNames(editor->mode().routerConfig), QStringList({"block all"}));
}

// The built-in rules read-only: condition lines, chips and display names.
TEST_F(RouteModesViewTest, BuiltInRulesShowTheirConditionsAndTargets)
{
    DefaultModeRulesView view(DefaultRouteMode::black, false);
    view.show();
    // Read without waiting: the built-in rules need no store read. Tiles are still collapsed,
    // which works because labelTexts() ignores visibility.
    const QStringList texts = labelTexts(view);
    EXPECT_THAT(texts, ::testing::Contains(QStringLiteral("Kaliro Node Testing")));
    EXPECT_THAT(texts, ::testing::Contains(QStringLiteral("App:  (Keyword)kaliro.exe")));
    EXPECT_THAT(texts, ::testing::Contains(QStringLiteral("Others")));
    EXPECT_THAT(texts, ::testing::Contains(QStringLiteral("Match All")));
    EXPECT_THAT(texts, ::testing::Contains(QStringLiteral("Proxy")));
    EXPECT_THAT(texts, ::testing::Contains(QStringLiteral("Direct")));
    EXPECT_THAT(texts, ::testing::Contains(QStringLiteral("Type:  DnsType_A, DnsType_AAAA")));
    // Collapsed until tapped.
    RuleTile* tile = view.findChildren<RuleTile*>().front();
    EXPECT_FALSE(tile->isExpanded());
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_TRUE(tile->isExpanded());
}

TEST_F(RouteModesViewTest, FailedReadIsShownInPlaceOfTheView)
{
    // Made while the table still exists, so that its setup does not meet the missing table.
    makeProxyState();
    testenv::waitFor(database->run([](store::Connection& c) { c.execute(QStringLiteral("DROP TABLE custom_route_modes")); }));
    RouteModesView view(modesContext());
    view.show();
    EXPECT_TRUE(waitUntil([&] {
        // SQLite names the missing table in its message, so a visible label with that name is the
        // read error and not some other text.
        for (const QLabel* label : view.findChildren<QLabel*>())
            if (label->isVisibleTo(&view) && label->text().contains(QStringLiteral("custom_route_modes")))
                return true;
        return false;
    }));
}

// The home panel's card follows the modes the page creates and deletes, and its
// taps apply the mode: live between built-in modes, a restart for a custom one,
// also when tapped again.
TEST_F(RouteModesViewTest, CardFollowsThePageAndAppliesTaps)
{
    connect();
    RouteModesView view(modesContext(), [](QWidget*) { return NewRouteMode{QStringLiteral("mine"), DefaultRouteMode::black}; });
    // The card is given no reference to the view. It learns of new and deleted modes through the
    // store and the shared proxy state.
    RoutingModeCard card(*proxyState, store::managers(*database).customRouteModes());
    card.show();
    ASSERT_TRUE(waitUntil([&] { return !view.model().state().loading && chipNamed(card, QStringLiteral("While List")); }));
    view.createCustomMode();
    ASSERT_TRUE(waitUntil([&] { return chipNamed(card, QStringLiteral("mine")); }));

    QTest::mouseClick(chipNamed(card, QStringLiteral("While List")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return calls("ClientService.ChangeRoutingMode") == 1; }));
    settle();
    // Checked after settle(), so a restart that began late would be caught: moving between
    // built-in modes must not stop the core.
    EXPECT_EQ(calls("Stop"), 0);
    // The second pass taps the chip that is already selected and must restart again. The total is
    // exactly 1 after the first tap, so the Start count must be zero when the loop begins.
    for (const int restarts : {1, 2}) {
        QTest::mouseClick(chipNamed(card, QStringLiteral("mine")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            // Waiting for the connection to be back keeps the second tap from landing in the
            // middle of the first restart.
            return calls("Start") == restarts && controller->status() == core_control::ZuelStatus::connected && !controller->restarting();
        })) << restarts;
    }
    EXPECT_TRUE(chipNamed(card, QStringLiteral("mine"))->isSelected());

    // Deletes the mode in use. The card must lose its chip and select Black List, and the fallback
    // must reach prefs as well.
    testenv::waitFor(view.model().deleteCustomMode(view.model().state().customModes.front()));
    ASSERT_TRUE(waitUntil([&] { return !chipNamed(card, QStringLiteral("mine")); }));
    ASSERT_TRUE(waitUntil([&] {
        const ChoiceChip* black = chipNamed(card, QStringLiteral("Black List"));
        return black && black->isSelected();
    }));
    EXPECT_EQ(prefs.routingMode(), RoutingMode(DefaultRouteMode::black));
}

}  // namespace
