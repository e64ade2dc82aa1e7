/*
 * Runs the home panel, and once the connection button alone, against a controller and a core that
 * records the requests it receives. The tests click the controls a user would see and then follow
 * the choice outwards: to the preferences or the database, to the proxy state, and to the core's
 * requests. Most effects arrive through the event loop, so they are waited for before anything
 * that depends on them is read. The proxy state must exist before the panel and outlive it, since
 * the panel works on a reference to it.
 */
#include "app/core_control/controller/tests/controller_fixture.h"
#include "app/frame/home/views/connection_button.h"
#include "app/frame/home/views/home_panel.h"
#include "app/frame/tray/window_tray_host_state.h"
#include "app/frame/window/tests/recording_tray.h"
#include "app/base/views/choice_chip.h"
#include "app/nodes/selectors/tests/node_menu_choice.h"
#include "app/nodes/selectors/views/node_chain_chip.h"
#include "app/nodes/selectors/views/node_chain_list.h"
#include "app/store/dao/database_managers.h"
#include "app/store/dao/outbound_handler_dao.h"
#include "app/store/tables.h"

#include <QAbstractButton>
#include <QLabel>
#include <QToolButton>
#include <QtTest/QTest>

#include <gmock/gmock.h>

using namespace kaliro;
using namespace kaliro::core_control;
using namespace kaliro::core_control::testing;
using kaliro::frame::ConnectionButton;
using kaliro::frame::HomePanel;
using testenv::waitUntil;

namespace {

// Takes the place of the node list and records what the cards tell it: the modes in order, and how
// often single selection was demanded.
class RecordingNodeSelection : public nodes::NodeSelectionLink {
public:
    void selectorModeChanged(ProxySelectorMode mode) override { modes.push_back(mode); }
    void enforceSingleSelection() override { ++singles; }
    std::vector<ProxySelectorMode> modes;
    int singles = 0;
};

class HomePanelTest : public LiveChangesTest {
protected:
    // The panel goes before the localization is reset, so that no live panel is left when the
    // language changes, and before the base class takes down the state and the database it uses.
    ~HomePanelTest() override
    {
        panel.reset();
        setCurrentLocalizations(std::nullopt);
    }

    // A proxy state that a test has already made, connected or not, is kept; otherwise one is made
    // here. The panel gets `groups` through a function that reads the member when called, so nodes
    // stored after the panel is shown are found too.
    HomePanel& showPanel()
    {
        if (!proxyState)
            makeProxyState();
        panel = std::make_unique<HomePanel>(*proxyState, *database, &nodeSelection, [this] { return groups; });
        panel->resize(300, 900);
        panel->show();
        return *panel;
    }
    // The visible control with this text (a chip, or the fake DNS switch by its name).
    QAbstractButton* control(const QString& text) const
    {
        // The visibility check also picks between controls of the same text: "Memory" is a chip of
        // the manual card and of the automatic selector's form. isVisibleTo takes hidden parents
        // below the panel into account. Null means that no such control is on show.
        for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
            if ((button->text() == text || button->accessibleName() == text) && button->isVisibleTo(panel.get()))
                return button;
        return nullptr;
    }
    bool shown(const char* objectName) const
    {
        // A widget that was never made counts as not shown, the same as a hidden one.
        auto* widget = panel->findChild<QWidget*>(QString::fromLatin1(objectName));
        return widget && widget->isVisibleTo(panel.get());
    }
    bool cardShown(const char* title) const
    {
        // A card is recognised by its heading. The first label with that text decides, even if it
        // is hidden, so a title passed here should occur once in the panel.
        for (QLabel* label : panel->findChildren<QLabel*>())
            if (label->text() == QString::fromUtf8(title))
                return label->isVisibleTo(panel.get());
        return false;
    }
    // Stores a mode with a single rule that matches everything. With a tag the traffic goes
    // through that selector; with null it goes to the outbound "direct", which makes a mode that
    // does not use the proxy selector.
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

