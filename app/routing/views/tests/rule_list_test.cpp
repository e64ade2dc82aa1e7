/*
 * Checks the rule list from the bottom up: the edits on a RouterConfig, the badge and node label
 * drawn for a rule, then the whole editor under real mouse events. The editor tests click and drag
 * in the list's viewport, and the editor answers through a change callback that applies the edit
 * to the shown mode and records the resulting rule names. Comparing those names with the editor's
 * own mode shows that report and display agree. Forms go through the fixture's forms queue.
 */
#include "app/routing/control/node_name_lookup.h"
#include "app/routing/control/router_rule_edits.h"
#include "app/routing/views/rule_list/node_name_label.h"
#include "app/routing/views/rule_list/router_rule_delegate.h"
#include "app/routing/views/rule_list/router_rule_list_editor.h"
#include "app/routing/views/rule_list/router_rule_list_view.h"
#include "app/routing/views/rule_list/rule_target_badge.h"
#include "app/routing/views/tests/routing_views_fixture.h"

#include <QPushButton>
#include <QtTest/QTest>

#include <gmock/gmock.h>

using namespace kaliro;
using namespace kaliro::routing;
using namespace kaliro::routing::testing;
using testenv::waitUntil;

namespace {

zuel::RouterConfig rulesNamed(const QStringList& names)
{
    zuel::RouterConfig config;
    for (const QString& name : names)
        *config.add_rules() = namedRule(name.toUtf8().constData());
    return config;
}

TEST(RouterRuleEdits, MoveCountsTheTargetBeforeTheRemoval)
{
    // The target is a gap, numbered while the moved rule is still in place. For 0 to 3 in a, b, c
    // the removal shifts the last gap down to index 2, giving b, c, a; for 0 to 2 the insert lands
    // at 1, giving b, a, c. Moving up, as in 2 to 0, needs no shift.
    struct Case {
        int from, to;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {0, 3, {"b", "c", "a"}},  // the first below the last: the end of the list
        {0, 2, {"b", "a", "c"}}, {2, 0, {"c", "a", "b"}}, {1, 1, {"a", "b", "c"}}, {1, 2, {"a", "b", "c"}},  // the gap just below itself
        {3, 0, {"a", "b", "c"}},  // out of range: nothing moves
        {0, 4, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to);
        zuel::RouterConfig config = rulesNamed({"a", "b", "c"});
        moveRule(config, c.from, c.to);
        EXPECT_EQ(ruleNames(config), c.expected);
    }
    // The insert makes new, a, b; removing index 2 takes b. Index 5 is past the end and leaves the
    // two remaining rules alone.
    zuel::RouterConfig config = rulesNamed({"a", "b"});
    insertRuleAtTop(config, namedRule("new"));
    removeRule(config, 2);
    removeRule(config, 5);
    EXPECT_EQ(ruleNames(config), QStringList({"new", "a"}));
}

TEST(RuleTargetBadge, FollowsTheRuleTags)
{
    // This test has no fixture to set the language, so it sets its own and has to clear it at the
    // end, or later tests would inherit it.
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    QWidget widget;
    initRuleChips(&widget);
    struct Case {
        const char* outbound;
        const char* selector;
        const char* label;
    };
    // The rows fix the precedence: an outbound tag wins over a selector, as with 12 and 代理, which
    // shows the node's name. With no outbound the selector is shown, and with neither the rule
    // reads as blocked.
    for (const Case& c : std::vector<Case>{{"direct", "", "直连"},
                                           {"", "", "屏蔽"},
                                           {"12", "", "node twelve"},
                                           {"", "代理", "代理"},
                                           {"", "Mine", "Mine"},
                                           {"12", "代理", "node twelve"}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ruleTargetBadge(namedRule("r", c.outbound, c.selector), QStringLiteral("node twelve")).label, QString::fromUtf8(c.label));
    }
    EXPECT_EQ(selectorDisplayName(QStringLiteral("代理")), QStringLiteral("代理"));
    setCurrentLocalizations(AppLocalizations{Language::english});
    // Run again after the switch, so the chips are set up for English before the badges are
    // checked.
    initRuleChips(&widget);
    // The stored selector name stays Chinese in either language; only its display is translated. A
    // custom name such as Mine is shown as it is.
    EXPECT_EQ(selectorDisplayName(QStringLiteral("代理")), QStringLiteral("Proxy"));
    EXPECT_EQ(ruleTargetBadge(namedRule("r", "", "代理"), {}).label, QStringLiteral("Proxy"));
    EXPECT_EQ(ruleTargetBadge(namedRule("r", "direct"), {}).label, QStringLiteral("Direct"));
    setCurrentLocalizations(std::nullopt);
}

using RuleListTest = RoutingViewsTest;

// Only a node id in decimal names a node; anything else, or an id without a row,
// shows the empty tex
TEST_F(RuleListTest, NodeNamesOfDecimalIdsOnly)
{
    const qint64 id = storeNode("Tokyo");
    NodeNameLookup lookup(store::managers(*database));
    const QString tag = QString::number(id);
    std::vector<std::unique_ptr<NodeNameLabel>> labels;
    // Only the first tag is the plain decimal id. The signed, blank-led and hexadecimal forms
    // guard against a lenient number parse, and the last number is too large for 64 bits.
    for (const QString& t : {tag, QStringLiteral("+%1").arg(id), QStringLiteral(" %1").arg(id), QStringLiteral("0x1"),
                             QStringLiteral("direct"), QStringLiteral("999999"), QStringLiteral("99999999999999999999999"), QString()})
        labels.push_back(std::make_unique<NodeNameLabel>(lookup, t));
    // Names arrive asynchronously. Waiting for the one label that must fill gives the others time
    // to show a wrong name before they are checked.
    ASSERT_TRUE(waitUntil([&] { return labels[0]->text() == QStringLiteral("Tokyo"); }));
    for (std::size_t i = 1; i < labels.size(); ++i)
        EXPECT_EQ(labels[i]->text(), QString()) << i;
    // Pointed at a node without a row, the label keeps what it showed.
    labels[0]->setOutboundTag(QStringLiteral("999998"));
    // An unchanged label gives nothing to wait for, so pending work is run out first.
    settle();
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Tokyo"));
}

// Runs a visible editor on a stored mode of named rules. The change callback takes the place of
// the code that saves a mode: it edits the shown mode in memory and writes nothing to the store.
class RuleListEditorTest : public RoutingViewsTest {
protected:
    RouterRuleListEditor& makeEditor(const QStringList& names)
    {
        mode = storeMode(QStringLiteral("mine"), rulesNamed(names));
        lookup = std::make_unique<NodeNameLookup>(store::managers(*database));
        editor = std::make_unique<RouterRuleListEditor>(*lookup, modesContext().showRuleForm,
                                                        [this](store::CustomRouteMode& shown, const ModeChange& change) {
                                                            // The change has to be applied before the names are
                                                            // read, so each record holds the list after the
                                                            // edit. The future is already finished, so the
                                                            // editor has no save to wait for.
                                                            change(shown);
                                                            changes.push_back(ruleNames(shown.routerConfig));
                                                            return QtFuture::makeReadyFuture();
                                                        });
        editor->setMode(mode);
        editor->resize(500, 400);
        editor->show();
        // Shown at a fixed size because the mouse positions are taken from the laid out rows.
        return *editor;
    }
    RouterRuleListView* list() const { return editor->findChild<RouterRuleListView*>(); }
    QPoint rowCentre(int row) const { return list()->visualRect(list()->model()->index(row, 0)).center(); }
    void drag(int from, QPoint to)
    {
        QWidget* viewport = list()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, rowCentre(from));
        // Moves in four equal parts, so a drop 40 pixels away passes 10, 20, 30 and 40. The last
        // step lands exactly on the target, where the button is then released.
        for (int step = 1; step <= 4; ++step) {
            const QPoint at = rowCentre(from) + (to - rowCentre(from)) * step / 4;
            // Built by hand so that the event carries the left button as held, which is what makes
            // the movement a drag.
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }

