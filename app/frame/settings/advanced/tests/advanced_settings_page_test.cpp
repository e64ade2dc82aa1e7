/*
 * Drives the Advanced page's controls by clicks, menu choices and pastes, and checks what reached
 * the preferences, the development core and the message bar. The fixture keeps the future of every
 * restart the page starts, so waitForCore has to come before core calls are counted or the last
 * configuration is read. Tables cover the single controls and the port texts; separate tests cover
 * overlapping changes, a failed restart and the clash between the two ports.
 */
#include "app/frame/settings/advanced/tests/advanced_settings_fixture.h"

#include "app/base/views/choice_chip.h"
#include "app/base/views/toggle_switch.h"
#include "app/frame/settings/advanced/views/fallback_to_proxy_setting.h"
#include "app/frame/settings/advanced/views/hysteria_reject_quic_setting.h"
#include "app/frame/settings/advanced/views/sniff_setting.h"
#include "app/frame/settings/advanced/views/system_proxy_port_setting.h"
#include "app/frame/settings/advanced/views/tun_ip_setting.h"

#include <QLabel>

using namespace kaliro;
using namespace kaliro::frame;
using namespace kaliro::frame::testing;
using core_control::ZuelStatus;
using testenv::waitUntil;

namespace {

class AdvancedControlsTest : public AdvancedSettingsTest {
protected:
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Chips are found by their English label, which works because the fixture sets English. A
    // missing label is recorded as a failure.
    ChoiceChip* chip(const char* text) const
    {
        for (ChoiceChip* chip : page->findChildren<ChoiceChip*>())
            if (chip->text() == QLatin1String(text))
                return chip;
        ADD_FAILURE() << "no chip " << text;
        return nullptr;
    }
    // isVisibleTo asks whether the note would show with the page, so the answer does not depend on
    // the page's window being on screen.
    bool tunNoteShown() const { return page->findChild<QLabel*>(QStringLiteral("tunIpNote"))->isVisibleTo(page.get()); }
    bool portFieldsShown() { return find<SystemProxyPortSetting>().socksField()->isVisibleTo(page.get()); }
    // Decodes the message the core received with its latest Start, so a check sees what was really
    // sent and not what the preferences hold.
    zuel::ElvoConfig lastStarted()
    {
        zuel::ElvoConfig started;
        EXPECT_TRUE(started.ParseFromString(devCore.lastRequest("Start")));
        return started;
    }
};

}  // namespace