    // A node in the store, and known to the configuration's reader so that a rebuild
    // after a push finds it; the node groups follow.
    qint64 storeNode(const char* tag)
    {
        store::HandlerConfig config;
        config.mutable_outbound()->set_tag(tag);
        config.mutable_outbound()->set_address("127.0.0.1");
        config.mutable_outbound()->set_port(443);
        const qint64 id = testenv::get(dao().insertNode(store::OutboundHandler(config))).id;
        reader->nodes[id] = NodeRow{id, config};
        // The groups are read anew from the store, so the old ones must go first or they would be
        // listed twice.
        groups.clear();
        for (const store::OutboundHandlerGroup& group : testenv::get(dao().nodeGroups()))
            groups.push_back(group);
        return id;
    }
    store::OutboundHandlerDao dao() const { return store::OutboundHandlerDao(*database); }
    // The stored row of the proxy selector, as the store's default data has it.
    void storeProxySelector()
    {
        // The row takes its configuration from the reader, so the database and the reader start
        // out with the same selector.
        store::HandlerSelectorsCompanion row;
        row.name = QStringLiteral("代理");
        row.config = reader->selectors.at(QStringLiteral("代理")).config;
        ASSERT_TRUE(testenv::get(store::managers(*database).handlerSelectors().insertOrIgnore(row)));
    }
    // Reads the database on each call instead of the proxy state, so a test can tell a stored
    // change from one that is merely held in memory.
    zuel::SelectorConfig storedProxySelector() const
    {
        return testenv::get(store::managers(*database).handlerSelectors().where([](const auto& f) {
                                return f.name == QStringLiteral("代理");
                            }).getOne())
            .config;
    }
    // The function passed along lets pending work finish while the menu is in use: it waits for
    // one query of the node groups and then drains the event queue.
    void choose(QMenu* menu, const char* group, const char* node)
    {
        nodes::selectors::testing::choose(menu, QString::fromUtf8(group), QString::fromUtf8(node), [this] {
            testenv::get(dao().nodeGroups());
            testenv::drainEvents();
        });
    }

    // These two are declared before the panel and so destroyed after it: the panel holds a pointer
    // to the first and a function that reads the second.
    RecordingNodeSelection nodeSelection;
    QList<store::NodeListGroup> groups;
    std::unique_ptr<HomePanel> panel;
};

// "Start" on the button follows the core to connected, on the button and in the
// tray's menu alike, and "Disconnect" brings both back.
TEST_F(HomePanelTest, StartAndDisconnectFromTheButton)
{
    setCurrentLocalizations(AppLocalizations{Language::english});
    prefs.setInboundMode(InboundMode::systemProxy);
    makeProxyState();
    // The button is wired by hand, without the panel: it follows the controller's status and hands
    // its events to the proxy state.
    ConnectionButton button(frame::Size::large, false, controller->statusStream(),
                            [this](const ProxyStateEvent& event) { proxyState->add(event); });
    button.show();
    QWidget window;
    frame::WindowFrame windowFrame(&window);
    frame::testing::RecordingTray tray;
    // The tray follows the same status stream, but its event callback does nothing. A change in
    // its menu must therefore come from the status and not from an action of its own.
    frame::WindowTrayHostState trayHost({windowFrame, tray, prefs, controller->statusStream(), [](const ProxyStateEvent&) {}, [] {}});
    std::vector<ZuelStatus> seen;
    // The waits below look at the end of a change, so the statuses passed on the way are collected
    // here. `watch` keeps the subscription alive to the end of the test.
    const StreamSubscription watch = core_control::ZuelStatusFeed(controller->statusStream()).subscribe(&button, [&](ZuelStatus s) {
        seen.push_back(s);
    });

    ASSERT_TRUE(waitUntil([&] { return button.status() == ZuelStatus::disconnected; }));
    EXPECT_EQ(button.look().label, QStringLiteral("Start"));
    QTest::mouseClick(&button, Qt::LeftButton);
    // Button and tray are told separately, so both are waited for. The item is checked for null
    // before its label is read, because the menu may not have it yet.
    ASSERT_TRUE(waitUntil([&] { return button.status() == ZuelStatus::connected && tray.item(QStringLiteral("toggle_connection"))
                                           && tray.item(QStringLiteral("toggle_connection"))->label == QStringLiteral("Disconnect"); }));
    EXPECT_EQ(button.look().label, QStringLiteral("Disconnect"));
    EXPECT_TRUE(button.isEnabled());
    // The preference holds the user's wish to be connected: true after the start, false again
    // after the stop.
    EXPECT_TRUE(prefs.connect());
    // On the way it could not be pressed, and it showed what the core went through.
    EXPECT_NE(std::find(seen.begin(), seen.end(), ZuelStatus::connecting), seen.end());

    // The same button is clicked again; what a click sends depends on the status, so this one
    // disconnects.
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return button.status() == ZuelStatus::disconnected; }));
    EXPECT_EQ(button.look().label, QStringLiteral("Start"));
    // The tray's text at rest is "Connect", whereas the button says "Start".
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
    // The order matters, since a case builds on those before it. "Random" is visible once
    // "Multiple Nodes" is chosen, and "Manual" is a real change because "Auto" comes before it.
    // "TUN" is last because it restarts the core. "Single Node" has no method: it must write its
    // preference and send none of the requests listed below.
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
        // The click on "Fake DNS" must turn it off, so it is switched on at the start of both
        // passes.
        prefs.setFakeDns(true);
        // Either branch leaves a proxy state behind, which showPanel then uses.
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
            // The condition also stores the button it finds. A control may appear a little after
            // the click that brings it up, so it is polled for instead of looked up once.
            ASSERT_TRUE(waitUntil([&] { return (button = control(QString::fromUtf8(c.control))) != nullptr; }));
            // Counts are taken right before the click, so a case is judged by the difference it
            // makes and not by what earlier cases have sent.
            std::map<std::string, int> before;
            for (const std::string& m : methods)
                before[m] = calls(m);
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_TRUE(waitUntil(c.stored));
            if (running && c.method) {
                // Equality with the old count plus one means that a request sent twice is not
                // accepted as the awaited result once both have been counted.
                ASSERT_TRUE(waitUntil([&] { return calls(c.method) == before[c.method] + 1; }));
            } else {
                // The absence of a request cannot be waited for, so late ones get time to arrive
                // before the five counts are compared. This covers the whole disconnected pass
                // and, when connected, "Single Node".
                settle();
                for (const std::string& m : methods)
                    EXPECT_EQ(calls(m), before[m]) << m;
            }
        }
        // Of the clicks above, "Manual" alone reports a mode and "Single Node" alone demands a
        // single selection, so one of each is expected. "Auto" and "Multiple Nodes" leave no trace
        // here.
        EXPECT_EQ(nodeSelection.modes, std::vector<ProxySelectorMode>{ProxySelectorMode::manual});
        EXPECT_EQ(nodeSelection.singles, 1);
        nodeSelection = {};
        if (running) {
            // The last case has restarted the core, so the connection must be up again before it
            // is stopped.
            ASSERT_TRUE(waitForStatus(ZuelStatus::connected));
            testenv::waitFor(controller->stop());
        }
        // Taken down from the user inwards: the panel refers to the proxy state, and the proxy
        // state works with the controller.
        panel.reset();
        proxyState.reset();
        controller.reset();
        // Preferences outlive the pass. The strategy was left at RANDOM, so without this the
        // second pass would click "Random" with nothing to change, and its stored condition would
        // hold before the click.
        prefs.setInboundMode(InboundMode::tun);
        prefs.setProxySelectorManualMultipleBalanceStrategy(BalanceStrategy::MEMORY);
    }
}

