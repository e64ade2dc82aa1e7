/*
 * Drives the Proxy Share page with simulated clicks and pastes, then checks what the page shows,
 * what the preferences hold and which requests the core received. The page tests share one path:
 * store a share, connect, open the page through the tile, edit, save. Storing has to come before
 * opening, because the page reads the preferences once, when it is built. The validation test
 * needs neither page nor core and runs plain forms through validateProxyShare.
 */
#include "app/frame/settings/advanced/tests/advanced_settings_fixture.h"

#include "app/base/views/toggle_switch.h"
#include "app/frame/settings/advanced/proxy_share_form.h"
#include "app/frame/settings/advanced/views/proxy_share_page.h"
#include "app/frame/settings/advanced/views/proxy_share_tile.h"

#include <QPushButton>

using namespace kaliro;
using namespace kaliro::frame;
using namespace kaliro::frame::testing;
using core_control::freeLoopbackPort;
using testenv::waitUntil;

namespace {

// The baseline that passes every check, so a case that alters one field can blame its error on
// that field alone. The members are the switch, the address, the port and the UDP associate
// address, in that order.
const ProxyShareForm kValid{true, QStringLiteral("127.0.0.1"), QStringLiteral("1080"), QStringLiteral("192.168.1.2")};

ProxyShareForm with(std::function<void(ProxyShareForm&)> change)
{
    // The change is made to a copy, which keeps kValid the same for the cases that follow.
    ProxyShareForm form = kValid;
    change(form);
    return form;
}

class ProxySharePageTest : public AdvancedSettingsTest {
protected:
    // Opens the Proxy Share page from the Advanced page's tile.
    ProxySharePage& openProxyShare(bool standalone)
    {
        // The page has to be built first: the click goes to its tile, whose clicked signal makes
        // the Advanced page push a new ProxySharePage on the navigator. The test then finds it
        // there as the only page.
        showPage(standalone);
        QTest::mouseClick(page->findChild<ProxyShareTile*>(), Qt::LeftButton);
        EXPECT_EQ(navigator.pages.size(), 1u);
        auto* shown = qobject_cast<ProxySharePage*>(navigator.pages.back());
        EXPECT_NE(shown, nullptr);
        return *shown;
    }
    // Writes the preferences only. A test that needs a running core to follow the change calls
    // applyProxyShare itself. A new free port is taken on each call.
    void storeShare(bool share)
    {
        prefs.setProxyShare(share);
        prefs.setProxyShareListenAddress(QStringLiteral("127.0.0.1"));
        prefs.setProxyShareListenPort(freeLoopbackPort());
        prefs.setSocksUdpAccociateAddress(QStringLiteral("10.0.0.2"));
    }
    static void save(ProxySharePage& shown) { QTest::mouseClick(shown.saveButton(), Qt::LeftButton); }
};

}  // namespace

