/*
 * Drives the update tile with mouse clicks, or with a check started on the service, and compares
 * what its activity line, button, switch and notification bars then say. A service made by the
 * fixture fetches from the local server, so each test sets the feed first and holds an answer when
 * it wants to look at a state in between. State travels from the service to the tile through the
 * event loop, which is why the tests wait or drain events before reading the final text.
 */
#include "app/frame/updates/views/auto_update_tile.h"

#include "app/base/localization.h"
#include "app/base/recording_notifier.h"
#include "app/base/views/toggle_switch.h"
#include "app/frame/updates/tests/update_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace kaliro::frame::testing {
namespace {

class AutoUpdateTileTest : public UpdateTest {
protected:
    void TearDown() override
    {
        // The localizations outlive a test, so they are cleared here; otherwise a test ending in
        // Chinese would leave that language to the next one.
        setCurrentLocalizations(std::nullopt);
        UpdateTest::TearDown();
    }
    // What the tile shows under its description; empty while that line is hidden.
    static QString activity(AutoUpdateTile& tile)
    {
        auto* label = tile.findChild<QLabel*>(QStringLiteral("updateActivity"));
        // The tile is not shown in these tests, so isVisible() would be false for every child.
        // isVisibleTo() asks whether the label would show if the tile did.
        return label->isVisibleTo(&tile) ? label->text() : QString();
    }
    static QPushButton* checkButton(AutoUpdateTile& tile) { return tile.findChild<QPushButton*>(QStringLiteral("checkAndUpdateButton")); }

    RecordingNotifier notifier;
};

TEST_F(AutoUpdateTileTest, TheSwitchTurnsBothUpdatesOnAndOff)
{
    prefs().setAutoUpdate(false);
    auto service = makeService();
    // Collects each value the tile passes to its callback, so the final comparison checks the
    // order as well as the number of calls: on, then off.
    QList<bool> subscriptionSwitch;
    AutoUpdateTile tile(*service, [&](bool on) { subscriptionSwitch << on; });
    auto* toggle = tile.findChild<ToggleSwitch*>(QStringLiteral("autoUpdateSwitch"));
    EXPECT_FALSE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(prefs().autoUpdate());
    EXPECT_TRUE(toggle->isChecked());
    // Stops the test here if no timer was made, since the next line dereferences it.
    ASSERT_NE(lastTimer, nullptr);
    EXPECT_TRUE(lastTimer->isActive());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(prefs().autoUpdate());
    EXPECT_EQ(subscriptionSwitch, (QList<bool>{true, false}));
}

TEST_F(AutoUpdateTileTest, ShowsWhatTheCheckOnDemandFinds)
{
    prefs().setAutoUpdate(false);
    struct Case {
        Language language;
        QString feed;
        int status;
        bool downloads;
        QString shownAfter;
        QString bar;  // empty: none
    };
    // An empty feed is reported in a bar and leaves the activity line hidden, a found release
    // stays in the line without a bar, and a failed check appears in both. The release cases turn
    // downloading off, so the text stops at "available".
    const Case cases[] = {
        {Language::english, QStringLiteral("[]"), 200, true, {}, QStringLiteral("No new versions")},
        {Language::chinese, QStringLiteral("[]"), 200, true, {}, QStringLiteral("无更新版本")},
        {Language::english, QStringLiteral("[]"), 403, true, QStringLiteral("Failed to check for updates: Status: 403"),
         QStringLiteral("Failed to check for updates: Status: 403")},
        {Language::chinese, QStringLiteral("[]"), 403, true, QStringLiteral("检查更新失败: Status: 403"),
         QStringLiteral("检查更新失败: Status: 403")},
        {Language::english, oneRelease(QStringLiteral("v1.5.0")), 200, false, QStringLiteral("New version 1.5.0 is available"), {}},
        {Language::chinese, oneRelease(QStringLiteral("v1.5.0")), 200, false, QStringLiteral("发现新版本1.5.0"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownAfter.toStdString() + c.bar.toStdString());
        setCurrentLocalizations(AppLocalizations{c.language});
        server.setFeed(c.feed, c.status);
        auto service = makeService(QStringLiteral("1.4.2"), c.downloads);
        AutoUpdateTile tile(*service, {});
        EXPECT_EQ(activity(tile), QString());
        // The notifier gathers texts over all cases. Remembering the count lets mid(bars) below
        // pick out those of this case alone.
        const auto bars = notifier.barTexts().size();
        // The feed has to be held before the click, or the answer could arrive before the
        // "Checking" text and the disabled button are looked at.
        server.holdFeed();
        QTest::mouseClick(checkButton(tile), Qt::LeftButton);
        EXPECT_EQ(activity(tile), tr2(QStringLiteral("Checking for updates..."), QStringLiteral("正在检查更新...")));
        EXPECT_FALSE(checkButton(tile)->isEnabled());
        server.release();
        ASSERT_TRUE(testenv::waitUntil([&] { return !service->state().checking; }));
        testenv::drainEvents();
        EXPECT_EQ(activity(tile), c.shownAfter);
        EXPECT_TRUE(checkButton(tile)->isEnabled());
        EXPECT_EQ(notifier.barTexts().mid(bars), c.bar.isEmpty() ? QStringList() : QStringList{c.bar});
    }
}

TEST_F(AutoUpdateTileTest, ShowsTheDownloadUnderWay)
{
    prefs().setAutoUpdate(false);
    server.setFeed(oneRelease(QStringLiteral("v1.5.0")));
    auto service = makeService();
    AutoUpdateTile tile(*service, {});
    server.holdInstaller();
    QFuture<UpdateCheckResult> check = service->checkAndUpdate();
    // The server counts a request before it waits at the gate, so a count of 1 means the download
    // has begun and is still held.
    ASSERT_TRUE(testenv::waitUntil([&] { return server.installerRequests == 1; }));
    EXPECT_EQ(activity(tile), QStringLiteral("Downloading 1.5.0..."));
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    // The event is sent by hand after the language is switched. sendEvent() delivers it before
    // returning, so the new texts can be read at once, even with the download still held.
    QEvent relabel(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&tile, &relabel);
    EXPECT_EQ(activity(tile), QStringLiteral("正在下载1.5.0..."));
    EXPECT_EQ(tile.findChild<QPushButton*>(QStringLiteral("checkAndUpdateButton"))->text(), QStringLiteral("检测并更新"));
    server.release();
    testenv::get(check);
    // The service's state reaches the tile through its stream, a turn of the loop later.
    testenv::waitUntil([&] { return activity(tile) == QStringLiteral("发现新版本1.5.0"); });
    EXPECT_EQ(activity(tile), QStringLiteral("发现新版本1.5.0"));
}

}  // namespace
}  // namespace kaliro::frame::testing