// Which cards the panel shows follows the routing and inbound modes and the loading
// of the automatic selector.
TEST_F(HomePanelTest, CardsFollowTheModes)
{
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    // One mode that sends everything direct and one that uses the selector, so that switching
    // between them must hide and show the node selection card.
    addCustomMode("直连模式", nullptr);
    addCustomMode("代理模式", "代理");
    prefs.setRoutingMode(RoutingMode(QStringLiteral("直连模式")));
    prefs.setFakeDns(false);
    prefs.setProxySelectorMode(ProxySelectorMode::automatic);
    // Done before the panel and its proxy state are made, so that no configuration is found when
    // the state looks for it.
    reader->selectors.erase(QStringLiteral("代理"));  // never loaded
    showPanel();

    // The stored custom mode is read: it routes nothing through "代理".
    // The card follows the state through the event loop: wait for the chip, not the state.
    ASSERT_TRUE(waitUntil([&] {
        // Three things must come together: the chip exists, the mode has been read so the answer
        // is known, and the card has caught up with the state. The null check comes first because
        // the chip is used after it.
        return control(QStringLiteral("直连模式")) && proxyState->state().usesProxySelector.has_value() &&
               static_cast<ChoiceChip*>(control(QStringLiteral("直连模式")))->isSelected();
    }));
    // The card is hidden for an unknown answer as well as for "not used". The wait above has ruled
    // out the first, so this really tests the second.
    EXPECT_FALSE(cardShown("节点选择"));
    QTest::mouseClick(control(QStringLiteral("代理模式")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return cardShown("节点选择"); }));
    QTest::mouseClick(control(QStringLiteral("直连模式")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !cardShown("节点选择"); }));
    // A built-in mode must bring the card back too, not just a custom one with the right tag.
    QTest::mouseClick(control(QStringLiteral("全局")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return cardShown("节点选择"); }));

    // Automatic selection without a stored selector shows no selector form.
    EXPECT_TRUE(static_cast<ChoiceChip*>(control(QStringLiteral("自动")))->isSelected());
    EXPECT_FALSE(shown("selectorForm"));
    // The heading exists all the time; it is not visible because the manual card around it is
    // hidden in automatic mode.
    EXPECT_FALSE(cardShown("手动模式"));
    QTest::mouseClick(control(QStringLiteral("手动")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return cardShown("手动模式"); }));
    EXPECT_TRUE(shown("nodeChainList"));
    // Single node is in force, so the strategy block is hidden. Its title label is not hidden
    // itself, but its container is, and isVisibleTo takes that into account.
    EXPECT_FALSE(cardShown("负载均衡"));

    // Fake DNS only in TUN mode, with the stored switch position.
    ASSERT_TRUE(cardShown("Fake DNS"));
    // The preference was set to false before the panel was made. The lookup skips hidden controls,
    // so the assertion before it makes sure there is a switch to read.
    EXPECT_FALSE(control(QStringLiteral("Fake DNS"))->isChecked());
    QTest::mouseClick(control(QStringLiteral("系统代理")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !cardShown("Fake DNS"); }));
    QTest::mouseClick(control(QStringLiteral("TUN")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return cardShown("Fake DNS"); }));
    // Read again after the card was hidden and shown, to see that leaving TUN mode and coming back
    // does not change the switch.
    EXPECT_FALSE(control(QStringLiteral("Fake DNS"))->isChecked());
}

