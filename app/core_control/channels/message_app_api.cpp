/*
 * Answers the host's shutdown notice on a channel. The handler starts the receiver's work, then
 * replies once its future finishes, or at once if starting it threw. Results and failures are both
 * encoded as lists, in the form ChannelCall::decodeReply reads.
 */
#include "app/core_control/channels/message_app_api.h"

#include "app/core_control/channels/channel_error.h"
#include "app/core_control/channels/channel_text.h"
#include "app/base/futures.h"

#include "platform/embedding/channel_names.h"
#include "platform/embedding/standard_message_codec.h"

#include <QCoreApplication>

namespace kaliro::core_control {

using embedding::ChannelList;
using embedding::ChannelValue;

namespace {

// Rethrows to pick the reply by the exception's type, so `error` must not be null. ChannelError is
// caught first because it is also a std::exception; the later branch would lose its code and
// details.
ChannelValue failureReply(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ChannelError& e) {
        return ChannelList{ChannelValue(e.code().toStdString()), textOrNone(e.message()), e.details()};
    } catch (const std::exception& e) {
        return ChannelList{ChannelValue("error"), ChannelValue(std::string(e.what())), ChannelValue()};
    } catch (...) {
        return ChannelList{ChannelValue("error"), ChannelValue("unknown error"), ChannelValue()};
    }
}

}  // namespace

void MessageAppApi::tearDown(embedding::BinaryMessenger& messenger)
{
    // An empty handler takes the place of the one that refers to the receiver.
    messenger.setMessageHandler(embedding::channelName("kaliro.MessageAppApi.notifyShutdown"), {});
}

void MessageAppApi::setUp(embedding::BinaryMessenger& messenger, ShutdownNoticeReceiver& receiver)
{
    messenger.setMessageHandler(
        embedding::channelName("kaliro.MessageAppApi.notifyShutdown"),
        [&receiver](embedding::ChannelMessage, embedding::ChannelReply reply) {
            // Holds its own copy of `reply`, since the answer may be sent after the handler has
            // returned.
            const auto answer = [reply](const ChannelValue& value) {
                reply(embedding::StandardMessageCodec().encodeMessage(value));
            };
            QFuture<void> done;
            try {
                done = receiver.notifyShutdown();
            } catch (...) {
                // A throw leaves no future to wait for, so the failure is answered here and the
                // handler stops before whenFinished.
                answer(failureReply(std::current_exception()));
                return;
            }
            // The application object outlives every pending notice.
            whenFinished(done, QCoreApplication::instance(), [answer](Outcome<void> noticed) {
                if (noticed.ok())
                    answer(ChannelList{});
                else
                    answer(failureReply(noticed.error));
            });
        });
}

}  // namespace kaliro::core_control