// Each control stores its preference at once; the ones only a new configuration can
// carry restart a connected core (started from the stored value) and leave a
// disconnected one alone; the ports wait for the next start.
TEST_F(AdvancedControlsTest, EachControlStoresItsPreferenceAndRestartsAConnectedCoreIfItMust)
{
    // The steps are functions because the page is rebuilt for each case: the widgets have to be
    // looked up when a step runs, not when the table is made.
    struct Case {
        const char* name;
        std::function<void()> before;  // the stored value the page starts from
        std::function<void()> act;
        std::function<bool()> stored;
        // Whether a connected core has to restart; a disconnected one is expected to get no calls
        // in either case.
        bool restarts;
        // An optional check of the configuration sent with Start; left empty, only the number of
        // calls is checked.
        std::function<bool(const zuel::ElvoConfig&)> started = {};
    };
    // Each `before` sets a value that `act` changes, except in the two "again" rows. Those repeat
    // the current choice: for sniffing that still costs a restart, for the port chips it does not.
    const Case cases[] = {
        {"sniff: Enable", [&] { prefs.setSniffPreference(SniffPreference::whenNoDomain); },
         [&] { choose(find<SniffSetting>().menu(), QStringLiteral("Enable")); },
         [&] { return prefs.sniffPreference() == SniffPreference::always; }, true,
         [](const zuel::ElvoConfig& c) { return c.dispatcher().sniff().always(); }},
        {"sniff: the same value again", [&] { prefs.setSniffPreference(SniffPreference::always); },
         [&] { choose(find<SniffSetting>().menu(), QStringLiteral("Enable")); },
         [&] { return prefs.sniffPreference() == SniffPreference::always; }, true},
        {"sniff: Disable", [&] { prefs.setSniffPreference(SniffPreference::always); },
         [&] { choose(find<SniffSetting>().menu(), QStringLiteral("Disable")); },
         [&] { return prefs.sniffPreference() == SniffPreference::disable; }, true,
         [](const zuel::ElvoConfig& c) { return !c.dispatcher().sniff().always() && !c.dispatcher().sniff().onlywhennodomain(); }},
        {"fallback to proxy on", [&] { prefs.setFallbackToProxy(false); },
         [&] { click(find<FallbackToProxySetting>().toggle()); },
         [&] { return prefs.fallbackToProxy() && find<FallbackToProxySetting>().toggle()->isChecked(); }, true,
         [](const zuel::ElvoConfig& c) { return c.dispatcher().fallbacktoproxy(); }},
        {"TUN: IPv4 only hides the note", [&] { prefs.setTun46Setting(Tun46Setting::DYNAMIC); },
         [&] { choose(find<TunIpSetting>().menu(), QStringLiteral("IPv4 Only")); },
         [&] { return prefs.tun46Setting() == Tun46Setting::FOUR_ONLY && !tunNoteShown(); }, true},
        {"TUN: the default NIC shows the note", [&] { prefs.setTun46Setting(Tun46Setting::BOTH); },
         [&] { choose(find<TunIpSetting>().menu(), QStringLiteral("Depends on Default Physical NIC")); },
         [&] { return prefs.tun46Setting() == Tun46Setting::DYNAMIC && tunNoteShown(); }, true},
        {"Hysteria reject QUIC off", [&] { prefs.setRejectQuicHysteria(true); },
         [&] { click(find<HysteriaRejectQuicSetting>().toggle()); },
         [&] { return !prefs.rejectQuicHysteria() && !find<HysteriaRejectQuicSetting>().toggle()->isChecked(); }, true,
         [](const zuel::ElvoConfig& c) { return !c.hysteria2rejectquic(); }},
        {"random ports hide the fields", [&] { prefs.setDynamicSystemProxyPorts(false); },
         [&] { click(chip("Random Ports")); },
         [&] { return prefs.dynamicSystemProxyPorts() && chip("Random Ports")->isSelected() && !portFieldsShown(); }, false},
        {"static ports show the fields", [&] { prefs.setDynamicSystemProxyPorts(true); },
         [&] { click(chip("Static Ports")); },
         [&] { return !prefs.dynamicSystemProxyPorts() && chip("Static Ports")->isSelected() && portFieldsShown(); }, false},
        {"the selected chip again", [&] { prefs.setDynamicSystemProxyPorts(false); },
         [&] { click(chip("Static Ports")); }, [&] { return !prefs.dynamicSystemProxyPorts(); }, false},
        {"SOCKS port", [&] { prefs.setSocksPort(10800); },
         [&] { paste(find<SystemProxyPortSetting>().socksField(), QStringLiteral("20800")); },
         [&] { return prefs.socksPort() == 20800; }, false},
    };
    // The connected pass comes first, so the second pass has a running core to stop and then
    // repeats the table without one.
    for (const bool connected : {true, false}) {
        if (connected)
            connect();
        else
            ASSERT_EQ(testenv::failureOf(controller->stop()), QString());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (connected ? ", connected" : ", disconnected"));
            // The stored value has to be set before the page is built, because the controls start
            // from it.
            c.before();
            showPage();
            // Clears the calls of connecting and of earlier cases, so the counts below belong to
            // this act alone.
            devCore.reset();
            c.act();
            // Checked before waiting: the preference has to be stored by the act itself, not when
            // the restart ends.
            EXPECT_TRUE(c.stored());
            ASSERT_TRUE(waitForCore());
            // "fallback to proxy on" expects one Stop and one Start while connected and none while
            // disconnected; "SOCKS port" expects none in both passes.
            const int restarts = connected && c.restarts ? 1 : 0;
            EXPECT_EQ(calls("Stop"), restarts);
            EXPECT_EQ(calls("Start"), restarts);
            // A restart has to end connected again, and a change made while disconnected must not
            // start the core.
            EXPECT_TRUE(waitForStatus(connected ? ZuelStatus::connected : ZuelStatus::disconnected));
            if (restarts && c.started) {
                EXPECT_TRUE(c.started(lastStarted()));
            }
        }
    }
    // Successful restarts are silent: no case in either pass may leave a message.
    EXPECT_TRUE(notifier.barTexts().empty());
}