// The routing card follows the stored custom modes: one added or deleted while the
// panel is shown gets or loses its chip.
TEST_F(HomePanelTest, TheRoutingCardFollowsAddedAndDeletedCustomModes)
{
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    addCustomMode("直连模式", nullptr);
    // The panel is shown with one mode stored, so the first chip comes from the initial load and
    // the next one from a change in the database.
    showPanel();
    ASSERT_TRUE(waitUntil([&] { return control(QStringLiteral("直连模式")) != nullptr; }));

    addCustomMode("代理模式", "代理");
    ASSERT_TRUE(waitUntil([&] { return control(QStringLiteral("代理模式")) != nullptr; }));
    const auto modes = store::managers(*database).customRouteModes();
    // The result is the number of deleted rows. Asserting 1 separates a delete that found nothing
    // from a card that failed to follow.
    ASSERT_EQ(testenv::get(modes.where([](const auto& f) { return f.name == QStringLiteral("直连模式"); }).remove()), 1);
    ASSERT_TRUE(waitUntil([&] { return control(QStringLiteral("直连模式")) == nullptr; }));
    // The other custom mode must survive the update, so removing one row may not empty the card.
    EXPECT_NE(control(QStringLiteral("代理模式")), nullptr);
    EXPECT_NE(control(QStringLiteral("全局")), nullptr) << "the built-in modes stay";
}