// Only the fields shown are checked, each with its own message.
TEST(ProxyShareForm, Validation)
{
    // The messages come in the current language, so it is set before they are compared with
    // English texts.
    setCurrentLocalizations(AppLocalizations{Language::english});
    const QString invalidIp = QStringLiteral("Invalid IP");
    const QString invalidPort = QStringLiteral("Invalid Port");
    struct Case {
        const char* name;
        ProxyShareForm form;
        ProxyShareErrors errors;
    };
    // The errors are listed as address, port and UDP associate address; an empty string means that
    // field passed. Ports are text and may be hexadecimal: 0x438 is 4 * 256 + 3 * 16 + 8 = 1080.
    // The accepted range excludes 0 and ends at 65535. An empty UDP associate address passes,
    // while an empty address gets a message of its own, different from the one for a malformed
    // address.
    const Case cases[] = {
        {"valid", kValid, {}},
        {"every address", with([](auto& f) { f.address = QStringLiteral("0.0.0.0"); }), {}},
        {"IPv6", with([](auto& f) { f.address = QStringLiteral("::"); }), {}},
        {"port in hexadecimal", with([](auto& f) { f.port = QStringLiteral("0x438"); }), {}},
        {"no UDP associate address", with([](auto& f) { f.udpAssociateAddress.clear(); }), {}},
        {"no address", with([](auto& f) { f.address.clear(); }), {QStringLiteral("Invalid Address"), {}, {}}},
        {"address out of range", with([](auto& f) { f.address = QStringLiteral("192.168.1.300"); }), {invalidIp, {}, {}}},
        {"a name", with([](auto& f) { f.address = QStringLiteral("localhost"); }), {invalidIp, {}, {}}},
        {"no port", with([](auto& f) { f.port.clear(); }), {{}, invalidPort, {}}},
        {"port 0", with([](auto& f) { f.port = QStringLiteral("0"); }), {{}, invalidPort, {}}},
        {"port beyond 65535", with([](auto& f) { f.port = QStringLiteral("65536"); }), {{}, invalidPort, {}}},
        {"port not a number", with([](auto& f) { f.port = QStringLiteral("10a"); }), {{}, invalidPort, {}}},
        {"UDP associate address with a blank", with([](auto& f) { f.udpAssociateAddress = QStringLiteral(" 10.0.0.1"); }),
         {{}, {}, invalidIp}},
        {"all three", ProxyShareForm{true, QStringLiteral("x"), QStringLiteral("-1"), QStringLiteral("y")},
         {invalidIp, invalidPort, invalidIp}},
        {"switch off: nothing is checked", ProxyShareForm{false, QString(), QStringLiteral("x"), QStringLiteral("y")}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(validateProxyShare(c.form), c.errors) << c.name;
    // The same three messages in Chinese. The lone "1" also shows that a bare number does not pass
    // as an IP address.
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    EXPECT_EQ(validateProxyShare(ProxyShareForm{true, QString(), QString(), QStringLiteral("1")}),
              (ProxyShareErrors{QStringLiteral("地址有误"), QStringLiteral("端口有误"), QStringLiteral("无效的IP")}));
    // The language outlives the test, so it is unset again for whatever runs next.
    setCurrentLocalizations(std::nullopt);
}

// The page opens with what is stored; Save with sharing on stores the fields, adds
// the shared inbound to the running core and closes the page.
TEST_F(ProxySharePageTest, SavingSharingOnAddsTheInbound)
{
    storeShare(false);
    connect();
    for (const bool standalone : {true, false}) {
        SCOPED_TRACE(standalone ? "standalone" : "embedded");
        // The connection is kept across both passes, but each pass expects exactly one AddInbound,
        // so the recorded calls have to start afresh.
        devCore.reset();
        ProxySharePage& shown = openProxyShare(standalone);
        EXPECT_FALSE(shown.shareSwitch()->isChecked());
        EXPECT_FALSE(shown.addressField()->isVisibleTo(&shown)) << "the fields wait for the switch";
        EXPECT_EQ(shown.addressField()->text(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(shown.udpAssociateField()->text(), QStringLiteral("10.0.0.2"));
        EXPECT_EQ(shown.saveButton()->property("variant").toString(), standalone ? "text" : "filled")
            << "standalone, Save is the bar's action";
        QTest::mouseClick(shown.shareSwitch(), Qt::LeftButton);
        EXPECT_TRUE(shown.addressField()->isVisibleTo(&shown));
        EXPECT_FALSE(prefs.proxyShare()) << "nothing is stored before Save";
        const int port = freeLoopbackPort();
        // The blanks around the port must not matter: " 1080 " has to be stored as the number
        // 1080.
        paste(shown.portField(), QStringLiteral(" %1 ").arg(port));
        paste(shown.udpAssociateField(), QString());
        save(shown);
        EXPECT_TRUE(navigator.pages.empty()) << "the page closed";
        EXPECT_TRUE(prefs.proxyShare());
        EXPECT_EQ(prefs.proxyShareListenAddress(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(prefs.proxyShareListenPort(), port);
        EXPECT_EQ(prefs.socksUdpAccociateAddress(), QString());
        // Applying the share is asynchronous, so the calls are counted only after the core has
        // caught up. The count is asserted because the lines below read the request it stands for.
        ASSERT_TRUE(waitForCore());
        ASSERT_EQ(calls("ClientService.AddInbound"), 1);
        const auto added = lastRequest<zuel::clientgrpc::AddInboundRequest>("AddInbound");
        EXPECT_EQ(added.handlerconfig().tag(), "proxyShare");
        EXPECT_EQ(added.handlerconfig().port(), static_cast<quint32>(port));
        EXPECT_EQ(calls("Start"), 0) << "no restart";
        // Turns sharing off in the preferences and in the running core, so that the embedded pass
        // starts from the same state as the standalone one.
        storeShare(false);
        ASSERT_EQ(testenv::failureOf(controller->applyProxyShare()), QString());
    }
}

// Save with sharing off stores only the switch, keeping the stored address and
// ports, and removes the shared inbound; a hidden field that is not valid is no
// obstacle.
TEST_F(ProxySharePageTest, SavingSharingOffRemovesTheInbound)
{
    // Stored before connecting, so sharing is already on when the session starts and switching it
    // off has an inbound to remove.
    storeShare(true);
    const qint64 port = prefs.proxyShareListenPort();
    connect();
    ProxySharePage& shown = openProxyShare(false);
    EXPECT_TRUE(shown.shareSwitch()->isChecked());
    EXPECT_EQ(shown.portField()->text(), QString::number(port));
    // The bad values are entered while the fields are still shown; the click on the switch then
    // hides them. Save must neither reject nor store them, which the comparisons with the old
    // address and port below confirm.
    paste(shown.portField(), QStringLiteral("not a port"));
    paste(shown.addressField(), QStringLiteral("192.168.1.300"));
    QTest::mouseClick(shown.shareSwitch(), Qt::LeftButton);
    save(shown);
    EXPECT_TRUE(navigator.pages.empty());
    EXPECT_FALSE(prefs.proxyShare());
    EXPECT_EQ(prefs.proxyShareListenAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(prefs.proxyShareListenPort(), port);
    EXPECT_EQ(prefs.socksUdpAccociateAddress(), QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(waitForCore());
    ASSERT_EQ(calls("ClientService.RemoveInbound"), 1);
    EXPECT_EQ(lastRequest<zuel::clientgrpc::RemoveInboundRequest>("RemoveInbound").tag(), "proxyShare");
    EXPECT_EQ(calls("ClientService.AddInbound"), 0);
}

// An invalid field keeps the page open with its message and changes nothing.
TEST_F(ProxySharePageTest, AnInvalidFieldStopsSave)
{
    storeShare(false);
    connect();
    ProxySharePage& shown = openProxyShare(true);
    QTest::mouseClick(shown.shareSwitch(), Qt::LeftButton);
    paste(shown.addressField(), QStringLiteral("192.168.1.300"));
    paste(shown.portField(), QStringLiteral("0"));
    save(shown);
    EXPECT_EQ(shown.addressField()->error(), QStringLiteral("Invalid IP"));
    EXPECT_EQ(shown.portField()->error(), QStringLiteral("Invalid Port"));
    EXPECT_EQ(shown.udpAssociateField()->error(), QString());
    EXPECT_EQ(navigator.pages.size(), 1u) << "the page stays";
    EXPECT_FALSE(prefs.proxyShare());
    EXPECT_EQ(prefs.proxyShareListenAddress(), QStringLiteral("127.0.0.1"));
    // No application of the share was even requested, so the refusal happens before the core is
    // involved.
    EXPECT_TRUE(control->shareApplications.empty());

    // The same page is corrected and saved again. The single AddInbound at the end counts for both
    // attempts, so the refused Save added nothing.
    paste(shown.addressField(), QStringLiteral("127.0.0.1"));
    paste(shown.portField(), QString::number(freeLoopbackPort()));
    save(shown);
    EXPECT_TRUE(navigator.pages.empty());
    ASSERT_TRUE(waitForCore());
    EXPECT_EQ(calls("ClientService.AddInbound"), 1);
}