// A second change while the first one's restart runs is not lost: it gets exactly
// one more restart, started from both changes.
TEST_F(AdvancedControlsTest, QuickChangesReachTheCoreTogether)
{
    // Starts from off, so that the click below turns it on.
    prefs.setFallbackToProxy(false);
    connect();
    showPage();
    choose(find<SniffSetting>().menu(), QStringLiteral("Disable"));
    // Clicked without waiting, so the restart begun by the menu choice is still under way.
    click(find<FallbackToProxySetting>().toggle());
    ASSERT_TRUE(waitForCore());
    // Connecting makes no page restart, yet its Start would count too if the calls were kept; the
    // two expected here are the first change's and the one that follows it.
    EXPECT_EQ(calls("Start"), 2);
    // The last Start is the one that has to carry both changes: both sniff flags off and the
    // fallback on.
    const zuel::ElvoConfig started = lastStarted();
    EXPECT_FALSE(started.dispatcher().sniff().always() || started.dispatcher().sniff().onlywhennodomain());
    EXPECT_TRUE(started.dispatcher().fallbacktoproxy());
    EXPECT_TRUE(waitForStatus(ZuelStatus::connected));
}

// A restart whose start fails tells the user, as a failed connect does.
TEST_F(AdvancedControlsTest, AFailedRestartIsShown)
{
    connect();
    showPage();
    // Set after connecting, so that the failure hits the restart and not the first start.
    devCore.fail("Start", "port in use", 1);
    click(find<HysteriaRejectQuicSetting>().toggle());
    // A future that ended in failure also counts as finished, so this wait ends here too.
    ASSERT_TRUE(waitForCore());
    // The whole list is compared, so a second message for the same failure would fail the test.
    EXPECT_EQ(notifier.barTexts(), QStringList{QStringLiteral("Failed to start: port in use")});
    EXPECT_FALSE(prefs.rejectQuicHysteria()) << "the choice stays for the next start";
}