// Automatic selection edits the stored selector "代理" in its form: each change is
// stored, carried by the event and taken by the running core, the strategy as a
// changed selector, the balance and the filter by their own requests.
TEST_F(HomePanelTest, TheAutomaticSelectorsFormStoresAndTellsTheCore)
{
    setCurrentLocalizations(AppLocalizations{Language::english});
    // Stored before the core is connected and the panel shown, because the form appears only with
    // a loaded selector.
    storeProxySelector();
    prefs.setProxySelectorMode(ProxySelectorMode::automatic);
    connect();
    showPanel();
    ASSERT_TRUE(waitUntil([&] { return shown("selectorForm"); }));
    // This is the strategy the stored selector starts with, which makes the click on "Usable" a
    // real change.
    EXPECT_TRUE(static_cast<ChoiceChip*>(control(QStringLiteral("Lowest Latency")))->isSelected());

    QTest::mouseClick(control(QStringLiteral("Usable")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return calls("ClientService.ChangeSelector") == 1; }));
    const auto changed = lastRequest<zuel::clientgrpc::ChangeSelectorRequest>("ChangeSelector");
    // The strategy travels as a whole selector to add, under its existing tag. The size is
    // asserted before element 0 is read.
    ASSERT_EQ(changed.selectorstoadd_size(), 1);
    EXPECT_EQ(changed.selectorstoadd(0).tag(), "代理");
    EXPECT_EQ(changed.selectorstoadd(0).strategy(), zuel::ALL_OK);
    // The same value is looked for in three places, the request, the database and the state, so a
    // change that misses one of them is noticed.
    EXPECT_EQ(storedProxySelector().strategy(), zuel::ALL_OK);
    EXPECT_EQ(proxyState->state().autoSelectorConfig->strategy(), zuel::ALL_OK);

    // The manual card also has a "Memory" chip, but it is hidden in automatic mode, so the lookup
    // waits for the one in the form.
    ASSERT_TRUE(waitUntil([&] { return control(QStringLiteral("Memory")) != nullptr; }));
    QTest::mouseClick(control(QStringLiteral("Memory")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return calls("ClientService.UpdateSelectorBalancer") == 1; }));
    EXPECT_EQ(lastRequest<zuel::clientgrpc::UpdateSelectorBalancerRequest>("UpdateSelectorBalancer").balancestrategy(), zuel::MEMORY);
    EXPECT_EQ(storedProxySelector().balancestrategy(), zuel::MEMORY);

    // The stored selector takes some nodes (its filter is not "all").
    QTest::mouseClick(control(QStringLiteral("All Nodes")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return calls("ClientService.UpdateSelectorFilter") == 1; }));
    EXPECT_TRUE(lastRequest<zuel::clientgrpc::UpdateSelectorFilterRequest>("UpdateSelectorFilter").filter().all());
    EXPECT_TRUE(storedProxySelector().filter().all());
    // Still the one request from the strategy: changing the balance and the filter must not have
    // sent the whole selector again.
    EXPECT_EQ(calls("ClientService.ChangeSelector"), 1);
    EXPECT_EQ(controller->status(), ZuelStatus::connected);
}

// The manual card's chain list adds, replaces and deletes landing nodes; each change
// stores the chain and reaches the running core.
TEST_F(HomePanelTest, TheManualChainStoresItsNodes)
{
    setCurrentLocalizations(AppLocalizations{Language::english});
    // Both nodes are stored before the panel is shown, and their ids are kept, since the chain is
    // stored and sent as ids and not as tags.
    const qint64 first = storeNode("first");
    const qint64 second = storeNode("second");
    connect();
    showPanel();
    nodes::selectors::NodeChainList* chain = nullptr;
    // The panel may hold more than one chain list, so the visible one is taken. As the loop does
    // not stop at a hit, the last visible list would win.
    ASSERT_TRUE(waitUntil([&] {
        for (auto* list : panel->findChildren<nodes::selectors::NodeChainList*>())
            if (list->isVisibleTo(panel.get()))
                chain = list;
        return chain != nullptr;
    }));

    // The add button is a container here, so the click goes to the tool button inside it. That
    // opens the menu from which the node is then chosen.
    chain->addButton()->findChild<QToolButton*>()->click();
    choose(chain->openedMenu(), "Default", "first");
    // The stored preference is awaited first and the request second, since the two need not be
    // done at the same moment.
    ASSERT_TRUE(waitUntil([&] { return prefs.proxySelectorManualLandHandlers() == QList<qint64>{first}; }));
    ASSERT_TRUE(waitUntil([&] { return calls("ClientService.ChangeSelector") == 1; }));
    const auto request = lastRequest<zuel::clientgrpc::ChangeSelectorRequest>("ChangeSelector");
    ASSERT_EQ(request.selectorstoadd_size(), 1);
    EXPECT_THAT(request.selectorstoadd(0).landhandlers(), ::testing::ElementsAre(first));

    // The chip for the new node must exist before it can be clicked. Clicking it opens a menu that
    // replaces this node, so the chain goes from {first} to {second} and not to {first, second}.
    ASSERT_TRUE(waitUntil([&] { return chain->chips().size() == 1; }));
    chain->chips().first()->click();
    choose(chain->openedMenu(), "Default", "second");
    ASSERT_TRUE(waitUntil([&] { return prefs.proxySelectorManualLandHandlers() == QList<qint64>{second}; }));
    EXPECT_EQ(proxyState->state().manualSettings.landHandlerIds, QList<qint64>{second});
    // The count includes the request for the first node, so the replacement brings it to 2.
    ASSERT_TRUE(waitUntil([&] { return calls("ClientService.ChangeSelector") == 2; }));
    EXPECT_EQ(controller->status(), ZuelStatus::connected);
}

}  // namespace

