/*
 * Builds a list of benchmark nodes whose every varied field comes from arithmetic on the index, so
 * row contents differ in a regular pattern and need no random source.
 */
#pragma once

#include "app/store/bench/benchmark_database.h"

#include <QList>

#include <string>

namespace kaliro::store::bench {

// Nodes shaped like an imported subscription: TLS over WebSocket, packed settings,
// a mix of test results and countries.
inline QList<OutboundHandler> nodeCatalogue(int count = kNodes)
{
    static const QString kCountries[] = {QString(), QStringLiteral("JP"), QStringLiteral("US"), QStringLiteral("DE")};
    QList<OutboundHandler> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        HandlerConfig config = catalogueNode(i);
        auto* outbound = config.mutable_outbound();
        outbound->mutable_transport()->mutable_websocket();
        outbound->mutable_transport()->mutable_tls()->set_servername("cdn-" + std::to_string(i % 50) + ".example.com");
        outbound->mutable_protocol()->set_type_url("type.googleapis.com/zuel.proxy.VlessClientConfig");
        outbound->mutable_protocol()->set_value(std::string(48, char('a' + i % 26)));
        OutboundHandler node(config);
        // Cycles through -1, 0 and 1, so a third of the nodes fall below the `ok >= 0` test of a
        // usable-only query.
        node.ok = i % 3 - 1;
        node.speed = (i * 37) % 1000 * 0.25;
        node.ping = (i * 53) % 700;
        node.selected = i % 10 == 0;
        // Indexes 0 to 3 give no country, DE, US and JP, then repeat.
        node.countryCode = kCountries[(i * 7) % 4];
        list << node;
    }
    return list;
}

}  // namespace kaliro::store::bench
