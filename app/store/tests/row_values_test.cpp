/*
 * Checks how store rows and companions become column maps, display text, edited copies and
 * integrity reports. Most tests build a few values, list them in a table of named cases and
 * compare the results in one loop, so a failure names its case. The distinction running through
 * them is between an absent field, which is left out of a write, and a present null, which is
 * written as NULL. The helpers at the top turn column maps into plain strings, so that a whole map
 * can be compared at once.
 */
#include "app/store/integrity_check.h"
#include "app/store/row_values.h"

#include <gtest/gtest.h>

namespace kaliro::store {
namespace {

// Companion fields take their column's values without narrowing.
static_assert(!std::is_constructible_v<ColumnValue<bool>, const char*>);
static_assert(!std::is_constructible_v<ColumnValue<qint64>, double>);
// Null is accepted only where the field type is itself optional, so clearing a column that is not
// nullable fails at compile time rather than in SQLite.
static_assert(!std::is_constructible_v<ColumnValue<QString>, std::nullopt_t>);
static_assert(std::is_constructible_v<ColumnValue<std::optional<QString>>, std::nullopt_t>);

// The null test comes first and the blob is what remains at the end: std::get throws
// std::bad_variant_access if the value holds another alternative, so a new alternative in SqlValue
// needs its own branch here.
QString text(const SqlValue& value)
{
    if (isNull(value))
        return QStringLiteral("NULL");
    if (const auto* i = std::get_if<qint64>(&value))
        return QString::number(*i);
    if (const auto* d = std::get_if<double>(&value))
        return QString::number(*d);
    // The quotes keep the text '7' apart from the integer 7 in an expected string. Quotes inside
    // the text are not escaped, so the result is for comparison and not for running as SQL.
    if (const auto* s = std::get_if<QString>(&value))
        return QLatin1Char('\'') + *s + QLatin1Char('\'');
    return QStringLiteral("x'") + QString::fromLatin1(std::get<QByteArray>(value).toHex()) + QLatin1Char('\'');
}

// "column=value, ..." of a column map, in its order.
QString describe(const ColumnMap& map)
{
    QStringList parts;
    for (const ColumnMap::Entry& e : map.entries())
        parts << e.column + QLatin1Char('=') + text(e.value);
    return parts.join(QStringLiteral(", "));
}

GeositeConfig geosite(const char* code)
{
    GeositeConfig config;
    config.add_codes(code);
    return config;
}

// Assigning std::nullopt makes a field present and gives remark=NULL, while an untouched field
// yields no entry at all. Mixing the two up would make an edit of one column wipe others, or make
// clearing a column do nothing.
TEST(ColumnMap, HoldsPresentColumnsOnlyAndBindsPresentNulls)
{
    CommonSshKeysCompanion clearRemark;
    clearRemark.remark = std::nullopt;
    CommonSshKeysCompanion keepRemark;
    keepRemark.name = QStringLiteral("office");

    AtomicDomainSetsCompanion domainSet;
    domainSet.geositeConfig = std::nullopt;
    domainSet.clashRuleUrls = QStringList{"https://a/1", "https://b/2"};
    AtomicDomainSetsCompanion withMessage;
    // The serialized form can be followed by hand: 0a is the tag of field 1 with a length, 03 the
    // length, and 67 66 77 the letters of gfw. That gives the x'0a03676677' expected below.
    withMessage.geositeConfig = geosite("gfw");
    withMessage.rowid = 7;

    struct Case {
        const char* name;
        ColumnMap map;
        const char* expected;
    };
    // For full rows the second argument decides about nulls: true leaves the column out, false
    // binds NULL. The same key row with id 2 therefore gives two entries in one case and three in
    // the other.
    const Case cases[] = {
        {"empty companion", columnMap(SubscriptionsCompanion{}), ""},
        {"present null clears", columnMap(clearRemark), "remark=NULL"},
        {"absent keeps", columnMap(keepRemark), "name='office'"},
        {"optional message null, list as compact JSON", columnMap(domainSet),
         R"(geosite_config=NULL, clash_rule_urls='["https://a/1","https://b/2"]')"},
        {"message serialized, rowid last", columnMap(withMessage), "geosite_config=x'0a03676677', rowid=7"},
        {"row with nulls left out", columnMap(CommonSshKey{2, "office", std::nullopt}, true), "id=2, name='office'"},
        {"row with nulls bound", columnMap(CommonSshKey{2, "office", std::nullopt}, false), "id=2, name='office', remark=NULL"},
        {"auth method as its index", columnMap(SshServer{1, "s", "a", "k", std::nullopt, AuthMethod::sshKey}, true),
         "id=1, name='s', address='a', storage_key='k', auth_method=1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(c.map), QString::fromUtf8(c.expected)) << c.name;
}

// The node carries a secret address and the subscription link a token in its query. The expected
// texts keep only the size of the config and the scheme and host of the link, so both can appear
// in messages without leaking either.
TEST(TextForm, ShowsFieldsButNeverSecrets)
{
    CommonSshKeysCompanion onlyName;
    onlyName.name = QStringLiteral("office");
    HandlerConfig config;
    config.mutable_outbound()->set_address("secret.example");
    config.mutable_outbound()->set_port(443);
    OutboundHandler node(config);
    node.id = 3;
    Subscription subscription{1, "Mine", "https://sub.example.com/api/v1/client?token=SECRET", 1.5, std::nullopt, "", "", 10, 20, true};
    const QString nodeText = toString(node);

    struct Case {
        const char* name;
        QString actual;
        QString expected;
    };
    const Case cases[] = {
        {"row with null", toString(CommonSshKey{2, "office", std::nullopt}), "CommonSshKey(id: 2, name: office, remark: null)"},
        {"companion with absent fields", toString(onlyName),
         "CommonSshKeysCompanion(id: Value.absent(), name: Value(office), remark: Value.absent())"},
        {"companion rowid last", toString(OutboundHandlerGroupsCompanion{}),
         "OutboundHandlerGroupsCompanion(name: Value.absent(), placeOnTop: Value.absent(), rowid: Value.absent())"},
        {"link shows scheme and host only", toString(subscription),
         "Subscription(id: 1, name: Mine, link: https://sub.example.com, remainingData: 1.5, endTime: null, website: , "
         "description: , lastUpdate: 10, lastSuccessUpdate: 20, placeOnTop: true)"},
        {"lists and auth method", toString(AppSet{"proxy", QStringList{"u1", "u2"}}) + toString(SshServer{1, "s", "a", "k", "DE", AuthMethod::password}),
         "AppSet(name: proxy, clashRuleUrls: [u1, u2])SshServer(id: 1, name: s, address: a, storageKey: k, country: DE, authMethod: AuthMethod.password)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;

    EXPECT_FALSE(nodeText.contains(QLatin1String("secret.example")));
    // The size is asked of the message instead of written as a number, so the check survives a
    // change of the fields set above. The node text is printed on failure.
    EXPECT_TRUE(nodeText.contains(QStringLiteral("config: <zuel.HandlerConfig, %1 bytes>").arg(config.ByteSizeLong()))) << nodeText.toStdString();
}

TEST(RowEquality, ComparesEveryFieldByContent)
{
    // The length is given because the constructor would otherwise measure the bytes as a
    // zero-terminated string.
    const App withIcon{1, "set", AppIdMessage(), QByteArray("\x01\x02", 2)};
    App sameIcon = withIcon;
    App nullIcon = withIcon;
    nullIcon.icon = std::nullopt;
    App emptyIcon = withIcon;
    // This optional holds a value, an empty array, whereas nullIcon holds none. The two must stay
    // unequal, since one stores an empty blob and the other NULL.
    emptyIcon.icon = QByteArray();
    // Both rows are built separately, so their lists and messages share no data and equality can
    // only come from the contents.
    AtomicDomainSet a{"CN", geosite("cn"), false, QStringList{"u"}};
    AtomicDomainSet b{"CN", geosite("cn"), false, QStringList{"u"}};
    AtomicDomainSet otherMessage{"CN", geosite("gfw"), false, QStringList{"u"}};
    AtomicDomainSet noMessage{"CN", std::nullopt, false, QStringList{"u"}};

    EXPECT_EQ(withIcon, sameIcon);
    // Equal rows must hash equally or QSet and QHash would miss them. Unequal rows are not checked
    // for different hashes, because collisions are allowed.
    EXPECT_EQ(qHash(withIcon), qHash(sameIcon));
    EXPECT_NE(nullIcon, emptyIcon);
    EXPECT_EQ(a, b);  // lists by content, not by identity
    EXPECT_EQ(qHash(a, 5), qHash(b, 5));
    EXPECT_NE(a, otherMessage);
    EXPECT_NE(a, noMessage);

    OutboundHandler node;
    OutboundHandler marked = node;
    marked.marked = true;
    EXPECT_EQ(node, marked);  // list state is not stored
}

TEST(RowCopies, ReplaceOnlyWhatIsGiven)
{
    GreatDomainSetConfig config;
    config.set_name("n");
    const GreatDomainSet set{"old", "opposite", config};
    EXPECT_EQ(set.copyWith("new").oppositeName, std::optional<QString>("opposite"));
    // Leaving the argument out keeps "opposite", as the check before shows, so clearing needs a
    // present null: std::nullopt wrapped in a ColumnValue.
    EXPECT_EQ(set.copyWith("new", ColumnValue<std::optional<QString>>(std::nullopt)).oppositeName, std::nullopt);
    EXPECT_EQ(set.copyWith("new").name, "new");

    const SshServer server{4, "a", "1.2.3.4", "key-4", "DE", AuthMethod::password};
    const SshServer edited = server.copyWith("b", "5.6.7.8", AuthMethod::sshKey);
    // Id 4, key-4 and DE come through unchanged because copyWith was not given them. The extra
    // parentheses are needed, as the preprocessor would otherwise split the braced list at its
    // commas into several macro arguments.
    EXPECT_EQ(edited, (SshServer{4, "b", "5.6.7.8", "key-4", "DE", AuthMethod::sshKey}));
}

TEST(IntegrityCheck, ReportsEveryFailureWithItsText)
{
    const QString required = QStringLiteral("This value was required, but isn't present");
    const QString notNullable =
        QStringLiteral("This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");

    // On insert this lacks lastUpdate and lastSuccessUpdate. The other absent fields are not
    // reported, being nullable, defaulted or, for id, assigned by SQLite.
    SubscriptionsCompanion nameAndLink;
    nameAndLink.name = QStringLiteral("n");
    nameAndLink.link = QStringLiteral("https://h/p");
    CommonSshKeysCompanion nullRemark;
    nullRemark.name = QStringLiteral("k");
    nullRemark.remark = std::nullopt;
    SshServersCompanion noAuthMethod;
    noAuthMethod.name = QStringLiteral("s");
    noAuthMethod.address = QStringLiteral("a");
    noAuthMethod.storageKey = QStringLiteral("k");
    SshServersCompanion noStorageKey = noAuthMethod;
    noStorageKey.storageKey = ColumnValue<QString>::absent();
    ColumnMap nullName;  // what an untyped writer could hand in
    nullName.add(QStringLiteral("name"), nullptr);

    // Hides the describe for column maps within this test and keeps the order of the failures,
    // which the cases compare too.
    auto describe = [](const IntegrityReport& report) {
        QStringList parts;
        for (const auto& failure : report.failures)
            parts << failure.field + QStringLiteral(": ") + failure.message;
        return parts;
    };
    struct Case {
        const char* name;
        IntegrityReport report;
        QStringList expected;
    };
    // The flag tells insert from update. An absent required field fails only on insert, since an
    // update leaves that column as it is, but a present null in a not-nullable column fails in
    // both.
    const Case cases[] = {
        {"missing required on insert, in table order", checkIntegrity(nameAndLink, true),
         {"lastUpdate: " + required, "lastSuccessUpdate: " + required}},
        {"the same as an update", checkIntegrity(nameAndLink, false), {}},
        {"nullable null passes", checkIntegrity(nullRemark, true), {}},
        {"empty node passes (config is left to SQLite)", checkIntegrity(OutboundHandlersCompanion{}, true), {}},
        {"auth method is left to SQLite", checkIntegrity(noAuthMethod, true), {}},
        {"storage key is required", checkIntegrity(noStorageKey, true), {"storageKey: " + required}},
        {"null in a not-nullable column, insert", checkIntegrity(OutboundHandlerGroupsTable::def(), nullName, true), {"name: " + notNullable}},
        {"null in a not-nullable column, update", checkIntegrity(OutboundHandlerGroupsTable::def(), nullName, false), {"name: " + notNullable}},
        {"row with null list passes", checkIntegrity(AtomicDomainSet{"x", std::nullopt, false, std::nullopt}, true), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(c.report), c.expected) << c.name;

    try {
        requireIntegrity(nameAndLink, true);
        // Reached only if nothing was thrown; FAIL records the failure and leaves the test.
        FAIL() << "no error";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.message(),
                  "Sorry, SubscriptionsCompanion(id: Value.absent(), name: Value(n), link: Value(https://h), remainingData: Value.absent(), "
                  "endTime: Value.absent(), website: Value.absent(), description: Value.absent(), lastUpdate: Value.absent(), "
                  "lastSuccessUpdate: Value.absent(), placeOnTop: Value.absent()) cannot be used for that because: \n"
                  "• lastUpdate: " + required + "\n• lastSuccessUpdate: " + required + "\n");
    }
}

}  // namespace
}  // namespace kaliro::store
