// A stand-in application library for the engine's tests: it shows a label, answers
// on one channel with its arguments and tells what it was given.
#include "platform/embedding/app_entry.h"
#include "platform/embedding/channel_names.h"
#include "platform/embedding/standard_message_codec.h"

#include <QLabel>
#include <QWidget>

using namespace kaliro::embedding;

extern "C" __attribute__((visibility("default"))) void kaliroAppEntry(AppEntryContext* context)
{
    auto* label = new QLabel(QStringLiteral("fixture root"));
    label->setObjectName(QStringLiteral("fixtureRoot"));
    const bool parentGiven = context->parentWidget() != nullptr;
    const std::vector<std::string> arguments = context->arguments();
    context->messenger().setMessageHandler(channelName("test.Fixture.arguments"),
        [arguments, parentGiven](ChannelMessage, ChannelReply reply) {
            ChannelList list;
            for (const std::string& argument : arguments)
                list.emplace_back(argument);
            reply(StandardMessageCodec().encodeMessage(ChannelList{parentGiven, list}));
        });
    context->setRootView(label);
}
