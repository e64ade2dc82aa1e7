#pragma once

#include "app/core_control/channels/channel_call.h"

#include "platform/embedding/standard_codec_serializer.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace kaliro::core_control {

// What the system-proxy plugin is asked to set. The second field is the plugin's;
// the application always leaves it empty (sent as none).
struct SystemProxySettings {
    std::optional<QString> server;  // host:port
    std::optional<QString> second;
    std::optional<QString> bypass;  // entries separated by ";"
    friend bool operator==(const SystemProxySettings&, const SystemProxySettings&) = default;
};

// SystemProxySettings on the system-proxy channels: custom type 129 followed by the
// list [server, second, bypass].
class SystemProxySettingsValue : public embedding::CustomChannelValue {
public:
    static constexpr std::uint8_t kTypeCode = 129;
    explicit SystemProxySettingsValue(SystemProxySettings settings) : m_settings(std::move(settings)) {}
    const SystemProxySettings& settings() const { return m_settings; }
    std::uint8_t typeCode() const override { return kTypeCode; }
    bool equals(const embedding::CustomChannelValue& other) const override;

private:
    SystemProxySettings m_settings;
};

class SystemProxyCodecSerializer : public embedding::StandardCodecSerializer {
public:
    static const SystemProxyCodecSerializer& instance();
    void writeValue(const embedding::ChannelValue& value, embedding::ByteWriter& out) const override;
    embedding::ChannelValue readValueOfType(std::uint8_t type, embedding::ByteReader& in) const override;
};

// The client of the system-proxy plugin's host API.
class SystemProxyHostApi {
public:
    explicit SystemProxyHostApi(embedding::BinaryMessenger& messenger);
    QFuture<void> setSystemProxy(const SystemProxySettings& settings);
    QFuture<void> removeSystemProxy();

private:
    embedding::StandardMessageCodec m_codec;
    ChannelCall m_call;
};

// The application's way to the system proxy: one client, installed once at start-up
// over the application's messenger. Calls fail with ChannelError ("channel-error"
// until a messenger is installed or when no plugin answers).
class SystemProxy {
public:
    static void install(embedding::BinaryMessenger& messenger);
    static QFuture<void> setSystemProxy(const SystemProxySettings& settings);
    static QFuture<void> removeSystemProxy();
};

}  // namespace kaliro::core_control
