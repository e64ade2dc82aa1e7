/*
 * Checks, without a database, which stored values a node's configuration yields and how a row is
 * copied. The configurations are built in memory, mostly through withTransport, and the tests look
 * only at the plain values that nodeSni, toCompanion and copyWith give back.
 */
#include "app/store/dao/node_values.h"
#include "app/store/row_values.h"

#include <gtest/gtest.h>

namespace kaliro::store {
namespace {

// Calling mutable_transport() already creates the transport, so a `shape` that does nothing still
// leaves one present, with no security chosen.
HandlerConfig withTransport(const std::function<void(zuel::TransportConfig&)>& shape)
{
    HandlerConfig config;
    config.mutable_outbound()->set_tag("n");
    shape(*config.mutable_outbound()->mutable_transport());
    return config;
}

TEST(NodeValues, SniIsTheTlsServerNameOfTheTransport)
{
    // The hop does have a TLS server name, yet the chain case expects an empty SNI: hops are not
    // searched.
    HandlerConfig chain;
    chain.mutable_chain()->add_handlers()->mutable_transport()->mutable_tls()->set_servername("hop.example");
    HandlerConfig hysteria2;  // its TLS lives in the protocol settings, there is no transport
    hysteria2.mutable_outbound()->set_tag("h2");
    struct Case {
        const char* name;
        HandlerConfig config;
        QString sni;
    };
    // Only a TLS server name on the outbound's own transport counts. Reality keeps its names in a
    // list of its own, and that case expects an empty string too.
    const Case cases[] = {
        {"tls", withTransport([](auto& t) { t.mutable_tls()->set_servername("cdn.example"); }), QStringLiteral("cdn.example")},
        {"reality", withTransport([](auto& t) { t.mutable_reality()->add_servernames("www.example"); }), QString()},
        {"no security", withTransport([](auto& t) { t.mutable_tcp(); }), QString()},
        {"hysteria2", hysteria2, QString()},
        {"chain", chain, QString()},
        {"empty", HandlerConfig(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nodeSni(c.config), c.sni);
    }
}

TEST(NodeValues, ToCompanionGivesTheStoredColumnsAndLeavesTheTestTimesAbsent)
{
    OutboundHandler row(withTransport([](auto& t) { t.mutable_tls()->set_servername("cdn.example"); }));
    row.id = 17;
    row.ok = -1;
    row.countryCode = QStringLiteral("NL");
    const ColumnMap map = columnMap(toCompanion(row));
    // QStringList compares in order, so this pins the column order as well as the set. The id is
    // not among the columns although the row has id 17.
    EXPECT_EQ(map.columns(), (QStringList{"selected", "country_code", "sni", "speed", "ping", "ok", "server_ip", "config", "sub_id"}));
    EXPECT_EQ(std::get<QString>(*map.find(QStringLiteral("sni"))), QStringLiteral("cdn.example"));
    EXPECT_TRUE(isNull(*map.find(QStringLiteral("sub_id")))) << "a node of no subscription writes NULL";
    EXPECT_EQ(std::get<qint64>(*map.find(QStringLiteral("ok"))), -1);
}

TEST(NodeValues, CopyWithReplacesWhatIsGivenAndClearsTheFoundAddress)
{
    OutboundHandler row(withTransport([](auto&) {}));
    row.id = 3;
    row.ping = 80;
    row.serverIp = QStringLiteral("192.0.2.9");
    row.countryCode = QStringLiteral("SE");
    row.subId = 4;
    row.protocolLabel = QStringLiteral("VLESS");

    OutboundHandlerChanges changes;
    changes.latencyTesting = true;
    changes.marked = true;
    const OutboundHandler copy = copyWith(row, changes);
    EXPECT_TRUE(copy.latencyTesting);
    EXPECT_TRUE(copy.marked);
    EXPECT_EQ(copy.ping, 80);
    EXPECT_EQ(copy.subId, std::optional<qint64>(4)) << "no replacement keeps the subscription";
    EXPECT_EQ(copy.countryCode, QStringLiteral("SE"));
    // Neither of these two was named in `changes`: every copy drops the found address, and the
    // label is not carried over either.
    EXPECT_TRUE(copy.serverIp.isEmpty());
    EXPECT_FALSE(copy.protocolLabel.has_value());

    changes = {};
    changes.subId = 9;
    changes.ok = 1;
    // Starts from `copy`, not `row`, so the flags set by the first call are what must survive
    // here.
    const OutboundHandler moved = copyWith(copy, changes);
    EXPECT_EQ(moved.subId, std::optional<qint64>(9));
    EXPECT_EQ(moved.ok, 1);
    EXPECT_TRUE(moved.latencyTesting) << "flags not given stay";
}

}  // namespace
}  // namespace kaliro::store