    store::CustomRouteMode mode;
    std::unique_ptr<NodeNameLookup> lookup;
    // Declared after lookup, and so destroyed before it: the editor keeps a reference to the
    // lookup.
    std::unique_ptr<RouterRuleListEditor> editor;
    std::vector<QStringList> changes;
};

// Each gesture changes the list as it says and reports the whole mode once.
TEST_F(RuleListEditorTest, GesturesChangeTheListAndReportIt)
{
    struct Case {
        const char* gesture;
        std::function<void()> run;
        QStringList expected;
    };
    // The drops land 15 pixels past a row's centre, in its outer half, and so mean the gap beyond
    // it: gap 3 below the last row, gap 0 above the first.
    const std::vector<Case> cases = {
        {"drag the first below the last", [this] { drag(0, rowCentre(2) + QPoint(0, 15)); }, {"b", "c", "a"}},
        {"drag the last to the top", [this] { drag(2, rowCentre(0) - QPoint(0, 15)); }, {"c", "a", "b"}},
        {"delete the middle one",
         [this] {
             const QRect row = list()->visualRect(list()->model()->index(1, 0));
             QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, RouterRuleDelegate::deleteButtonRect(row).center());
         },
         {"a", "c"}},
        {"add a rule",
         [this] {
             QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("addRouterRule")), Qt::LeftButton);
             // A failed ASSERT here leaves only the lambda; the check for exactly one change after
             // the run still catches the case.
             ASSERT_EQ(forms.size(), 1u);
             EXPECT_EQ(forms.back().title, QStringLiteral("Add Router Rule"));
             EXPECT_FALSE(forms.back().rule);
             (void)forms.back().store(namedRule("new"));
         },
         {"new", "a", "b", "c"}},
        {"edit the second",
         [this] {
             QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(1));
             ASSERT_EQ(forms.size(), 1u);
             EXPECT_EQ(forms.back().title, QStringLiteral("Edit Rule"));
             EXPECT_EQ(forms.back().rule->rulename(), "b");
             (void)forms.back().store(namedRule("edited"));
         },
         {"a", "edited", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gesture);
        forms.clear();
        changes.clear();
        // The old editor has to go before makeEditor() replaces the lookup it refers to.
        editor.reset();
        // Each case stores a mode named mine again, so the previous row is removed first. On the
        // first pass mode is still the default one and no such row has been stored.
        testenv::waitFor(store::managers(*database).customRouteModes().byId(mode.id).remove());
        makeEditor({"a", "b", "c"});
        c.run();
        // A second report would mean two saves for one gesture, so the count is checked as well as
        // the content.
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes.front(), c.expected);
        EXPECT_EQ(ruleNames(editor->mode().routerConfig), c.expected);
    }
}

