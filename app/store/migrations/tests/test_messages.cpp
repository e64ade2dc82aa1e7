/*
 * Builds protobuf messages from plain values, for tests to serialize and store as blobs.
 */
#include "app/store/migrations/tests/test_messages.h"

#include "zuel/proxy.pb.h"

namespace kaliro::store::testing {

zuel::OutboundHandlerConfig vlessHandler(const std::string& address, std::uint32_t port, const std::string& uuid)
{
    zuel::OutboundHandlerConfig handler;
    handler.set_address(address);
    handler.set_port(port);
    zuel::proxy::VlessClientConfig vless;
    vless.set_id(uuid);
    vless.set_flow("xtls-rprx-vision");
    // PackFrom serializes a copy into the Any together with its type name, so later changes to
    // `vless` would not reach the handler.
    handler.mutable_protocol()->PackFrom(vless);
    return handler;
}

zuel::common::geo::Domain domain(zuel::common::geo::DomainType type, const std::string& value)
{
    zuel::common::geo::Domain entry;
    entry.set_type(type);
    entry.set_value(value);
    return entry;
}

zuel::AppId appId(zuel::AppIdType type, const std::string& value)
{
    zuel::AppId id;
    id.set_type(type);
    id.set_value(value);
    return id;
}

zuel::common::geo::CIDR cidr(const QByteArray& address, std::uint32_t prefix)
{
    zuel::common::geo::CIDR network;
    // The address is copied as raw bytes by length, so zeros survive: 0A 00 00 00 stays four
    // bytes.
    network.set_ip(address.toStdString());
    network.set_prefix(prefix);
    return network;
}

}  // namespace kaliro::store::testing
