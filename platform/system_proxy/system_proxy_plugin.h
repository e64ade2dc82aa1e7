#pragma once

#include "platform/embedding/binary_messenger.h"
#include "platform/embedding/plugin_registrar.h"
#include "platform/embedding/standard_message_codec.h"

#include <mutex>
#include <optional>
#include <string>

// Registers the system-proxy plugin: installs its two channel handlers on the
// registrar's messenger and hands the plugin to the registrar.
extern "C" void SystemProxyPluginRegisterWithRegistrar(KaliroPluginRegistrarRef registrar);

namespace kaliro::system_proxy {

// The settings of a setSystemProxy request: three optional texts.
struct ProxySettings {
    std::optional<std::string> server;
    std::optional<std::string> second;
    std::optional<std::string> bypass;
    friend bool operator==(const ProxySettings&, const ProxySettings&) = default;
};

// Reads and writes ProxySettings as custom type 129 followed by the list of its fields.
class ProxySettingsSerializer : public embedding::StandardCodecSerializer {
public:
    static constexpr std::uint8_t kTypeCode = 129;
    static const ProxySettingsSerializer& instance();
    void writeValue(const embedding::ChannelValue& value, embedding::ByteWriter& out) const override;
    embedding::ChannelValue readValueOfType(std::uint8_t type, embedding::ByteReader& in) const override;
};

class ProxySettingsValue : public embedding::CustomChannelValue {
public:
    explicit ProxySettingsValue(ProxySettings settings) : settings(std::move(settings)) {}
    std::uint8_t typeCode() const override { return ProxySettingsSerializer::kTypeCode; }
    bool equals(const embedding::CustomChannelValue& other) const override;
    ProxySettings settings;
};

// The Linux stand-in for the system-proxy plugin: it keeps the requested setting and
// logs it, and changes nothing on the desktop.
class SystemProxyPlugin : public embedding::Plugin {
public:
    explicit SystemProxyPlugin(embedding::BinaryMessenger& messenger);
    ~SystemProxyPlugin() override;

    // The setting last set, none after a removal or before any request.
    std::optional<ProxySettings> current() const;

private:
    embedding::ChannelMessage handleSet(const embedding::ChannelMessage& message);
    embedding::ChannelMessage handleRemove();

    embedding::BinaryMessenger& m_messenger;
    embedding::StandardMessageCodec m_codec{ProxySettingsSerializer::instance()};
    mutable std::mutex m_mutex;
    std::optional<ProxySettings> m_current;
};

}  // namespace kaliro::system_proxy
