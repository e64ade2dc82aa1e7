/*
 * Typed front ends for two host APIs: each method names its channel, packs its arguments and lets
 * ChannelCall send them and settle the future. Methods without arguments pass a null value, which
 * ChannelCall sends as an empty message. The two elevation checks differ in their channel.
 */
#include "app/core_control/channels/host_channel_clients.h"

#include "platform/embedding/channel_names.h"

namespace kaliro::core_control {

using embedding::channelName;
using embedding::ChannelList;
using embedding::ChannelValue;

// m_call keeps a reference to m_codec, which is declared first and so is built before it; the
// client must outlive its pending replies.
WindowsHostApi::WindowsHostApi(embedding::BinaryMessenger& messenger) : m_call(messenger, m_codec) {}

QFuture<void> WindowsHostApi::disableDNS(std::int64_t interfaceIndex)
{
    // Every integer goes as a 64-bit integer, whatever its size.
    return m_call.sendForNothing(channelName("kaliro.WindowsHostApi.disableDNS"), ChannelList{ChannelValue(interfaceIndex)});
}

QFuture<void> WindowsHostApi::undoDisableDNS()
{
    return m_call.sendForNothing(channelName("kaliro.WindowsHostApi.undoDisableDNS"), ChannelValue());
}

QFuture<bool> WindowsHostApi::isRunningAsAdmin()
{
    return m_call.sendForBool(channelName("kaliro.WindowsHostApi.isRunningAsAdmin"), ChannelValue());
}

ElvoWindowsApi::ElvoWindowsApi(embedding::BinaryMessenger& messenger) : m_call(messenger, m_codec) {}

QFuture<bool> ElvoWindowsApi::isRunningAsAdmin()
{
    return m_call.sendForBool(channelName("elvo_windows.ElvoWindowsApi.isRunningAsAdmin"), ChannelValue());
}

}  // namespace kaliro::core_control
