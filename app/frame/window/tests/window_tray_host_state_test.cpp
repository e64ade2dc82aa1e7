/*
 * Exercises the object that ties window, tray, preferences and status stream together, using a
 * real window and a recording tray. Tests act on one side, by moving the window, publishing a
 * status or clicking an entry, and check the other side after draining the event loop. Events for
 * the proxy state and quit requests are only collected, so no core is needed.
 */
#include "app/frame/tray/window_tray_host_state.h"
#include "app/frame/window/tests/recording_tray.h"

#include "app/base/localization.h"
#include "tests/support/test_wait.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace kaliro::frame::testing {
namespace {

using core_control::ZuelStatus;

class WindowTrayHostStateTest : public ::testing::Test {
protected:
    WindowTrayHostStateTest()
    {
        window.setGeometry(100, 100, 640, 480);
        window.show();
    }

    // The host works on the fixture's own members and its callbacks capture the fixture, so each
    // test keeps it in a local that goes first.
    std::unique_ptr<WindowTrayHostState> makeHost(bool trayAvailable = true)
    {
        return std::make_unique<WindowTrayHostState>(WindowTrayHostState::Dependencies{
            frame, tray, prefs, statuses, [this](const core_control::ProxyStateEvent& event) { events.push_back(event); },
            [this] { ++quits; }, trayAvailable});
    }

    QTemporaryDir dir;
    PreferenceStore prefs{std::make_shared<PreferencesFile>(dir.filePath(QStringLiteral("preferences.json")), QJsonObject{})};
    QWidget window;
    WindowFrame frame{&window};
    RecordingTray tray;
    // Starts with a value, so a new host has a status to draw before anything is published.
    ReplayStream<ZuelStatus> statuses{ZuelStatus::disconnected};
    std::vector<core_control::ProxyStateEvent> events;
    int quits = 0;
};

TEST_F(WindowTrayHostStateTest, MovesAndResizesAreStored)
{
    const auto host = makeHost();
    window.move(150, 170);
    window.resize(900, 650);
    // A second move after the resize: the last position, 210 and 230, has to win over 150 and 170,
    // while the size stays as stored.
    window.move(210, 230);
    testenv::drainEvents();
    EXPECT_EQ(prefs.windowX(), 210.0);
    EXPECT_EQ(prefs.windowY(), 230.0);
    EXPECT_EQ(prefs.windowWidth(), 900.0);
    EXPECT_EQ(prefs.windowHeight(), 650.0);
}

TEST_F(WindowTrayHostStateTest, CloseRequestHidesWithATrayAndExitsWithout)
{
    for (const bool trayAvailable : {true, false}) {
        SCOPED_TRACE(trayAvailable);
        // The round before ended with the window closed, so it has to be shown again.
        window.showNormal();
        quits = 0;
        auto host = makeHost(trayAvailable);
        // close() returns false because the host refuses the close event in both cases; what
        // differs is whether the window is hidden or a quit is asked for.
        EXPECT_FALSE(window.close());
        testenv::drainEvents();
        if (trayAvailable) {
            EXPECT_FALSE(window.isVisible());
            EXPECT_EQ(quits, 0);
        } else {
            // The exit closes the window after its clean-up; the request alone does not.
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(quits, 1);
        }
        // Destroying the host has to lift the close prevention, or the window could never be
        // closed again.
        host.reset();
        // Without the host a close request closes the window again.
        window.showNormal();
        EXPECT_TRUE(window.close());
    }
}

TEST_F(WindowTrayHostStateTest, TrayFollowsStatusAndLanguageAndRunsTheClickedEntry)
{
    const auto host = makeHost();
    testenv::drainEvents();
    EXPECT_EQ(tray.icon, QStringLiteral("assets/icons/windows_icon_outline.ico"));
    EXPECT_EQ(tray.toolTip, QStringLiteral("Kaliro"));
    EXPECT_EQ(tray.item(QStringLiteral("toggle_connection"))->label, QStringLiteral("Connect"));

    setCurrentLocalizations(AppLocalizations{Language::chinese});
    // The language switch is followed by an explicit rebuild of the menu, and the entry is fetched
    // again because the old items are gone.
    host->refreshMenu();
    EXPECT_EQ(tray.item(QStringLiteral("toggle_connection"))->label, QStringLiteral("连接"));
    // Put back before the remaining steps, so that the shared setting does not reach other tests.
    setCurrentLocalizations(std::nullopt);

    tray.click(QStringLiteral("toggle_connection"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<core_control::ConnectEvent>(events[0]));

    statuses.publish(ZuelStatus::connecting);
    testenv::drainEvents();
    EXPECT_EQ(tray.icon, QStringLiteral("assets/icons/windows_icon.ico"));
    // The recording tray sends the click without looking at `disabled`, so the host's side has to
    // ignore it: the count stays at 1.
    tray.click(QStringLiteral("toggle_connection"));
    EXPECT_EQ(events.size(), 1u);  // disabled while connecting

    statuses.publish(ZuelStatus::connected);
    testenv::drainEvents();
    // The same key now leads to the opposite event, since the menu was rebuilt for the connected
    // status.
    tray.click(QStringLiteral("toggle_connection"));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<core_control::DisconnectEvent>(events[1]));

    tray.click(QStringLiteral("quit"));
    EXPECT_EQ(quits, 1);
}

TEST_F(WindowTrayHostStateTest, LeftClickShowsTheHiddenWindowAndRightClickPopsTheMenuUp)
{
    const auto host = makeHost();
    window.hide();
    // The signals are emitted by hand, as the recording tray has no icon to click.
    emit tray.leftButtonPressed();
    EXPECT_TRUE(window.isVisible());
    emit tray.rightButtonPressed();
    EXPECT_EQ(tray.popUps, 1);
}

}  // namespace
}  // namespace kaliro::frame::testing
