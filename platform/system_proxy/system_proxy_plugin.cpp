/*
 * Serves two channels, one that stores proxy settings and one that clears them. A set request is
 * decoded by a codec whose serializer turns type code 129 into a ProxySettingsValue; handleSet()
 * copies the settings out, stores them and answers with a wrapped result or error. The stored
 * value is shared with current() and guarded by a mutex. The handlers point at the plugin, so they
 * are installed in its constructor and removed in its destructor, which runs when the owning
 * registrar lets it go.
 */
#include "platform/system_proxy/system_proxy_plugin.h"

#include "platform/embedding/channel_error.h"
#include "platform/embedding/channel_names.h"

#include <iostream>

namespace kaliro::system_proxy {

using embedding::ChannelList;
using embedding::ChannelValue;

namespace {

const std::string kSetChannel = embedding::channelName("system_proxy.SystemProxyHostApi.setSystemProxy");
const std::string kRemoveChannel = embedding::channelName("system_proxy.SystemProxyHostApi.removeSystemProxy");

ChannelValue textOrNone(const std::optional<std::string>& text)
{
    return text ? ChannelValue(*text) : ChannelValue();
}

// Anything that is not a string becomes none, a number as well as null, so a field of the wrong
// type is not reported as an error.
std::optional<std::string> noneOrText(const ChannelValue& value)
{
    if (const auto* text = value.getIf<std::string>())
        return *text;
    return std::nullopt;
}

// The quotes keep an empty text, shown as "", apart from an absent one, shown as none.
std::string shown(const std::optional<std::string>& text)
{
    return text ? "\"" + *text + "\"" : std::string("none");
}

}  // namespace

bool ProxySettingsValue::equals(const embedding::CustomChannelValue& other) const
{
    // For a value of another class the cast gives null, and the two count as unequal.
    const auto* same = dynamic_cast<const ProxySettingsValue*>(&other);
    return same && same->settings == settings;
}

const ProxySettingsSerializer& ProxySettingsSerializer::instance()
{
    // Built on first use and kept until the program ends, so each plugin's codec can use the same
    // one.
    static const ProxySettingsSerializer serializer;
    return serializer;
}

void ProxySettingsSerializer::writeValue(const ChannelValue& value, embedding::ByteWriter& out) const
{
    if (const auto* custom = value.custom(kTypeCode)) {
        const ProxySettings& s = static_cast<const ProxySettingsValue*>(custom)->settings;
        out.putByte(kTypeCode);
        // All three places are written even when empty, because the reader tells the fields apart
        // by position alone.
        StandardCodecSerializer::writeValue(ChannelList{textOrNone(s.server), textOrNone(s.second), textOrNone(s.bypass)}, out);
        return;
    }
    StandardCodecSerializer::writeValue(value, out);
}

ChannelValue ProxySettingsSerializer::readValueOfType(std::uint8_t type, embedding::ByteReader& in) const
{
    if (type != kTypeCode)
        return StandardCodecSerializer::readValueOfType(type, in);
    // Reads the complete value after the code byte, whatever its type, so that the reader stands
    // at the next value afterwards.
    const ChannelValue fields = readValue(in);
    const auto* list = fields.getIf<ChannelList>();
    // A value that is no list, or one that is too short, yields null for the missing places. A
    // list holding just "a" gives server "a" and none for the other two; items past the third are
    // ignored.
    const auto at = [&](size_t i) { return list && i < list->size() ? (*list)[i] : ChannelValue(); };
    return ChannelValue(std::make_shared<const ProxySettingsValue>(ProxySettings{noneOrText(at(0)), noneOrText(at(1)), noneOrText(at(2))}));
}

SystemProxyPlugin::SystemProxyPlugin(embedding::BinaryMessenger& messenger) : m_messenger(messenger)
{
    m_messenger.setMessageHandler(kSetChannel, [this](embedding::ChannelMessage message, embedding::ChannelReply reply) {
        reply(handleSet(message));
    });
    m_messenger.setMessageHandler(kRemoveChannel, [this](embedding::ChannelMessage, embedding::ChannelReply reply) {
        reply(handleRemove());
    });
}

SystemProxyPlugin::~SystemProxyPlugin()
{
    // Both handlers capture `this` and must be gone before the object is. The messenger therefore
    // has to outlive the plugin.
    m_messenger.setMessageHandler(kSetChannel, {});
    m_messenger.setMessageHandler(kRemoveChannel, {});
}

std::optional<ProxySettings> SystemProxyPlugin::current() const
{
    std::lock_guard lock(m_mutex);
    return m_current;
}

embedding::ChannelMessage SystemProxyPlugin::handleSet(const embedding::ChannelMessage& message)
{
    // Decoding throws on malformed bytes. Catching it here turns the failure into an error reply,
    // so the sender still gets an answer.
    try {
        const ChannelValue request = m_codec.decodeMessage(message);
        const auto* arguments = request.getIf<ChannelList>();
        // Requires a list of exactly one argument carrying code 129; anything else leaves `custom`
        // null and gets the error reply.
        const auto* custom = arguments && arguments->size() == 1 ? arguments->front().custom(ProxySettingsSerializer::kTypeCode) : nullptr;
        if (!custom)
            return m_codec.encodeMessage(embedding::wrapErrorMessage("setSystemProxy expects one SystemProxySettings"));
        // The cast relies on this codec's serializer, which creates a ProxySettingsValue for that
        // code.
        const ProxySettings settings = static_cast<const ProxySettingsValue*>(custom)->settings;
        {
            // The lock covers the assignment alone, so logging and encoding don't hold up a caller
            // of current().
            std::lock_guard lock(m_mutex);
            m_current = settings;
        }
        std::cerr << "system proxy set (kept only; the desktop's settings are not changed): server " << shown(settings.server)
                  << ", bypass " << shown(settings.bypass) << std::endl;
        return m_codec.encodeMessage(embedding::wrapResult(ChannelValue()));
    } catch (const std::exception& e) {
        return m_codec.encodeMessage(embedding::wrapErrorMessage(e.what()));
    }
}

embedding::ChannelMessage SystemProxyPlugin::handleRemove()
{
    {
        std::lock_guard lock(m_mutex);
        // Removing when nothing is set is no error: the value stays empty and the reply is the
        // same success.
        m_current.reset();
    }
    std::cerr << "system proxy removed (kept only; the desktop's settings are not changed)" << std::endl;
    return m_codec.encodeMessage(embedding::wrapResult(ChannelValue()));
}

}  // namespace kaliro::system_proxy

void SystemProxyPluginRegisterWithRegistrar(KaliroPluginRegistrarRef handle)
{
    auto* registrar = kaliro::embedding::PluginRegistrar::fromHandle(handle);
    // The plugin uses the messenger of the registrar that owns it.
    registrar->addPlugin(std::make_unique<kaliro::system_proxy::SystemProxyPlugin>(registrar->messenger()));
}
