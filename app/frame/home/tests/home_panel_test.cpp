#include "app/core_control/controller/tests/controller_fixture.h"
#include "app/frame/home/connection_button.h"
#include "app/frame/home/home_panel.h"
#include "app/frame/tray/window_tray_host_state.h"
#include "app/frame/window/tests/recording_tray.h"
#include "app/base/views/choice_chip.h"
#include "app/store/tables.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest/QTest>

using namespace kaliro;
using namespace kaliro::core_control;
using namespace kaliro::core_control::testing;
using kaliro::frame::ConnectionButton;
using kaliro::frame::HomePanel;
using testenv::waitUntil;

namespace {

class RecordingNodeSelection : public nodes::NodeSelectionLink {
public:
    void selectorModeChanged(ProxySelectorMode mode) override { modes.push_back(mode); }
    void enforceSingleSelection() override { ++singles; }
    std::vector<ProxySelectorMode> modes;
    int singles = 0;
};

class HomePanelTest : public LiveChangesTest {
protected:
    ~HomePanelTest() override
    {
        panel.reset();
        setCurrentLocalizations(std::nullopt);
    }

    HomePanel& showPanel()
    {
        if (!proxyState)
            makeProxyState();
        panel = std::make_unique<HomePanel>(*proxyState, *database, &nodeSelection);
        panel->resize(300, 900);
        panel->show();
        return *panel;
    }
    // The visible control with this text (a chip, or the fake DNS switch by its name).
    QAbstractButton* control(const QString& text) const
    {
        for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
            if ((button->text() == text || button->accessibleName() == text) && button->isVisibleTo(panel.get()))
                return button;
        return nullptr;
    }
    bool shown(const char* objectName) const
    {
        auto* widget = panel->findChild<QWidget*>(QString::fromLatin1(objectName));
        return widget && widget->isVisibleTo(panel.get());
    }
    bool cardShown(const char* title) const
    {
        for (QLabel* label : panel->findChildren<QLabel*>())
            if (label->text() == QString::fromUtf8(title))
                return label->isVisibleTo(panel.get());
        return false;
    }
    void addCustomMode(const char* name, const char* selectorTag)
    {
        store::CustomRouteModesCompanion mode;
        mode.name = QString::fromUtf8(name);
        zuel::RouterConfig router;
        auto* rule = router.add_rules();
        rule->set_rulename("all");
        rule->set_matchall(true);
        if (selectorTag)
            rule->set_selectortag(selectorTag);
        else
            rule->set_outboundtag("direct");
        mode.routerConfig = router;
        ASSERT_GT(testenv::get(database->insert(mode)), 0);
    }

    RecordingNodeSelection nodeSelection;
    std::unique_ptr<HomePanel> panel;
};

// "Start" on the button follows the core to connected, on the button and in the
// tray's menu alike, and "Disconnect" brings both back.
TEST_F(HomePanelTest, StartAndDisconnectFromTheButton)
{
    setCurrentLocalizations(AppLocalizations{Language::english});
    prefs.setInboundMode(InboundMode::systemProxy);
    makeProxyState();
    ConnectionButton button(frame::Size::large, false, controller->statusStream(),
                            [this](const ProxyStateEvent& event) { proxyState->add(event); });
    button.show();
    QWidget window;
    frame::WindowFrame windowFrame(&window);
    frame::testing::RecordingTray tray;
    frame::WindowTrayHostState trayHost({windowFrame, tray, prefs, controller->statusStream(), [](const ProxyStateEvent&) {}, [] {}});
    std::vector<ZuelStatus> seen;
    const StreamSubscription watch = core_control::ZuelStatusFeed(controller->statusStream()).subscribe(&button, [&](ZuelStatus s) {
        seen.push_back(s);
    });

    ASSERT_TRUE(waitUntil([&] { return button.status() == ZuelStatus::disconnected; }));
    EXPECT_EQ(button.look().label, QStringLiteral("Start"));
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return button.status() == ZuelStatus::connected && tray.item(QStringLiteral("toggle_connection"))
                                           && tray.item(QStringLiteral("toggle_connection"))->label == QStringLiteral("Disconnect"); }));
    EXPECT_EQ(button.look().label, QStringLiteral("Disconnect"));
    EXPECT_TRUE(button.isEnabled());
    EXPECT_TRUE(prefs.connect());
    // On the way it could not be pressed, and it showed what the core went through.
    EXPECT_NE(std::find(seen.begin(), seen.end(), ZuelStatus::connecting), seen.end());

    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return button.status() == ZuelStatus::disconnected; }));
    EXPECT_EQ(button.look().label, QStringLiteral("Start"));
    ASSERT_TRUE(waitUntil([&] { return tray.item(QStringLiteral("toggle_connection"))->label == QStringLiteral("Connect"); }));
    EXPECT_FALSE(prefs.connect());
    EXPECT_NE(std::find(seen.begin(), seen.end(), ZuelStatus::disconnecting), seen.end());
}

