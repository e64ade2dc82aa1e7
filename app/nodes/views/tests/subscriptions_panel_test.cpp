/*
 * Drives the subscriptions panel, its form, its failure dialog and the page that hosts the panel
 * as real widgets, and checks what a user would see. The fixture joins a database, a preference
 * store and a scripted refresher to one controller. A test puts rows or preferences in place
 * first, builds the panel, then clicks it and reads back the preferences, the refresher's records
 * or the posted events. Rows and busy states arrive asynchronously, so tests wait for them before
 * relying on them. A started update stays pending until the test lets it succeed, which holds the
 * busy state still long enough to check.
 */
#include "app/nodes/views/subscriptions_panel.h"

#include "app/base/app_directories.h"
#include "app/base/localization.h"
#include "app/base/preference_store.h"
#include "app/base/views/theme.h"
#include "app/base/views/toggle_switch.h"
#include "app/nodes/subscriptions_controller.h"
#include "app/nodes/tests/scripted_refresher.h"
#include "app/nodes/views/subscription_failure_dialog.h"
#include "app/nodes/views/subscription_form.h"
#include "app/nodes/views/subscription_row.h"
#include "app/nodes/views/subscription_update_button.h"
#include "app/nodes/views/nodes_page.h"
#include "app/nodes/views/tests/node_views_fixture.h"
#include "app/store/init_database.h"
#include "tests/support/test_wait.h"

#include "app/base/views/theme.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

using namespace kaliro;
using namespace kaliro::nodes;
using kaliro::testenv::get;
using kaliro::testenv::waitUntil;

namespace {

// A panel keeps pointers to the members here, so it has to be destroyed before the fixture. Tests
// hold it in a local unique_ptr, which sees to that.
class SubscriptionsPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both directories lead into the temporary profile, so code that asks for them never gets
        // the real user's folders.
        setAppSupportDirectory(profile.path());
        setAppCacheDirOverride(profile.path());
        // Fixed to English because the tests compare shown texts such as "2 Hours".
        setCurrentLocalizations(AppLocalizations{Language::english});
    }
    // The localizations are shared by the whole process, so they are cleared lest this language
    // leak into the next test.
    void TearDown() override { setCurrentLocalizations(std::nullopt); }

    // Times are milliseconds since the epoch, and 0 stands for a subscription that was never
    // refreshed. The link is built from the name, so different names also give different links.
    // The returned row carries the id by which tests recognise it later.
    store::Subscription storeOne(const QString& name, bool onTop = false, qint64 lastUpdate = 0, qint64 lastSuccessUpdate = 0)
    {
        store::SubscriptionsCompanion values;
        values.name = name;
        values.link = QStringLiteral("https://127.0.0.1/%1").arg(name);
        values.lastUpdate = lastUpdate;
        values.lastSuccessUpdate = lastSuccessUpdate;
        values.placeOnTop = onTop;
        return get(dao.insertSubscription(values));
    }
    std::unique_ptr<SubscriptionsPanel> makePanel(double width)
    {
        // The layout model's width is separate from the widget's own size. Both get the same
        // value, the model first, so that the panel is built with the width under test.
        layout.width = width;
        auto panel = std::make_unique<SubscriptionsPanel>(
            SubscriptionsPanelContext{&controller, dao, &prefs, &layout, {}, [this](NodeListEvent e) { posted << e; }, {}});
        panel->resize(int(width), 500);
        // Without this, isVisible() would be false for every child and the visibility checks would
        // mean nothing.
        panel->show();
        return panel;
    }

    // The order of these members matters. Each is built from ones above it and destroyed in
    // reverse, so the controller goes before the refresher, the preferences and the database
    // access it refers to, and the profile folder goes last.
    QTemporaryDir profile;
    store::AppDatabase database{store::applicationOpenHooks()};
    store::OutboundHandlerDao dao{database};
    PreferenceStore prefs{std::make_shared<PreferencesFile>(profile.filePath(QStringLiteral("prefs.json")), QJsonObject())};
    nodes::testing::ScriptedRefresher updater;
    SubscriptionsController controller{dao, updater, prefs};
    LayoutModel layout;
    // Events the panel sends out are only recorded here, not carried out.
    QList<NodeListEvent> posted;
};

}  // namespace