TEST_F(RuleListEditorTest, CancelledFormsAndSmallMovesChangeNothing)
{
    makeEditor({"a", "b"});
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(0));
    ASSERT_EQ(forms.size(), 1u);
    forms.clear();  // the form was cancelled: its store never runs
    // Twelve pixels below the centre of row 0 is gap 1, and moving 0 to 1 leaves the order as it
    // was. The editor must also stay silent, or the mode would be saved for nothing.
    drag(0, rowCentre(0) + QPoint(0, 12));  // dropped in the gap right below itself
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(ruleNames(editor->mode().routerConfig), QStringList({"a", "b"}));
}

TEST_F(RuleListEditorTest, DeletingTheOnlyRuleHidesTheList)
{
    makeEditor({"only"});
    ASSERT_TRUE(list()->isVisibleTo(editor.get()));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                      RouterRuleDelegate::deleteButtonRect(list()->visualRect(list()->model()->index(0, 0))).center());
    // With no rule left the list gives way, while the button for adding one has to remain, or the
    // mode could not get rules again.
    EXPECT_FALSE(list()->isVisibleTo(editor.get()));
    EXPECT_TRUE(editor->findChild<QPushButton*>(QStringLiteral("addRouterRule"))->isVisibleTo(editor.get()));
}

}  // namespace