// Every control of the panel: the preference it writes and, with a connected core,
// the request the core receives; nothing reaches a core that is not running.
TEST_F(HomePanelTest, EveryControlWritesItsChoiceAndTellsARunningCore)
{
    struct Case {
        const char* control;
        std::function<bool()> stored;
        const char* method;  // the ClientService request, "Stop" for a restart, none for no request
    };
    const std::vector<Case> cases = {
        {"While List", [&] { return prefs.routingMode() == RoutingMode(DefaultRouteMode::white); }, "ClientService.ChangeRoutingMode"},
        {"Black List", [&] { return prefs.routingMode() == RoutingMode(DefaultRouteMode::black); }, "ClientService.ChangeRoutingMode"},
        {"Multiple Nodes", [&] { return prefs.proxySelectorManualMode() == ProxySelectorManualNodeSelectionMode::multiple; },
         "ClientService.UpdateSelectorBalancer"},
        {"Random", [&] { return prefs.proxySelectorManualMultipleBalanceStrategy() == BalanceStrategy::RANDOM; },
         "ClientService.UpdateSelectorBalancer"},
        {"Single Node", [&] { return prefs.proxySelectorManualMode() == ProxySelectorManualNodeSelectionMode::single; }, nullptr},
        {"Auto", [&] { return prefs.proxySelectorMode() == ProxySelectorMode::automatic; }, "ClientService.ChangeSelector"},
        {"Manual", [&] { return prefs.proxySelectorMode() == ProxySelectorMode::manual; }, "ClientService.ChangeSelector"},
        {"Fake DNS", [&] { return !prefs.fakeDns(); }, "ClientService.SwitchFakeDns"},
        // Re-choosing the selected inbound mode restarts the core.
        {"TUN", [&] { return prefs.inboundMode() == InboundMode::tun; }, "Stop"},
    };
    const std::vector<std::string> methods = {"ClientService.ChangeRoutingMode", "ClientService.UpdateSelectorBalancer",
                                              "ClientService.ChangeSelector", "ClientService.SwitchFakeDns", "Stop"};
    setCurrentLocalizations(AppLocalizations{Language::english});
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "connected" : "disconnected");
        prefs.setFakeDns(true);
        if (running)
            connect();
        else
            makeProxyState();
        showPanel();
        ASSERT_TRUE(waitForStatus(running ? ZuelStatus::connected : ZuelStatus::disconnected));
        devCore.reset();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.control);
            QAbstractButton* button = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (button = control(QString::fromUtf8(c.control))) != nullptr; }));
            std::map<std::string, int> before;
            for (const std::string& m : methods)
                before[m] = calls(m);
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_TRUE(waitUntil(c.stored));
            if (running && c.method) {
                ASSERT_TRUE(waitUntil([&] { return calls(c.method) == before[c.method] + 1; }));
            } else {
                settle();
                for (const std::string& m : methods)
                    EXPECT_EQ(calls(m), before[m]) << m;
            }
        }
        EXPECT_EQ(nodeSelection.modes, std::vector<ProxySelectorMode>{ProxySelectorMode::manual});
        EXPECT_EQ(nodeSelection.singles, 1);
        nodeSelection = {};
        if (running) {
            ASSERT_TRUE(waitForStatus(ZuelStatus::connected));
            testenv::waitFor(controller->stop());
        }
        panel.reset();
        proxyState.reset();
        controller.reset();
        prefs.setInboundMode(InboundMode::tun);
        prefs.setProxySelectorManualMultipleBalanceStrategy(BalanceStrategy::MEMORY);
    }
}

// Which cards the panel shows follows the routing and inbound modes and the loading
// of the automatic selector.
TEST_F(HomePanelTest, CardsFollowTheModes)
{
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    addCustomMode("直连模式", nullptr);
    addCustomMode("代理模式", "代理");
    prefs.setRoutingMode(RoutingMode(QStringLiteral("直连模式")));
    prefs.setFakeDns(false);
    prefs.setProxySelectorMode(ProxySelectorMode::automatic);
    reader->selectors.erase(QStringLiteral("代理"));  // never loaded
    showPanel();

    // The stored custom mode is read: it routes nothing through "代理".
    ASSERT_TRUE(waitUntil([&] { return control(QStringLiteral("直连模式")) && proxyState->state().usesProxySelector.has_value(); }));
    EXPECT_TRUE(static_cast<ChoiceChip*>(control(QStringLiteral("直连模式")))->isSelected());
    EXPECT_FALSE(cardShown("节点选择"));
    QTest::mouseClick(control(QStringLiteral("代理模式")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return cardShown("节点选择"); }));
    QTest::mouseClick(control(QStringLiteral("直连模式")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !cardShown("节点选择"); }));
    QTest::mouseClick(control(QStringLiteral("全局")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return cardShown("节点选择"); }));

    // Automatic selection without a stored selector shows no selector form.
    EXPECT_TRUE(static_cast<ChoiceChip*>(control(QStringLiteral("自动")))->isSelected());
    EXPECT_FALSE(shown("selectorFormPlaceholder"));
    EXPECT_FALSE(cardShown("手动模式"));
    QTest::mouseClick(control(QStringLiteral("手动")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return cardShown("手动模式"); }));
    EXPECT_TRUE(shown("nodeChainListPlaceholder"));
    EXPECT_FALSE(cardShown("负载均衡"));

    // Fake DNS only in TUN mode, with the stored switch position.
    ASSERT_TRUE(cardShown("Fake DNS"));
    EXPECT_FALSE(control(QStringLiteral("Fake DNS"))->isChecked());
    QTest::mouseClick(control(QStringLiteral("系统代理")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !cardShown("Fake DNS"); }));
    QTest::mouseClick(control(QStringLiteral("TUN")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return cardShown("Fake DNS"); }));
    EXPECT_FALSE(control(QStringLiteral("Fake DNS"))->isChecked());
}

// A stored automatic selector is read at start: then its form's place is shown.
TEST_F(HomePanelTest, LoadedAutomaticSelectorShowsItsForm)
{
    prefs.setProxySelectorMode(ProxySelectorMode::automatic);
    showPanel();
    ASSERT_TRUE(waitUntil([&] { return proxyState->state().autoSelectorConfig.has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return shown("selectorFormPlaceholder"); }));
}

}  // namespace