TEST_F(SubscriptionsPanelTest, SixHundredWideIsStillNarrowAndTheIntervalShowsOnlyWhileOn)
{
    for (const auto& [width, narrow] : {std::pair{600.0, true}, std::pair{601.0, false}}) {
        auto panel = makePanel(width);
        EXPECT_EQ(panel->narrowLayout(), narrow) << width;
        EXPECT_TRUE(panel->intervalSlider().isVisible());
        // The slider sits on the switch's row only when wide.
        const bool sameRow = panel->intervalSlider().mapTo(panel.get(), QPoint()).y() <
                             panel->autoUpdateSwitch().mapTo(panel.get(), QPoint()).y() + panel->autoUpdateSwitch().height();
        // Both tops are measured in panel coordinates, since the widgets may have different
        // parents. With a switch at y 20 and 30 high, a slider top of 25 counts as the same row
        // and one of 60 as below it.
        EXPECT_EQ(sameRow, !narrow) << width;

        // Automatic updating starts switched on. The first click turns it off and the second turns
        // it on again, which the second width needs because both passes share the same
        // preferences.
        QTest::mouseClick(&panel->autoUpdateSwitch(), Qt::LeftButton);
        EXPECT_FALSE(prefs.autoUpdate());
        EXPECT_FALSE(panel->intervalSlider().isVisible());
        // The refresher has to be told as well; a stored preference alone would not stop it.
        EXPECT_EQ(updater.followed.last(), false);
        QTest::mouseClick(&panel->autoUpdateSwitch(), Qt::LeftButton);
        EXPECT_TRUE(prefs.autoUpdate());
        EXPECT_TRUE(panel->intervalSlider().isVisible());
    }
}

TEST_F(SubscriptionsPanelTest, SliderShowsTheNearestChoiceAndStoresOnlyWhenLetGo)
{
    prefs.setUpdateInterval(95);  // not a choice: shown as the nearest, not written
    auto panel = makePanel(1000);
    // The slider's value is a position in the list of choices, not minutes. Position 4 is 2 hours,
    // or 120 minutes, which is 25 away from the stored 95.
    EXPECT_EQ(panel->intervalSlider().value(), 4);
    EXPECT_EQ(panel->intervalText(), QStringLiteral("2 Hours"));
    EXPECT_EQ(prefs.updateInterval(), 95);

    // Imitates a drag. While the slider is held down the text follows it, but nothing is stored
    // and the refresher is not restarted for each position passed.
    panel->intervalSlider().setSliderDown(true);
    panel->intervalSlider().setValue(0);
    EXPECT_EQ(panel->intervalText(), QStringLiteral("10 Minutes"));
    EXPECT_EQ(updater.restarts, 0);
    panel->intervalSlider().setSliderDown(false);  // the drag ends
    EXPECT_EQ(prefs.updateInterval(), 10);
    EXPECT_EQ(updater.restarts, 1);

    // A key press involves no holding or letting go, so the change must be stored at once: 24
    // hours is 1440 minutes.
    QTest::keyClick(&panel->intervalSlider(), Qt::Key_End);
    EXPECT_EQ(panel->intervalText(), QStringLiteral("24 Hours"));
    EXPECT_EQ(prefs.updateInterval(), 1440);
}

// A refresh that failed after the last success (a 404, a body that is no list) is told
// on the row itself, under the time of the last success; a fresh row has no such line.
TEST_F(SubscriptionsPanelTest, ARowTellsItsLastRefreshFailed)
{
    const qint64 success = QDateTime::currentMSecsSinceEpoch() - 60 * 60 * 1000;
    storeOne(QStringLiteral("fresh"), false, success, success);
    // The last attempt is one second later than the last success, and that gap alone marks the
    // failure. The fresh row has the two times equal.
    storeOne(QStringLiteral("failed"), false, success + 1000, success);
    // Font sizes are compared below, so the theme is applied before any row exists.
    applyTheme(buildLightTheme(std::nullopt));
    auto panel = makePanel(800);
    ASSERT_TRUE(waitUntil([&] { return panel->rows().size() == 2; }));
    std::optional<qreal> secondLineSize;
    std::optional<qreal> failureSize;
    for (const SubscriptionRow* row : panel->rows()) {
        const auto* failure = row->findChild<QLabel*>(QStringLiteral("updateFailed"));
        SCOPED_TRACE(row->subscription().name.toStdString());
        // The rows are told apart by name, so their order in the list does not matter.
        EXPECT_EQ(failure != nullptr, row->subscription().name == QStringLiteral("failed"));
        if (failure) {
            EXPECT_TRUE(failure->toolTip().startsWith(QStringLiteral("Update failed at ")));
            // QFontInfo gives the size really used, whereas QFont reports -1 points for a font
            // that was set in pixels.
            failureSize = QFontInfo(failure->font()).pointSizeF();
        } else {
            const QList<QLabel*> labels = row->findChildren<QLabel*>();
            // With exactly a name and a second line, the last label must be the second line. The
            // count is asserted first because back() needs a list that is not empty.
            ASSERT_EQ(labels.size(), 2);
            secondLineSize = QFontInfo(labels.back()->font()).pointSizeF();
        }
    }
    // The failure stands in the second line's place, in its size.
    EXPECT_EQ(failureSize, secondLineSize);
    // The style sheet belongs to the application, so it would otherwise carry over into later
    // tests.
    qApp->setStyleSheet(QString());
}

