/*
 * Sets and removes the system proxy over two host channels. The static SystemProxy functions go
 * through withClient to one shared client, which install() must have created first; until then
 * they return a failed future. The client sends through ChannelCall with a codec whose serializer
 * adds one custom type, the proxy settings, and leaves other values to the standard serializer. A
 * mutex guards the shared client pointer.
 */
#include "app/core_control/channels/system_proxy.h"

#include "app/core_control/channels/channel_text.h"

#include "platform/embedding/channel_names.h"

#include <memory>
#include <mutex>

namespace kaliro::core_control {

using embedding::ChannelList;
using embedding::ChannelValue;

namespace {

constexpr auto kSetChannel = "system_proxy.SystemProxyHostApi.setSystemProxy";
constexpr auto kRemoveChannel = "system_proxy.SystemProxyHostApi.removeSystemProxy";

}  // namespace

// The pointer cast gives null for another custom type, so such a value compares unequal instead of
// throwing.
bool SystemProxySettingsValue::equals(const embedding::CustomChannelValue& other) const
{
    const auto* same = dynamic_cast<const SystemProxySettingsValue*>(&other);
    return same && same->m_settings == m_settings;
}

const SystemProxyCodecSerializer& SystemProxyCodecSerializer::instance()
{
    // Built on first use, thread-safely, and kept until the process exits, so codecs may refer to
    // it at any time in between.
    static const SystemProxyCodecSerializer serializer;
    return serializer;
}

void SystemProxyCodecSerializer::writeValue(const ChannelValue& value, embedding::ByteWriter& out) const
{
    // The static_cast below relies on this type code belonging to SystemProxySettingsValue alone.
    if (const auto* custom = value.custom(SystemProxySettingsValue::kTypeCode)) {
        const auto& settings = static_cast<const SystemProxySettingsValue*>(custom)->settings();
        out.putByte(SystemProxySettingsValue::kTypeCode);
        // After the type byte the fields follow as a list in fixed order: server, second, bypass.
        // readValueOfType reads them by position, so both must change together. A missing text is
        // written as null and keeps its place.
        StandardCodecSerializer::writeValue(
            ChannelList{textOrNone(settings.server), textOrNone(settings.second), textOrNone(settings.bypass)}, out);
        return;
    }
    // The request of setSystemProxy is itself a list, so it comes through here first; its settings
    // element has to return to this override to be written.
    StandardCodecSerializer::writeValue(value, out);
}

ChannelValue SystemProxyCodecSerializer::readValueOfType(std::uint8_t type, embedding::ByteReader& in) const
{
    if (type != SystemProxySettingsValue::kTypeCode)
        return StandardCodecSerializer::readValueOfType(type, in);
    // The type byte is already consumed; what follows is a complete value with a type of its own.
    const ChannelValue fields = readValue(in);
    const auto* list = fields.getIf<ChannelList>();
    // Missing fields read as none: a list of one text gives a server with no second and no bypass,
    // and a value that is not a list gives three empty fields.
    const auto at = [&](size_t i) { return list && i < list->size() ? (*list)[i] : ChannelValue(); };
    return ChannelValue(std::make_shared<const SystemProxySettingsValue>(
        SystemProxySettings{noneOrText(at(0)), noneOrText(at(1)), noneOrText(at(2))}));
}

SystemProxyHostApi::SystemProxyHostApi(embedding::BinaryMessenger& messenger)
    : m_codec(SystemProxyCodecSerializer::instance()), m_call(messenger, m_codec)
{
}

QFuture<void> SystemProxyHostApi::setSystemProxy(const SystemProxySettings& settings)
{
    return m_call.sendForNothing(embedding::channelName(kSetChannel),
                                 ChannelList{ChannelValue(std::make_shared<const SystemProxySettingsValue>(settings))});
}

QFuture<void> SystemProxyHostApi::removeSystemProxy()
{
    return m_call.sendForNothing(embedding::channelName(kRemoveChannel), ChannelValue());
}

namespace {
std::mutex g_mutex;
std::unique_ptr<SystemProxyHostApi> g_client;  // the one client, kept for the process

template <typename Call>
QFuture<void> withClient(const char* channel, Call call)
{
    // Held while `call` issues its request, so install() cannot replace the client meanwhile, but
    // not until the reply comes. The mutex is not recursive: `call` must not re-enter SystemProxy
    // on the same thread.
    std::unique_lock lock(g_mutex);
    if (!g_client) {
        lock.unlock();
        // The same code and text as ChannelCall gives for a channel that does not answer, so
        // callers handle both alike.
        return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(
            ChannelError(QStringLiteral("channel-error"),
                         QStringLiteral("Unable to establish connection on channel: \"%1\".")
                             .arg(QString::fromStdString(embedding::channelName(channel))))));
    }
    return call(*g_client);
}
}  // namespace

void SystemProxy::install(embedding::BinaryMessenger& messenger)
{
    std::lock_guard lock(g_mutex);
    // A second install destroys the earlier client, whose pending replies must have arrived by
    // then because their callbacks use its codec.
    g_client = std::make_unique<SystemProxyHostApi>(messenger);
}

QFuture<void> SystemProxy::setSystemProxy(const SystemProxySettings& settings)
{
    // Capturing `settings` by reference is enough, as withClient runs the lambda before it
    // returns.
    return withClient(kSetChannel, [&](SystemProxyHostApi& client) { return client.setSystemProxy(settings); });
}

QFuture<void> SystemProxy::removeSystemProxy()
{
    return withClient(kRemoveChannel, [](SystemProxyHostApi& client) { return client.removeSystemProxy(); });
}

}  // namespace kaliro::core_control