// A port field stores only a port a local inbound can listen on, read as the port
// check reads it; anything else keeps the stored port and says so under the field.
TEST_F(AdvancedControlsTest, PortFieldsStoreOnlyListenablePorts)
{
    struct Case {
        const char* text;
        std::optional<int> stored;  // none: the previous port stays
    };
    // The limits are tested from both sides: 1 and 65535 are stored, 0 and 65536 are not. Spaces
    // around the number and a plus sign are accepted, and "0x50" is read as hexadecimal, 5 * 16 =
    // 80, while "0x" has no digits and is refused.
    const Case cases[] = {
        {"12345", 12345}, {"1", 1},          {"65535", 65535},        {" 2080 ", 2080}, {"+2081", 2081},
        {"0x50", 80},     {"", std::nullopt}, {"0", std::nullopt},     {"65536", std::nullopt},
        {"70000", std::nullopt}, {"-1", std::nullopt}, {"80a", std::nullopt}, {"0x", std::nullopt},
    };
    // The port fields are shown only with static ports.
    prefs.setDynamicSystemProxyPorts(false);
    showPage();
    SystemProxyPortSetting& setting = find<SystemProxyPortSetting>();
    // Pairs each field with its own preference, so that both go through the same texts.
    struct Field {
        const char* name;
        SettingsTextField* field;
        std::function<qint64()> stored;
        std::function<void(qint64)> store;
    };
    const Field fields[] = {
        {"SOCKS", setting.socksField(), [&] { return prefs.socksPort(); }, [&](qint64 p) { prefs.setSocksPort(p); }},
        {"HTTP", setting.httpField(), [&] { return prefs.httpPort(); }, [&](qint64 p) { prefs.setHttpPort(p); }},
    };
    for (const Field& f : fields)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(f.name) + " \"" + c.text + "\"");
            // Puts back a known port before each text. 4000 is not in the table, so a refused text
            // cannot pass for a stored one. It also keeps the HTTP round clear of the port-taken
            // message, since the SOCKS port was left at 4000 by the refused "0x".
            f.store(4000);
            paste(f.field, QString::fromLatin1(c.text));
            EXPECT_EQ(f.field->text(), QString::fromLatin1(c.text)) << "the field keeps the typed text";
            EXPECT_EQ(f.stored(), c.stored.value_or(4000));
            // An accepted text also has to clear the message left by a refused one before it.
            EXPECT_EQ(f.field->error(), c.stored ? QString() : QStringLiteral("Invalid Port"));
        }
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    showPage();
    // showPage replaced the page, so the field has to be looked up again; `setting` and `fields`
    // refer to the old one.
    SettingsTextField* socks = find<SystemProxyPortSetting>().socksField();
    EXPECT_EQ(socks->text(), QStringLiteral("4000")) << "the stored port";
    paste(socks, QStringLiteral("0"));
    EXPECT_EQ(socks->error(), QStringLiteral("端口有误"));
}

// The SOCKS and HTTP inbounds cannot listen on one port: the second is refused with a
// message until one of them moves, and then stored without being typed again.
TEST_F(AdvancedControlsTest, SocksAndHttpNeverShareAPort)
{
    prefs.setDynamicSystemProxyPorts(false);
    prefs.setSocksPort(10800);
    prefs.setHttpPort(10801);
    showPage();
    SystemProxyPortSetting& setting = find<SystemProxyPortSetting>();
    // 10800 is the stored SOCKS port, so the HTTP field keeps the text but its preference stays at
    // 10801.
    paste(setting.httpField(), QStringLiteral("10800"));
    EXPECT_EQ(setting.httpField()->error(), QStringLiteral("Port used by SOCKS"));
    EXPECT_EQ(prefs.httpPort(), 10801);
    // The check goes by stored ports: HTTP still holds 10801, although its field shows 10800, so
    // this is refused as well.
    paste(setting.socksField(), QStringLiteral("10801"));
    EXPECT_EQ(setting.socksField()->error(), QStringLiteral("Port used by HTTP"));
    EXPECT_EQ(prefs.socksPort(), 10800);

    // Moving SOCKS to 20800 frees 10800, and the text still waiting in the HTTP field is then
    // stored without another edit.
    paste(setting.socksField(), QStringLiteral("20800"));
    EXPECT_EQ(prefs.socksPort(), 20800);
    EXPECT_EQ(prefs.httpPort(), 10800) << "the refused HTTP port is free now";
    EXPECT_EQ(setting.socksField()->error(), QString());
    EXPECT_EQ(setting.httpField()->error(), QString());

    setCurrentLocalizations(AppLocalizations{Language::chinese});
    showPage();
    // 20800 is the SOCKS port stored above, so the same clash now gives the Chinese message.
    paste(find<SystemProxyPortSetting>().httpField(), QStringLiteral("20800"));
    EXPECT_EQ(find<SystemProxyPortSetting>().httpField()->error(), QStringLiteral("端口已被 SOCKS 使用"));
}
