/*
 * Reads a VMess link, which is Base64 of a JSON object and not a URL. fieldsOf flattens the object
 * into a map of strings, and decodeVmessLink checks the id, alter id and address in it. It then
 * renames some keys so that linkTransport can serve this format as it does the URL-like links.
 */
#include "platform/core_library/share_links/link_error.h"
#include "platform/core_library/share_links/link_text.h"
#include "platform/core_library/share_links/link_transport.h"
#include "platform/core_library/share_links/node_config.h"
#include "platform/core_library/share_links/protocol_links.h"

#include "zuel/proxy.pb.h"

#include <google/protobuf/struct.pb.h>
#include <google/protobuf/util/json_util.h>

#include <cmath>

namespace kaliro::devcore {

namespace {

// Fields are written as strings, numbers or switches, depending on who made the link.
std::string textOf(const google::protobuf::Value& value)
{
    if (value.kind_case() == google::protobuf::Value::kStringValue)
        return value.string_value();
    if (value.kind_case() == google::protobuf::Value::kNumberValue) {
        // JSON numbers arrive as doubles, so 443 and 443.0 both become "443", while 443.5 falls
        // through to the text below.
        const double number = value.number_value();
        // Only whole numbers a port or an id can be; the cast needs the range check.
        if (std::isfinite(number) && std::fabs(number) < 1e15 && number == std::floor(number))
            return std::to_string(static_cast<long long>(number));
        // This is deliberately not empty: an empty "aid" would count as missing and become 0,
        // while this text goes to decimalNumber.
        return "not a whole number";
    }
    if (value.kind_case() == google::protobuf::Value::kBoolValue)
        return value.bool_value() ? "true" : "false";
    // A null, a list or an object reads as empty text, the same as an empty string.
    return {};
}

zuel::proxy::SecurityType securityNamed(const std::string& scy)
{
    // Case does not matter, and an empty name means automatic choice. An unknown name is refused
    // and not replaced by a default.
    const std::string name = lowerCase(scy);
    if (name.empty() || name == "auto")
        return zuel::proxy::SecurityType_AUTO;
    if (name == "aes-128-gcm")
        return zuel::proxy::SecurityType_AES128_GCM;
    if (name == "chacha20-poly1305")
        return zuel::proxy::SecurityType_CHACHA20_POLY1305;
    if (name == "none")
        return zuel::proxy::SecurityType_NONE;
    if (name == "zero")
        return zuel::proxy::SecurityType_ZERO;
    throw LinkError("the VMess security \"" + toUtf8(name.substr(0, 32)) + "\" is not supported");
}

LinkParams fieldsOf(std::string_view rest)
{
    // A "#name" after the Base64 is cut off; without a '#', find gives npos and the whole rest is
    // taken. The node's name comes from the "ps" field.
    const std::optional<std::string> json = decodeBase64(rest.substr(0, rest.find('#')));
    if (!json || !isUtf8(*json))
        throw LinkError("the VMess link is not Base64 of JSON text");
    // A Struct stands for a JSON object, so a list or a bare value at the top level fails to
    // parse.
    google::protobuf::Struct object;
    if (!google::protobuf::util::JsonStringToMessage(*json, &object).ok())
        throw LinkError("the VMess link does not hold a JSON object");
    LinkParams fields;
    for (const auto& field : object.fields())
        fields[field.first] = textOf(field.second);
    return fields;
}

}  // namespace

zuel::OutboundHandlerConfig decodeVmessLink(std::string_view rest)
{
    const LinkParams fields = fieldsOf(rest);
    zuel::proxy::VmessClientConfig vmess;
    vmess.set_id(param(fields, "id"));
    if (vmess.id().empty())
        throw LinkError("the link has no user id");
    const std::string alterId = param(fields, "aid");
    // An empty alter id means 0; text that decimalNumber refuses gives nullopt and rejects the
    // link.
    const std::optional<uint32_t> alter = alterId.empty() ? std::optional<uint32_t>(0) : decimalNumber(alterId);
    if (!alter)
        throw LinkError("the alter id is not a number");
    vmess.set_alterid(*alter);
    vmess.set_security(securityNamed(param(fields, "scy")));
    const std::string address = param(fields, "add");
    if (address.empty())
        throw LinkError("the link has no server address");

    // The JSON names the transport `net`, its header `type` and the security `tls`; the
    // path holds the gRPC service name and the mKCP seed.
    LinkParams params = fields;
    // `params` starts as a copy, so keys that are not renamed pass through. The values are read
    // from `fields` because "type" is overwritten first: with net "ws" and type "none", reading
    // `params` on the next line would give the header type "ws".
    params["type"] = param(fields, "net");
    params["headerType"] = param(fields, "type");
    params["security"] = param(fields, "tls");
    params["serviceName"] = param(fields, "path");
    params["seed"] = param(fields, "path");
    zuel::OutboundHandlerConfig config = nodeConfig(param(fields, "ps"), address, portNumber(param(fields, "port")), vmess);
    *config.mutable_transport() = linkTransport(params, "none");
    return config;
}

}  // namespace kaliro::devcore
