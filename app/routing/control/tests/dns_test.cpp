// DNS servers and DNS rules without widgets: the server form's checks, the server list
// over a real store file, the rule form's state, and a TUN start of a custom mode whose
// DNS rule names a stored server, through the development core.

#include "app/base/localization.h"
#include "app/core_control/config/store_config_reader.h"
#include "app/core_control/controller/tests/controller_fixture.h"
#include "app/routing/control/dns_rule_form_state.h"
#include "app/routing/control/dns_server_form_state.h"
#include "app/routing/control/dns_server_list_model.h"
#include "app/routing/control/router_rule_edits.h"
#include "app/routing/rules/built_in_rules.h"

#include <google/protobuf/text_format.h>

#include <gmock/gmock.h>

using namespace kaliro;
using namespace kaliro::routing;
using namespace kaliro::core_control::testing;
using kaliro::core_control::ZuelStatus;
using testenv::waitUntil;

namespace {

// Prints a message on one line so that it can be compared with a literal. Single-line mode leaves
// a space at the end, which is cut off, or no literal would match.
std::string text(const google::protobuf::Message& message)
{
    std::string out;
    google::protobuf::TextFormat::Printer printer;
    printer.SetSingleLineMode(true);
    printer.PrintToString(message, &out);
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// A text that does not parse marks the test failed and names the text, but the test goes on with
// whatever was read, because EXPECT does not return.
zuel::DnsServerConfig parsed(const char* textProto)
{
    zuel::DnsServerConfig config;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(textProto, &config)) << textProto;
    return config;
}

// The localizations are global to the process and the tests compare literal English messages, so
// they are set before each test and reset after it; otherwise a language would leak into the next
// test.
class English : public ::testing::Test {
protected:
    English() { setCurrentLocalizations(AppLocalizations{Language::english}); }
    ~English() override { setCurrentLocalizations(std::nullopt); }
};

using DnsServerFormTest = English;

// Kind × typed texts → the message under the field, or the config as stored.
TEST_F(DnsServerFormTest, ChecksAndStoredConfigByKind)
{
    // One row of the table. A row that expects success fills `stored` and leaves the last two
    // members at their defaults; a row that expects a failure has `stored` empty and names the one
    // field with a message.
    struct Case {
        DnsServerType type;
        const char* pools;
        const char* address;
        const char* clientIp;
        // The stored config in text format, or "" when a check fails.
        const char* stored;
        // The failing field's message ("pools", "address", "clientIp").
        const char* field = "";
        const char* message = "";
    };
    // Numbers are read leniently, separators are not: "+53" and "0x35" both become port 53, and "/
    // 0x18" becomes 24, but a space after the comma or a trailing comma refuses the whole text.
    // 65536 is one above the highest port, and "::1:53" is refused as an address with a port.
    const Case cases[] = {
        {DnsServerType::plain, "", "1.1.1.1:53,8.8.8.8:53", "",
         R"(plainDnsServer { addresses: "1.1.1.1:53" addresses: "8.8.8.8:53" } name: "s")"},
        // Ports are stored in decimal, as the core reads them.
        {DnsServerType::plain, "", "1.1.1.1:+53,dns.example:0x35", "",
         R"(plainDnsServer { addresses: "1.1.1.1:53" addresses: "dns.example:53" } name: "s")"},
        {DnsServerType::plain, "", "", "", "", "address", "Empty"},
        {DnsServerType::plain, "", "1.1.1.1:53, 8.8.8.8:53", "", "", "address", "Invalid Address"},
        {DnsServerType::plain, "", "1.1.1.1:53,", "", "", "address", "Invalid Address"},
        {DnsServerType::plain, "", "::1:53", "", "", "address", "Invalid Address"},
        {DnsServerType::plain, "", "1.1.1.1:65536", "", "", "address", "Invalid Address"},
        {DnsServerType::plain, "", "1.1.1.1:53", "123.123.123.123",
         R"(plainDnsServer { addresses: "1.1.1.1:53" } name: "s" clientIp: "123.123.123.123")"},
        {DnsServerType::plain, "", "1.1.1.1:53", "123.123.123", "", "clientIp", "Invalid IP"},
        {DnsServerType::plain, "", "1.1.1.1:53", " 1.2.3.4", "", "clientIp", "Invalid IP"},
        // The pools' prefixes in decimal; the client IP is never set for a fake server.
        {DnsServerType::fake, "198.18.0.0/15,fc00::/18", "ignored", "bad",
         R"(fakeDnsServer { poolConfigs { cidr: "198.18.0.0/15" } poolConfigs { cidr: "fc00::/18" } } name: "s")"},
        {DnsServerType::fake, "10.0.0.0/ 0x18", "", "", R"(fakeDnsServer { poolConfigs { cidr: "10.0.0.0/24" } } name: "s")"},
        {DnsServerType::fake, "198.18.0.0/15, fc00::/18", "", "", "", "pools", "Invalid CIDR"},
        {DnsServerType::fake, "198.18.0.0/33", "", "", "", "pools", "Invalid CIDR"},
        {DnsServerType::fake, "", "1.1.1.1:53", "", "", "pools", "Empty"},
        {DnsServerType::doh, "", "https://1.1.1.1/dns-query", "", R"(dohDnsServer { url: "https://1.1.1.1/dns-query" } name: "s")"},
        // Neither a scheme nor a host is needed; only what the URI parser refuses fails.
        {DnsServerType::doh, "", "dns.example/dns-query", "", R"(dohDnsServer { url: "dns.example/dns-query" } name: "s")"},
        {DnsServerType::doh, "", "https://1.1.1.1:port/dns-query", "", "", "address", "Invalid URL"},
        {DnsServerType::doh, "", "", "", "", "address", "Empty"},
        {DnsServerType::tls, "", "1.1.1.1:853,8.8.8.8:853", "",
         R"(tlsDnsServer { addresses: "1.1.1.1:853" addresses: "8.8.8.8:853" } name: "s")"},
        {DnsServerType::tls, "", "1.1.1.1", "", "", "address", "Invalid Address"},
        {DnsServerType::quic, "", "1.1.1.1:853", "", R"(quicDnsServer { address: "1.1.1.1:853" } name: "s")"},
        {DnsServerType::quic, "", "1.1.1.1:853,8.8.8.8:853", "", "", "address", "Invalid Address"},
        {DnsServerType::quic, "", "", "", "", "address", "Empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(dnsServerTypeName(c.type).toStdString()) + " pools=" + c.pools + " address=" + c.address +
                     " ip=" + c.clientIp);
        DnsServerFormState form;
        // The name is always filled, so a refused config can come only from the fields under test.
        form.name = QStringLiteral("s");
        form.type = c.type;
        form.pools = QString::fromUtf8(c.pools);
        form.address = QString::fromUtf8(c.address);
        form.clientIp = QString::fromUtf8(c.clientIp);
        // buildConfig() both checks and builds; the errors are read after it because they describe
        // its last run.
        const std::optional<zuel::DnsServerConfig> config = form.buildConfig();
        const DnsServerFormErrors& errors = form.errors();
        // Tests the first character: an empty `stored` means a failure is expected. For a success
        // both sides go through text(), so the order in which a literal names its fields does not
        // matter.
        if (*c.stored) {
            ASSERT_TRUE(config);
            // An empty client IP is stored as the empty text.
            EXPECT_EQ(text(*config), text(parsed(c.stored)));
            EXPECT_TRUE(errors.pools.isEmpty() && errors.address.isEmpty() && errors.clientIp.isEmpty());
            continue;
        }
        EXPECT_FALSE(config);
        // All three fields are compared, not just the failing one, so a message under a second
        // field fails the test too. A plain server with the client IP "123.123.123" must show
        // "Invalid IP" there and nothing under its address.
        const std::map<std::string, QString> shown{{"pools", errors.pools}, {"address", errors.address}, {"clientIp", errors.clientIp}};
        for (const auto& [field, message] : shown)
            EXPECT_EQ(message, field == c.field ? QString::fromUtf8(c.message) : QString()) << field;
    }
}

TEST_F(DnsServerFormTest, EmptyNameFailsBesideTheFieldsOwnMessage)
{
    // A new form is of the plain kind with every text empty. Both messages appear after one call,
    // so the name check does not stop the check of the address.
    DnsServerFormState form;
    EXPECT_FALSE(form.buildConfig());
    EXPECT_EQ(form.errors().name, QStringLiteral("Empty"));
    EXPECT_EQ(form.errors().address, QStringLiteral("Empty"));
    // The same form is built again after the language change, and its messages come out in
    // Chinese. The address message also changes in kind, since the text is now filled but ends in
    // a comma. The fixture's destructor undoes the language.
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    form.address = QStringLiteral("1.1.1.1:53,");
    EXPECT_FALSE(form.buildConfig());
    EXPECT_EQ(form.errors().name, QStringLiteral("空"));
    EXPECT_EQ(form.errors().address, QStringLiteral("地址有误"));
}

// Opening a stored server fills the texts of its kind; the one address text is kept
// across plain, doh, tls and quic; a config without a case opens as plain, empty.
TEST_F(DnsServerFormTest, FillsFromTheStoredServer)
{
    // The stored message of each row, then the kind and the texts the form must show for it.
    struct Case {
        const char* config;
        DnsServerType type;
        const char* pools;
        const char* address;
        const char* clientIp;
    };
    const Case cases[] = {
        {R"(fakeDnsServer { poolConfigs { cidr: "198.18.0.0/15" } poolConfigs { cidr: "fc00::/18" } })", DnsServerType::fake,
         "198.18.0.0/15,fc00::/18", "", ""},
        {R"(plainDnsServer { addresses: "1.1.1.1:53" addresses: "8.8.8.8:53" } clientIp: "1.2.3.4")", DnsServerType::plain, "",
         "1.1.1.1:53,8.8.8.8:53", "1.2.3.4"},
        {R"(dohDnsServer { url: "https://dns.example/q" })", DnsServerType::doh, "", "https://dns.example/q", ""},
        {R"(tlsDnsServer { addresses: "1.1.1.1:853" })", DnsServerType::tls, "", "1.1.1.1:853", ""},
        {R"(quicDnsServer { address: "1.1.1.1:853" })", DnsServerType::quic, "", "1.1.1.1:853", ""},
        {R"(name: "no case")", DnsServerType::plain, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        // The row's name and the message's name are separate values. The form takes the row's: the
        // last case has "no case" inside its message, yet the form shows "mine".
        store::DnsServer row;
        row.id = 7;
        row.name = QStringLiteral("mine");
        row.dnsServer = parsed(c.config);
        DnsServerFormState form(row);
        EXPECT_EQ(form.name, QStringLiteral("mine"));
        EXPECT_EQ(form.type, c.type);
        EXPECT_EQ(form.pools, QString::fromUtf8(c.pools));
        EXPECT_EQ(form.address, QString::fromUtf8(c.address));
        EXPECT_EQ(form.clientIp, QString::fromUtf8(c.clientIp));
    }

    // One form is used for both kinds. As plain, the URL is refused because it is no address with
    // a port; after only the type changes, the same text builds a DoH server, and the earlier
    // error does not stand in the way.
    DnsServerFormState form;
    form.name = QStringLiteral("s");
    form.address = QStringLiteral("https://dns.example/dns-query");
    EXPECT_FALSE(form.buildConfig());
    EXPECT_EQ(form.errors().address, QStringLiteral("Invalid Address"));
    form.type = DnsServerType::doh;
    const std::optional<zuel::DnsServerConfig> doh = form.buildConfig();
    ASSERT_TRUE(doh);
    EXPECT_EQ(doh->dohdnsserver().url(), "https://dns.example/dns-query") << "the text typed for plain, now the DoH address";
}

TEST(DnsServerTypeTest, FirstCaseSetWinsAndNoneIsPlain)
{
    // A message with no server case set counts as plain. In the lines below an empty sub-message
    // is enough to set a case; it needs no addresses.
    EXPECT_EQ(dnsServerTypeOf(parsed(R"(name: "x")")), DnsServerType::plain);
    EXPECT_EQ(dnsServerTypeOf(parsed(R"(quicDnsServer {})")), DnsServerType::quic);
    EXPECT_EQ(dnsServerTypeOf(parsed(R"(tlsDnsServer {})")), DnsServerType::tls);
    EXPECT_EQ(dnsServerTypeOf(parsed(R"(fakeDnsServer {})")), DnsServerType::fake);
    QStringList names;
    // Checks the order of the constant as well as the names, since the list is built by walking
    // through it.
    for (const DnsServerType type : kDnsServerTypes)
        names << dnsServerTypeName(type);
    EXPECT_EQ(names, QStringList({"fake", "plain", "doh", "tls", "quic"}));
}

TEST(DefaultDnsServersTest, ThreeInMemoryServersInOrder)
{
    const QList<store::DnsServer>& servers = defaultDnsServers();
    ASSERT_EQ(servers.size(), 3);
    EXPECT_EQ(servers[0].name, QString::fromUtf8(kFakeDnsServerName));
    EXPECT_EQ(text(servers[0].dnsServer),
              R"(fakeDnsServer { poolConfigs { cidr: "198.18.0.0/15" lruSize: 65535 } poolConfigs { cidr: "fc00::/18" lruSize: 65535 } })");
    EXPECT_EQ(servers[1].name, QString::fromUtf8(kDefaultProxyDnsServerName));
    EXPECT_EQ(text(servers[1].dnsServer), R"(plainDnsServer { addresses: "1.1.1.1:53" })");
    EXPECT_EQ(servers[2].name, QString::fromUtf8(kDefaultDirectDnsServerName));
    EXPECT_EQ(text(servers[2].dnsServer), R"(plainDnsServer { addresses: "223.5.5.5:53" addresses: "1.1.1.1:53" useDefaultDns: true })");
    // These servers have no row in the store, hence id 0, and carry their name only beside the
    // message. The TUN start test below finds the name set inside the server sent to the core.
    for (const store::DnsServer& server : servers) {
        EXPECT_EQ(server.id, 0);
        EXPECT_TRUE(server.dnsServer.name().empty());
    }
}

TEST(DnsRuleEditsTest, NewRuleFirstAndMovesCountedBeforeTheMove)
{
    const auto names = [](const zuel::DnsRules& rules) {
        QStringList list;
        for (const zuel::DnsRuleConfig& rule : rules.rules())
            list << QString::fromStdString(rule.rulename());
        return list;
    };
    // Each rule goes in at index 0, so inserting c, b, a gives a, b, c.
    zuel::DnsRules rules;
    for (const char* name : {"c", "b", "a"}) {
        zuel::DnsRuleConfig rule;
        rule.set_rulename(name);
        insertRuleAtTop(rules, rule);
    }
    EXPECT_EQ(names(rules), QStringList({"a", "b", "c"}));
    // The target index counts the list before the rule is taken out. Moving 0 to 2 puts "a" before
    // the rule that was at 2, which is "c", so it lands at index 1: b, a, c.
    moveRule(rules, 0, 2);
    EXPECT_EQ(names(rules), QStringList({"b", "a", "c"}));
    // Moving up needs no such shift: "c" goes from 2 to exactly 0.
    moveRule(rules, 2, 0);
    EXPECT_EQ(names(rules), QStringList({"c", "b", "a"}));
    removeRule(rules, 2);
    // The list has two rules left by now, so index 5 is past the end and the call changes nothing.
    removeRule(rules, 5);
    EXPECT_EQ(names(rules), QStringList({"c", "b"}));
}

// The rule form: name before server, the default of the rule's name chosen at once,
// the stored servers after the defaults once read, types in the order chosen.
class DnsRuleFormStateTest : public LiveChangesTest {
protected:
    DnsRuleFormStateTest() { setCurrentLocalizations(AppLocalizations{Language::english}); }
    ~DnsRuleFormStateTest() override { setCurrentLocalizations(std::nullopt); }
    // Writes the name both to the row and into the message, and waits for the insert, so a form
    // that loads its servers afterwards finds the row.
    void storeServer(const char* name)
    {
        store::DnsServersCompanion values;
        values.name = QString::fromUtf8(name);
        zuel::DnsServerConfig config = parsed(R"(plainDnsServer { addresses: "9.9.9.9:53" })");
        config.set_name(name);
        values.dnsServer = config;
        testenv::get(store::managers(*database).dnsServers().insert(values));
    }
    // The names in offered order; a position in this list is the index that chooseServer() takes
    // and chosenServer() returns.
    static QStringList offered(const DnsRuleFormState& form)
    {
        QStringList names;
        for (const store::DnsServer& server : form.offeredServers())
            names << server.name;
        return names;
    }
};

TEST_F(DnsRuleFormStateTest, NameErrorFirstThenServerError)
{
    DnsRuleFormState form(std::nullopt);
    bool read = false;
    // The servers are read asynchronously, and the callback is how the form reports the end of the
    // read.
    form.changed = [&] { read = true; };
    form.loadServers(store::managers(*database));
    ASSERT_TRUE(waitUntil([&] { return read; }));
    // The callback refers to a local variable and is not needed after the wait, so later changes
    // of the form no longer call it.
    form.changed = nullptr;
    EXPECT_EQ(offered(form), QStringList({"Fake DNS Server", "Default Proxy DNS Server", "Default Direct DNS Server"}));
    EXPECT_EQ(form.enabledConditionCount(), 0);
    // With name and server both missing only the name is reported. The server error appears in the
    // next attempt, once the name is filled.
    EXPECT_FALSE(form.buildRule());
    EXPECT_EQ(form.nameError(), QStringLiteral("Please enter rule name"));
    EXPECT_TRUE(form.serverError().isEmpty());
    form.ruleName = QStringLiteral("r");
    EXPECT_FALSE(form.buildRule());
    EXPECT_TRUE(form.nameError().isEmpty());
    EXPECT_EQ(form.serverError(), QStringLiteral("Select at least one dns server"));
    // Index 2 is the third default. Choosing a server clears its error at once, without another
    // buildRule().
    form.chooseServer(2);
    EXPECT_TRUE(form.serverError().isEmpty());
    const std::optional<zuel::DnsRuleConfig> rule = form.buildRule();
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->rulename(), "r");
    EXPECT_EQ(rule->dnsservername(), kDefaultDirectDnsServerName);
}

TEST_F(DnsRuleFormStateTest, ServerOfTheRuleChosenAmongDefaultsThenStored)
{
    storeServer("mine");
    // Differs from a default only by the space at its end. Names are matched exactly, so it is
    // offered as a fifth server, and a rule naming the default still gets index 1.
    storeServer("Default Proxy DNS Server ");
    struct Case {
        const char* server;
        std::optional<int> chosenAtOnce;
        std::optional<int> chosenAfterRead;
    };
    // A default can be chosen before the read, a stored server only after it: "mine" is the first
    // stored one and follows three defaults, so its index is 3. A name found nowhere leaves no
    // choice, both before and after the read.
    const Case cases[] = {
        {"Default Proxy DNS Server", 1, 1},
        {"mine", std::nullopt, 3},
        {"deleted meanwhile", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        zuel::DnsRuleConfig rule;
        rule.set_rulename("r");
        rule.set_dnsservername(c.server);
        DnsRuleFormState form(rule);
        EXPECT_EQ(form.chosenServer(), c.chosenAtOnce);
        form.loadServers(store::managers(*database));
        // Five are the three defaults and the two rows stored above; reaching that size shows that
        // the read has arrived.
        ASSERT_TRUE(waitUntil([&] { return form.offeredServers().size() == 5; }));
        EXPECT_EQ(offered(form), QStringList({"Fake DNS Server", "Default Proxy DNS Server", "Default Direct DNS Server", "mine",
                                              "Default Proxy DNS Server "}));
        EXPECT_EQ(form.chosenServer(), c.chosenAfterRead);
    }
}

TEST_F(DnsRuleFormStateTest, TypesInTheOrderChosenAndTheCounter)
{
    DnsRuleFormState form(std::nullopt);
    int changes = 0;
    form.changed = [&] { ++changes; };
    // Toggling edits the message alone and tells nobody. updateConditionFlags() reads the message
    // again and calls `changed`, so two toggles and one update count as one change.
    toggleDnsType(form.rule(), zuel::DnsType_AAAA);
    toggleDnsType(form.rule(), zuel::DnsType_A);
    form.updateConditionFlags();
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(form.rule().includedtypes_size(), 2);
    EXPECT_EQ(form.rule().includedtypes(0), zuel::DnsType_AAAA);
    EXPECT_EQ(form.rule().includedtypes(1), zuel::DnsType_A);
    // The counter counts kinds of conditions, not entries: two types are one condition, and the
    // domain tag added next makes it 2.
    EXPECT_EQ(form.enabledConditionCount(), 1);
    form.rule().add_domaintags("set");
    form.updateConditionFlags();
    EXPECT_TRUE(form.hasDomainCondition());
    EXPECT_EQ(form.enabledConditionCount(), 2);
    // A second toggle takes the type out again. With no types left and a domain in place of the
    // tag, only the domain condition remains, so the count is 1: a domain and a tag feed the same
    // condition.
    toggleDnsType(form.rule(), zuel::DnsType_AAAA);
    toggleDnsType(form.rule(), zuel::DnsType_A);
    form.rule().clear_domaintags();
    form.rule().add_domains()->set_value("example.com");
    form.updateConditionFlags();
    EXPECT_FALSE(form.hasTypeCondition());
    EXPECT_EQ(form.enabledConditionCount(), 1);
}

// The server list over a real store file: duplicates against every shown server (the
// defaults included, letter case counting), edits keeping id and place, the list
// changed only after the write.
class DnsServerListModelTest : public LiveChangesTest {
protected:
    DnsServerListModelTest() { setCurrentLocalizations(AppLocalizations{Language::english}); }
    // The model goes first, while the English texts are still set. The database it works on
    // belongs to the base fixture and outlives it.
    ~DnsServerListModelTest() override
    {
        model.reset();
        setCurrentLocalizations(std::nullopt);
    }
    // Replaces any earlier model, so references into the old one end here. The wait is for the end
    // of loading, not its success: the test with the dropped table uses it too and then looks at
    // loadError().
    DnsServerListModel& makeModel()
    {
        model = std::make_unique<DnsServerListModel>(store::managers(*database));
        EXPECT_TRUE(waitUntil([&] { return !model->isLoading(); }));
        return *model;
    }
    static zuel::DnsServerConfig plain(const char* name, const char* address = "1.1.1.1:53")
    {
        zuel::DnsServerConfig config;
        config.set_name(name);
        config.mutable_plaindnsserver()->add_addresses(address);
        return config;
    }
    // Includes the three defaults at the front, which is why the tests compare from index 3 on.
    QStringList shown() const
    {
        QStringList names;
        for (const store::DnsServer& server : model->servers())
            names << server.name;
        return names;
    }
    // Reads the table directly rather than through the model, to show that list and store agree.
    QStringList storedNames()
    {
        QStringList names;
        for (const store::DnsServer& row : testenv::get(store::managers(*database).dnsServers().getAll()))
            names << row.name;
        return names;
    }
    std::unique_ptr<DnsServerListModel> model;
};

TEST_F(DnsServerListModelTest, AddRefusesEveryShownNameExactly)
{
    makeModel();
    EXPECT_EQ(shown(), QStringList({"Fake DNS Server", "Default Proxy DNS Server", "Default Direct DNS Server"}));
    // failureOf() gives the empty text when the future succeeds.
    EXPECT_EQ(testenv::failureOf(model->addServer(plain("mine"))), QString());
    struct Case {
        const char* name;
        bool refused;
    };
    // The cases run in order against a growing list: "mine" is refused because it was added just
    // above, while "Mine" and "fake dns server" differ in letter case and are added.
    const Case cases[] = {
        {"Fake DNS Server", true}, {"Default Direct DNS Server", true}, {"mine", true}, {"fake dns server", false}, {"Mine", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString failure = testenv::failureOf(model->addServer(plain(c.name)));
        EXPECT_EQ(failure, c.refused ? QStringLiteral("Duplicate DNS server name") : QString());
    }
    EXPECT_EQ(shown().mid(3), QStringList({"mine", "fake dns server", "Mine"}));
    EXPECT_EQ(storedNames(), QStringList({"mine", "fake dns server", "Mine"}));
    // Another list reads the same rows in the same order.
    makeModel();
    EXPECT_EQ(shown().mid(3), QStringList({"mine", "fake dns server", "Mine"}));
    EXPECT_EQ(model->servers()[3].dnsServer.plaindnsserver().addresses(0), "1.1.1.1:53");
}

TEST_F(DnsServerListModelTest, EditKeepsIdAndPlaceAndRefusesAnotherShownName)
{
    makeModel();
    // The three added servers get the indexes 3, 4 and 5 after the defaults, so index 4 below is
    // "b". Each add is waited for, which fixes their order.
    for (const char* name : {"a", "b", "c"})
        testenv::get(model->addServer(plain(name)));
    // Kept from before the edits, to show later that a rename updates the same row instead of
    // replacing it.
    const qint64 id = model->servers()[4].id;
    EXPECT_EQ(testenv::failureOf(model->editServer(4, plain("a"))), QStringLiteral("Duplicate DNS server name"));
    EXPECT_EQ(testenv::failureOf(model->editServer(4, plain("Default Proxy DNS Server"))), QStringLiteral("Duplicate DNS server name"));
    // The edited server is left out of the duplicate check; otherwise a change of only its address
    // would be refused for its own name.
    EXPECT_EQ(testenv::failureOf(model->editServer(4, plain("b", "8.8.8.8:53"))), QString()) << "its own name";
    EXPECT_EQ(testenv::failureOf(model->editServer(4, plain("renamed", "9.9.9.9:53"))), QString());
    EXPECT_EQ(shown().mid(3), QStringList({"a", "renamed", "c"}));
    EXPECT_EQ(model->servers()[4].id, id);
    EXPECT_EQ(model->servers()[4].dnsServer.plaindnsserver().addresses(0), "9.9.9.9:53");
    // Read back from the store by id: a rename must reach both the name column and the name inside
    // the stored message.
    const auto row = testenv::get(store::managers(*database).dnsServers().byId(id).getOne());
    EXPECT_EQ(row.name, QStringLiteral("renamed"));
    EXPECT_EQ(row.dnsServer.name(), "renamed");
    // The defaults can be neither edited nor deleted.
    EXPECT_FALSE(testenv::failureOf(model->editServer(0, plain("x"))).isEmpty());
    // Unlike the edit, deleting a default does not fail; it just does nothing. Three defaults and
    // three stored servers still make 6.
    testenv::get(model->deleteServer(1));
    EXPECT_EQ(shown().size(), 6);

    testenv::get(model->deleteServer(3));
    EXPECT_EQ(shown().mid(3), QStringList({"renamed", "c"}));
    EXPECT_EQ(storedNames(), QStringList({"renamed", "c"}));
}

// A refused write leaves the list as stored; a failed delete is shown; a failed read
// leaves the defaults and its error.
TEST_F(DnsServerListModelTest, FailuresChangeNothing)
{
    makeModel();
    // Has to be stored before the triggers exist, since they refuse every later write.
    testenv::get(model->addServer(plain("kept")));
    // The triggers make SQLite itself abort the write, so the calls below pass the model's own
    // name checks and fail only in the store. Their text then shows that the store's error reaches
    // the future.
    testenv::waitFor(database->run([](store::Connection& c) {
        c.execute(QStringLiteral(
            "CREATE TRIGGER refuse_insert BEFORE INSERT ON dns_servers BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
        c.execute(QStringLiteral(
            "CREATE TRIGGER refuse_update BEFORE UPDATE ON dns_servers BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
        c.execute(QStringLiteral(
            "CREATE TRIGGER refuse_delete BEFORE DELETE ON dns_servers BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    }));
    EXPECT_THAT(testenv::failureOf(model->addServer(plain("new"))).toStdString(), ::testing::HasSubstr("refused by the test"));
    EXPECT_THAT(testenv::failureOf(model->editServer(3, plain("renamed"))).toStdString(), ::testing::HasSubstr("refused by the test"));
    EXPECT_THAT(testenv::failureOf(model->deleteServer(3)).toStdString(), ::testing::HasSubstr("refused by the test"));
    EXPECT_EQ(shown().mid(3), QStringList({"kept"}));
    // Three writes failed but only one bar is shown: a failed delete is announced by the model,
    // while a failed add or edit is reported through its future alone.
    ASSERT_EQ(notifier.bars().size(), 1u);
    EXPECT_TRUE(notifier.bars().front().text.startsWith(QStringLiteral("Failed to delete DNS server: ")));

    // Without the table the next model's read fails. It must still finish loading, and it then
    // offers just the defaults.
    testenv::waitFor(database->run([](store::Connection& c) { c.execute(QStringLiteral("DROP TABLE dns_servers")); }));
    makeModel();
    ASSERT_TRUE(model->loadError());
    EXPECT_THAT(model->loadError()->toStdString(), ::testing::HasSubstr("dns_servers"));
    EXPECT_EQ(shown(), QStringList({"Fake DNS Server", "Default Proxy DNS Server", "Default Direct DNS Server"}));
}

// A TUN start of a custom mode whose DNS rule names a stored server hands the
// development core that server, and only the servers the rules name.
class DnsStartTest : public LiveChangesTest {
protected:
    DnsStartTest()
    {
        // One reader over the test's database serves as both sources, so the mode and the servers
        // its rules name come from the same store.
        auto source = std::make_shared<core_control::StoreConfigReader>(*database);
        reader->customModeSource = source;
        reader->dnsServerSource = source;
    }
};

TEST_F(DnsStartTest, TunStartCarriesTheStoredServerTheRuleNames)
{
    // A precondition: the test is about a TUN start and stops here if the preferences have another
    // mode.
    ASSERT_EQ(prefs.inboundMode(), InboundMode::tun);
    DnsServerListModel servers(store::managers(*database));
    ASSERT_TRUE(waitUntil([&] { return !servers.isLoading(); }));
    zuel::DnsServerConfig mine = parsed(R"(name: "my doh" dohDnsServer { url: "https://dns.example/dns-query" } clientIp: "1.2.3.4")");
    testenv::get(servers.addServer(mine));
    // No rule names this server. It is stored only so that the count of servers at the end can
    // show it was left out.
    testenv::get(servers.addServer(parsed(R"(name: "unused" plainDnsServer { addresses: "9.9.9.9:53" })")));

    store::CustomRouteModesCompanion values;
    values.name = QStringLiteral("with dns");
    values.routerConfig = zuel::RouterConfig();
    zuel::DnsRules rules;
    zuel::DnsRuleConfig rule;
    rule.set_rulename("to my doh");
    rule.set_dnsservername("my doh");
    rule.add_domains()->set_value("example.com");
    insertRuleAtTop(rules, rule);
    // The same object is changed for the second rule; the first was copied into the list and keeps
    // its values. The domains are cleared, or this rule would match only example.com as well.
    rule.set_rulename("direct rest");
    rule.set_dnsservername(kDefaultDirectDnsServerName);
    rule.clear_domains();
    *rules.add_rules() = rule;
    values.dnsRules = rules;
    // Gives no row when the insert was ignored, for which the assertion below stops the test. The
    // row is needed because the routing event carries it.
    const std::optional<store::CustomRouteMode> row = testenv::get(store::managers(*database).customRouteModes().insertOrIgnore(values));
    ASSERT_TRUE(row);

    connect();
    proxyState->add(core_control::RoutingModeChangedEvent{*row});
    // Waits for a settled state: exactly one Start, connected, and no restart under way. The
    // request read next is then the one the core is running with.
    ASSERT_TRUE(
        waitUntil([&] { return calls("Start") == 1 && controller->status() == ZuelStatus::connected && !controller->restarting(); }));
    zuel::ElvoConfig started;
    ASSERT_TRUE(started.ParseFromString(devCore.lastRequest("Start")));
    const zuel::DnsConfig& dns = started.dns();
    ASSERT_EQ(dns.dnsrules_size(), 2);
    EXPECT_EQ(dns.dnsrules(0).dnsservername(), "my doh");
    EXPECT_EQ(dns.dnsrules(1).dnsservername(), kDefaultDirectDnsServerName);
    // Three defaults and two stored servers exist, but only the two named by rules are sent, in
    // the order of those rules.
    ASSERT_EQ(dns.dnsservers_size(), 2);
    // Compares the whole message, so the URL and the client IP must arrive exactly as they were
    // stored.
    EXPECT_EQ(text(dns.dnsservers(0)), text(mine));
    EXPECT_EQ(dns.dnsservers(1).name(), kDefaultDirectDnsServerName);
}

}  // namespace
