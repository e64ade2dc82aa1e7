/*
 * Gives channel tests a blocking round trip: encoded() turns a value into bytes, ask() sends them
 * and waits for the raw answer, and decoded() turns that back into a value.
 */
#pragma once

#include "host/channels/channel_codec_serializer.h"
#include "platform/embedding/binary_messenger.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <optional>

namespace kaliro::host::testing {

// Sends one message and waits for its raw reply.
inline embedding::ChannelMessage ask(embedding::BinaryMessenger& messenger, const std::string& channel, embedding::ChannelMessage request)
{
    std::optional<embedding::ChannelMessage> reply;
    messenger.send(channel, std::move(request), [&](embedding::ChannelMessage bytes) { reply = std::move(bytes); });
    EXPECT_TRUE(testenv::waitUntil([&] { return reply.has_value(); })) << channel;
    // After a timeout the expectation above has already recorded the failure, and the caller gets
    // an empty message instead of an exception.
    return reply.value_or(embedding::ChannelMessage{});
}

inline embedding::ChannelMessage encoded(const embedding::ChannelValue& value)
{
    return zuel::channelCodec().encodeMessage(value);
}

inline embedding::ChannelValue decoded(const embedding::ChannelMessage& bytes)
{
    return zuel::channelCodec().decodeMessage(bytes);
}

}  // namespace kaliro::host::testing