TEST_F(SubscriptionsPanelTest, RowsPinnedFirstWithMenuAndBusyButtons)
{
    // The plain one is stored first, so order of insertion would put it on top; only the pin can
    // bring the other above it.
    const store::Subscription plain = storeOne(QStringLiteral("plain"));
    const store::Subscription pinned = storeOne(QStringLiteral("pinned"), true);
    auto panel = makePanel(800);
    ASSERT_TRUE(waitUntil([&] { return panel->rows().size() == 2; }));
    QList<SubscriptionRow*> rows = panel->rows();
    // Sorted by position on screen, as that is the order under test.
    std::sort(rows.begin(), rows.end(), [&](auto* a, auto* b) { return a->y() < b->y(); });
    EXPECT_EQ(rows[0]->subscription().id, pinned.id);
    EXPECT_EQ(rows[1]->subscription().id, plain.id);
    // Never refreshed: no "Updated at" of 1970.
    for (const QLabel* label : rows[1]->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("Updated at")));

    std::unique_ptr<QMenu> menu(rows[0]->buildMenu());
    QStringList items;
    for (const QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("Edit"), QStringLiteral("Untop"), QStringLiteral("-"), QStringLiteral("Delete")}));
    // This only posts an event, which the fixture records. The row is not deleted and stays usable
    // for the steps below.
    menu->actions().last()->trigger();
    ASSERT_EQ(posted.size(), 1);
    ASSERT_TRUE(std::holds_alternative<DeleteSubscriptionEvent>(posted[0]));
    EXPECT_EQ(std::get<DeleteSubscriptionEvent>(posted[0]).subscription.id, pinned.id);

    QTest::mouseClick(&rows[1]->updateButton(), Qt::LeftButton);
    EXPECT_EQ(updater.updated, QList<qint64>{plain.id});
    // The click reaches the refresher at once, but the busy state comes back to the row later. The
    // other row must stay usable meanwhile.
    ASSERT_TRUE(waitUntil([&] { return rows[1]->updateButton().busy(); }));
    EXPECT_FALSE(rows[1]->updateButton().isEnabled());
    EXPECT_TRUE(rows[0]->updateButton().isEnabled());

    // Updating all also blocks the button of a row that is not being updated by itself.
    QTest::mouseClick(&panel->updateAllButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !panel->updateAllButton().isEnabled(); }));
    EXPECT_FALSE(rows[0]->updateButton().isEnabled());
    updater.all.succeed();
    // The single update started earlier is still pending, so both must finish before the row's
    // button is free again.
    updater.pending[plain.id].succeed();
    EXPECT_TRUE(waitUntil([&] { return panel->updateAllButton().isEnabled() && rows[1]->updateButton().isEnabled(); }));
}

TEST(SubscriptionFormTest, CopiesEveryEditAndRefusesAnEmptyOrInvalidLink)
{
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    // The form writes each edit straight into this object, so it has to outlive the form.
    SubscriptionInput input{QStringLiteral("old"), QString()};
    SubscriptionForm form(input);
    EXPECT_EQ(form.nameField()->text(), QStringLiteral("old"));
    form.nameField()->clear();
    EXPECT_EQ(input.name, QString());  // an empty name is taken
    EXPECT_FALSE(form.validate());
    // The expected texts mean "empty" here and "subscription link invalid" below, so the two
    // refusals are told apart.
    EXPECT_EQ(form.linkError(), QStringLiteral("空"));
    form.linkField()->setPlainText(QStringLiteral("vmess://abc"));
    EXPECT_FALSE(form.validate());
    EXPECT_EQ(form.linkError(), QStringLiteral("订阅链接无效"));
    form.linkField()->setPlainText(QStringLiteral("https://127.0.0.1/sub"));
    // The link is copied on editing, before validate() has run again.
    EXPECT_EQ(input.link, QStringLiteral("https://127.0.0.1/sub"));
    EXPECT_TRUE(form.validate());
    EXPECT_EQ(form.linkError(), QString());
    setCurrentLocalizations(std::nullopt);
}

