// Draws the DNS section and a custom mode's DNS rules offscreen in English and Chinese,
// 599 and 1000 wide: the defaults alone, many servers of every kind with long names,
// a failed load, the server form of each kind with its errors, the DNS rule form with
// its errors, and a mode's DNS rules under its router rules; writes them as PNGs.
// Usage: dns_screens <output directory>
#include "app/base/views/choice_chip.h"
#include "app/base/views/screenshot_tool.h"
#include "app/nodes/views/tools/screenshot_store.h"
#include "app/routing/rules/built_in_rules.h"
#include "app/routing/views/dns/dns_rule_form.h"
#include "app/routing/views/dns/dns_server_form.h"
#include "app/routing/views/dns/dns_server_list.h"
#include "app/routing/views/modes/route_modes_view.h"
#include "app/routing/views/tools/form_screens.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QLineEdit>
#include <QTemporaryDir>

namespace kaliro::routing {
namespace {

// Two servers of each kind, one with a long name and several addresses.
QList<store::DnsServersCompanion> manyServers()
{
    // Ends up with eleven rows: five kinds in each of two rounds, plus one with no kind.
    QList<store::DnsServersCompanion> rows;
    // Takes the config by value and writes the name into both it and the row, so the two cannot
    // differ.
    const auto add = [&](const QString& name, zuel::DnsServerConfig config) {
        config.set_name(name.toStdString());
        store::DnsServersCompanion values;
        values.name = name;
        values.dnsServer = config;
        rows << values;
    };
    // The first round has short names and minimal settings; the second appends the long suffix and
    // adds extras, such as a second pool or a client IP.
    for (int i = 0; i < 2; ++i) {
        const QString longer = i == 0 ? QString() : QStringLiteral(" for the whole household, with a name far too long for its tile");
        zuel::DnsServerConfig fake;
        // Calling a mutable_ accessor creates that kind's sub-message, which is what gives the
        // config its kind.
        fake.mutable_fakednsserver()->add_poolconfigs()->set_cidr("198.18.0.0/15");
        if (i == 1)
            fake.mutable_fakednsserver()->add_poolconfigs()->set_cidr("fc00::/18");
        add(QStringLiteral("Fake pool") + longer, fake);
        zuel::DnsServerConfig plain;
        for (const char* address : {"9.9.9.9:53", "149.112.112.112:53", "dns.quad9.example:53", "208.67.222.222:53"})
            plain.mutable_plaindnsserver()->add_addresses(address);
        if (i == 1)
            plain.set_clientip("123.123.123.123");
        add(QStringLiteral("Plain resolvers") + longer, plain);
        zuel::DnsServerConfig doh;
        doh.mutable_dohdnsserver()->set_url(i == 0 ? "https://1.1.1.1/dns-query"
                                                   : "https://a-very-long-resolver-host-name.example.org/dns-query?token=abcdef0123456789");
        add(QStringLiteral("DoH") + longer, doh);
        zuel::DnsServerConfig tls;
        tls.mutable_tlsdnsserver()->add_addresses("1.1.1.1:853");
        tls.mutable_tlsdnsserver()->add_addresses("8.8.8.8:853");
        add(QStringLiteral("DNS over TLS") + longer, tls);
        zuel::DnsServerConfig quic;
        quic.mutable_quicdnsserver()->set_address("dns.adguard.example:853");
        if (i == 1)
            quic.set_clientip("2001:db8::1");
        add(QStringLiteral("QUIC") + longer, quic);
    }
    // No mutable_ accessor is called here, so the list has to draw a server whose kind is unset.
    zuel::DnsServerConfig none;
    add(QStringLiteral("Stored without a kind"), none);
    return rows;
}

// The order matters: the defaults are pictured before any server is inserted, the forms come after
// the insert, and the mode is stored last because its rule names one of those servers.
int run(const QString& outDir)
{
    // Declared before the database so that the directory is removed after the database has closed
    // its files.
    QTemporaryDir dir;
    store::AppDatabase db(nodes::screenshotStoreHooks(dir));
    const store::DatabaseManagers managers(db);
    // shots keeps a reference to this and sets its width for each look, so it has to outlive
    // shots.
    LayoutModel layout;
    LookShots shots(outDir, layout);
    bool ok = true;
    // Returns a factory, since each look needs a new widget. The managers are copied into it, so
    // it does not depend on the argument, which for the broken store is a temporary.
    const auto section = [&](const store::DatabaseManagers& over) {
        return [&, over]() -> std::unique_ptr<QWidget> { return std::make_unique<DnsServerList>(over, FormDialogHost{}); };
    };

    shots.shoot(QStringLiteral("dns-defaults"), 560, section(managers), {}, {ThemeMode::light, ThemeMode::dark});
    {
        // A second store in its own directory takes the damage, so the main one stays readable for
        // the pictures that follow. The table is dropped before a list is built on it, which makes
        // the very first load fail.
        QTemporaryDir brokenDir;
        store::AppDatabase broken(nodes::screenshotStoreHooks(brokenDir));
        (void)finished(broken.run([](store::Connection& c) {
            c.execute(QStringLiteral("DROP TABLE dns_servers"));
            return true;
        }));
        shots.shoot(QStringLiteral("dns-failed-load"), 560, section(store::DatabaseManagers(broken)), {},
                    {ThemeMode::light, ThemeMode::dark});
    }
    // Blocks until the rows are stored; otherwise the next pictures could show the list before
    // they arrive.
    managers.dnsServers().insertAll(manyServers()).waitForFinished();
    shots.shoot(QStringLiteral("dns-many-servers"), 1500, section(managers), {}, {ThemeMode::light, ThemeMode::dark});

    // A form at 599 is the page's body; wide, it is shown in its dialog.
    const auto shootForm = [&](const QString& stem, int height, const std::function<QWidget*()>& make,
                               const std::function<void(QWidget&)>& prepare) {
        // The stem picks the dialog title: a rule form's stem has to start with "dns-rule-form",
        // anything else is titled as a server.
        const bool ruleForm = stem.startsWith(QStringLiteral("dns-rule-form"));
        // Passed on as a function so that it is evaluated for each look, in that look's language.
        const auto title = [ruleForm] {
            return ruleForm ? tr2(QStringLiteral("Add DNS Rule"), QStringLiteral("添加DNS规则"))
                            : tr2(QStringLiteral("Add DNS Server"), QStringLiteral("添加DNS服务器"));
        };
        // Accumulates, so one failed picture does not stop the rest but still decides the exit
        // code.
        ok &= shootFormLooks(outDir, stem, title, height, make, prepare);
    };
    struct FormCase {
        const char* stem;
        DnsServerType type;
        const char* address;
        const char* clientIp;
    };
    // Inputs chosen to bring up messages: a trailing comma and a three-part client IP for plain, a
    // word where the port number belongs for DoH, no address at all for TLS, and two addresses for
    // QUIC, whose config holds one. No case fills in a name.
    const FormCase formCases[] = {
        {"server-form-fake-errors", DnsServerType::fake, "198.18.0.0/15, fc00::/18", ""},
        {"server-form-plain-errors", DnsServerType::plain, "1.1.1.1:53,", "123.123.123"},
        {"server-form-doh-errors", DnsServerType::doh, "https://1.1.1.1:port/dns-query", ""},
        {"server-form-tls-errors", DnsServerType::tls, "", "bad ip"},
        {"server-form-quic-errors", DnsServerType::quic, "1.1.1.1:853,8.8.8.8:853", ""},
    };
    // The lambda may hold c by reference because shootForm takes its pictures before it returns.
    for (const FormCase& c : formCases) {
        shootForm(
            QString::fromLatin1(c.stem), 520, [] { return new DnsServerForm(std::nullopt); },
            [&c](QWidget& widget) {
                auto& form = static_cast<DnsServerForm&>(widget);
                // The type is chosen before the field is looked up, as fake servers take pools and
                // the other kinds an address. The object names have to match the form's, since the
                // lookups are used unchecked. Building the result, and dropping it, is what makes
                // the form check its input.
                form.chooseType(c.type);
                const char* field = c.type == DnsServerType::fake ? "dnsServerPools" : "dnsServerAddress";
                form.findChild<QLineEdit*>(QString::fromLatin1(field))->setText(QString::fromUtf8(c.address));
                form.findChild<QLineEdit*>(QStringLiteral("dnsServerClientIp"))->setText(QString::fromUtf8(c.clientIp));
                (void)form.buildResult();
            });
    }
    shootForm(
        QStringLiteral("dns-rule-form-name-error"), 480, [&] { return new DnsRuleForm(std::nullopt, managers); },
        [](QWidget& form) { (void)static_cast<DnsRuleForm&>(form).buildResult(); });
    // With the name filled in, checking gets past it and the missing server is what remains to
    // complain about.
    shootForm(
        QStringLiteral("dns-rule-form-server-error"), 480, [&] { return new DnsRuleForm(std::nullopt, managers); },
        [](QWidget& widget) {
            auto& form = static_cast<DnsRuleForm&>(widget);
            form.findChild<QLineEdit*>(QStringLiteral("dnsRuleNameField"))->setText(QStringLiteral("Streaming through the proxy"));
            (void)form.buildResult();
        });
    // Used twice: to fill the rule form here, and as the user's rule in the custom mode below. Its
    // server name matches a row stored by manyServers.
    zuel::DnsRuleConfig typed;
    typed.set_rulename("AAAA of the video sites, a rule with a long name");
    typed.set_dnsservername("Plain resolvers");
    typed.add_includedtypes(zuel::DnsType_AAAA);
    typed.add_domaintags("GFW");
    shootForm(
        QStringLiteral("dns-rule-form-filled"), 620, [&] { return new DnsRuleForm(typed, managers); },
        [](QWidget& form) {
            // Sends the conditions header a left-button release with no press before it. If there
            // is no such header, the form is pictured as it stands.
            if (QWidget* header = form.findChild<QWidget*>(QStringLiteral("conditionPanelHeader"))) {
                QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(header, &release);
            }
        });

    // A custom mode copied from the black list, with one DNS rule of the user's server.
    store::CustomRouteModesCompanion values;
    // The same text is searched for among the chips below, so the two have to change together.
    values.name = QStringLiteral("Home");
    zuel::RouterConfig router;
    for (const zuel::RuleConfig& rule : buildDefaultModeRouterRules(DefaultRouteMode::black))
        *router.add_rules() = rule;
    values.routerConfig = router;
    // The user's rule is added first and the built-in rules follow in their own order.
    zuel::DnsRules dnsRules;
    *dnsRules.add_rules() = typed;
    for (const zuel::DnsRuleConfig& rule : buildDefaultDnsRules(DefaultRouteMode::black))
        *dnsRules.add_rules() = rule;
    values.dnsRules = dnsRules;
    (void)finished(managers.customRouteModes().insertOrIgnore(values));
    PreferenceStore prefs = scratchPreferences(dir);
    shots.shoot(
        QStringLiteral("mode-dns-rules"), 1300,
        [&]() -> std::unique_ptr<QWidget> {
            RouteModesContext modes{managers, [](const core_control::ProxyStateEvent&) {},
                                    [](const QString&, const std::optional<zuel::RuleConfig>&, StoreRule) {}, &layout, FormDialogHost{}};
            return std::make_unique<RouteModesView>(modes);
        },
        [](QWidget& view) {
            // The modes load after the view is shown, so this polls until the chip appears. The
            // click sits inside the condition, and returning true straight after it keeps it to
            // one click.
            waitUntil([&] {
                for (ChoiceChip* chip : view.findChildren<ChoiceChip*>())
                    if (chip->text() == QStringLiteral("Home")) {
                        chip->click();
                        return true;
                    }
                return false;
            });
        },
        {ThemeMode::light, ThemeMode::dark});
    // Zero only if both the form pictures, tracked in ok, and the widget pictures, tracked in
    // shots, were written.
    return ok && shots.ok() ? 0 : 1;
}

}  // namespace
}  // namespace kaliro::routing

int main(int argc, char** argv) { return kaliro::runScreenshotTool(argc, argv, "dns_screens", kaliro::routing::run); }
