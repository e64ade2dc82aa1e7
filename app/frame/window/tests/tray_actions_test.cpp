// The tray's entries reach the development core through the real proxy state.
#include "app/core_control/controller/tests/controller_fixture.h"
#include "app/frame/tray/window_tray_host_state.h"
#include "app/frame/window/tests/recording_tray.h"

#include <QIcon>
#include <QWidget>

namespace kaliro::frame::testing {
namespace {

using core_control::ZuelStatus;

class TrayActionsTest : public core_control::testing::CoreControllerTest {
protected:
    // Waits until the toggle entry shows this label and enabled state. The entry is looked up anew
    // on each try, because setMenu() replaces the stored items.
    bool waitForEntry(const QString& label, bool enabled)
    {
        return testenv::waitUntil([&] {
            const TrayMenuItem* item = tray.item(QStringLiteral("toggle_connection"));
            return item && item->label == label && item->disabled != enabled;
        });
    }

    QWidget window;
    WindowFrame frame{&window};
    RecordingTray tray;
};

TEST_F(TrayActionsTest, ConnectAndDisconnectFromTheTrayReachTheCore)
{
    core_control::ProxyStateController& state = makeProxyState();
    ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
    // The host's events go straight into the real proxy state; the quit callback does nothing, and
    // the last argument says that a tray is available.
    WindowTrayHostState host({frame, tray, prefs, controller->statusStream(),
                              [&](const core_control::ProxyStateEvent& event) { state.add(event); }, [] {}, true});
    ASSERT_TRUE(waitForEntry(QStringLiteral("Connect"), true));

    // The click emits the entry's id, the host runs the matching action, and its event makes the
    // proxy state connect the core. Status and menu are awaited separately, since one may change
    // before the other.
    tray.click(QStringLiteral("toggle_connection"));
    ASSERT_TRUE(waitForStatus(ZuelStatus::connected));
    ASSERT_TRUE(waitForEntry(QStringLiteral("Disconnect"), true));
    EXPECT_EQ(tray.icon, QStringLiteral("assets/icons/windows_icon.ico"));
    // The stored preference follows the user's choice: true after connecting, false after
    // disconnecting below.
    EXPECT_TRUE(prefs.connect());

    tray.click(QStringLiteral("toggle_connection"));
    ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
    ASSERT_TRUE(waitForEntry(QStringLiteral("Connect"), true));
    EXPECT_EQ(tray.icon, QStringLiteral("assets/icons/windows_icon_outline.ico"));
    EXPECT_FALSE(prefs.connect());
    EXPECT_TRUE(notifier.bars().empty());
}

TEST(TrayIcons, BothAssetsLoad)
{
    // The tray code names its icons without the ":/" prefix of Qt resources, so it is added here.
    // A null pixmap means that the file is not in the resources or cannot be decoded.
    for (const char* file : {"assets/icons/windows_icon.ico", "assets/icons/windows_icon_outline.ico"})
        EXPECT_FALSE(QIcon(QStringLiteral(":/") + QString::fromLatin1(file)).pixmap(32, 32).isNull()) << file;
}

}  // namespace
}  // namespace kaliro::frame::testing