TEST(SubscriptionFailureDialogTest, ShowsReasonsOnlyWhenThereAreAny)
{
    setCurrentLocalizations(AppLocalizations{Language::english});
    // Collects whole label texts, so the checks below match a complete label and not a part of
    // one.
    const auto labels = [](const QDialog& dialog) {
        QStringList out;
        for (const QLabel* l : dialog.findChildren<QLabel*>())
            out << l->text();
        return out;
    };
    UpdateResult withReasons{0, 1, 0, {{QStringLiteral("Work"), QStringLiteral("timeout")}}, {QStringLiteral("vmess://x")}};
    SubscriptionFailureDialog both(withReasons);
    EXPECT_EQ(both.windowTitle(), QStringLiteral("Failure detail"));
    const QStringList bothTexts = labels(both);
    for (const char* text : {"Failed subscriptions", "Work", "timeout", "Failed nodes", "vmess://x", "1"})
        EXPECT_TRUE(bothTexts.contains(QString::fromUtf8(text))) << text;

    // The leading numbers are all zero, so the labels "1" and "2" must come from numbering the two
    // node lines.
    UpdateResult nodesOnly{0, 0, 0, {}, {QStringLiteral("a"), QStringLiteral("b")}};
    SubscriptionFailureDialog onlyNodes(nodesOnly);
    const QStringList nodeTexts = labels(onlyNodes);
    EXPECT_FALSE(nodeTexts.contains(QStringLiteral("Failed subscriptions")));
    for (const char* text : {"Failed nodes", "a", "b", "1", "2"})
        EXPECT_TRUE(nodeTexts.contains(QString::fromUtf8(text))) << text;

    // A failed download has reasons but no node lines: no empty heading.
    UpdateResult reasonsOnly{0, 1, 0, {{QStringLiteral("Work"), QStringLiteral("404")}}, {}};
    SubscriptionFailureDialog onlyReasons(reasonsOnly);
    EXPECT_FALSE(labels(onlyReasons).contains(QStringLiteral("Failed nodes")));
    setCurrentLocalizations(std::nullopt);
}

TEST(SubscriptionFailureDialogTest, ClosesByItsButtonAndByEscape)
{
    const UpdateResult result{0, 1, 0, {{QStringLiteral("Work"), QStringLiteral("404")}}, {}};
    SubscriptionFailureDialog byButton(result);
    byButton.show();
    auto* close = byButton.findChild<QPushButton*>(QStringLiteral("closeButton"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    close->click();
    EXPECT_FALSE(byButton.isVisible());
    // A second dialog is needed because the button has already closed the first.
    SubscriptionFailureDialog byEscape(result);
    byEscape.show();
    QTest::keyClick(&byEscape, Qt::Key_Escape);
    EXPECT_FALSE(byEscape.isVisible());
}

TEST_F(SubscriptionsPanelTest, TheNodesPageMakesItsPanelOnlyWhenTheSegmentIsFirstOpened)
{
    storeOne(QStringLiteral("Daily"));
    nodes::testing::RecordingActions recorder;
    ReplayStream<NodeListState> nodeList;
    ReplayStream<core_control::ProxyState> proxy{core_control::ProxyState{}};
    layout.width = 1000;
    NodesPage page(recorder.actions(), nodeList, proxy, layout, {});
    page.showSubscriptions(SubscriptionsPanelContext{&controller, dao, &prefs, &layout, {}, [](NodeListEvent) {}, {}});
    page.resize(1000, 600);
    page.show();
    EXPECT_EQ(page.segment(), NodesPage::Segment::nodes);
    // No panel exists at all yet, not merely a hidden one, although its context was handed over
    // before the page was shown.
    EXPECT_EQ(page.findChild<SubscriptionsPanel*>(), nullptr);

    page.showSegment(NodesPage::Segment::subscriptions);
    auto* panel = page.findChild<SubscriptionsPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    waitUntil([&] { return panel->rows().size() == 1; });

    // Going back and forth keeps the one panel, with its rows.
    page.showSegment(NodesPage::Segment::nodes);
    EXPECT_FALSE(panel->isVisible());
    page.showSegment(NodesPage::Segment::subscriptions);
    // findChildren() also finds hidden widgets, so a count of one rules out a second panel left
    // behind.
    EXPECT_EQ(page.findChildren<SubscriptionsPanel*>().size(), 1);
    EXPECT_EQ(page.findChild<SubscriptionsPanel*>(), panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->rows().size(), 1);
}
