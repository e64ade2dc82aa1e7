/*
 * Makes sample protobuf messages and converts them to and from the blobs that tests bind and read
 * back.
 */
#pragma once

#include "zuel/common/geo.pb.h"
#include "zuel/geo_sets.pb.h"
#include "zuel/handler.pb.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kaliro::store::testing {

// Realistic stored values, as the application of each release wrote them.
zuel::OutboundHandlerConfig vlessHandler(const std::string& address, std::uint32_t port, const std::string& uuid);
zuel::common::geo::Domain domain(zuel::common::geo::DomainType type, const std::string& value);
zuel::AppId appId(zuel::AppIdType type, const std::string& value);
zuel::common::geo::CIDR cidr(const QByteArray& address, std::uint32_t prefix);

// Copies by length, since serialized data may contain zero bytes.
template <typename Message>
QByteArray bytesOf(const Message& message)
{
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The caller names Message, as a blob does not carry its type. A NULL value becomes an empty
// array, which parses to a default message when the type has no required fields; bytes that fail
// to parse throw.
template <typename Message>
Message parsed(const QVariant& blob)
{
    const QByteArray bytes = blob.toByteArray();
    Message message;
    if (!message.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size())))
        throw std::runtime_error("stored blob does not parse");
    return message;
}

}  // namespace kaliro::store::testing
