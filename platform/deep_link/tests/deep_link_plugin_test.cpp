#include "platform/deep_link/app_link_queue.h"
#include "platform/deep_link/deep_link_channels.h"
#include "platform/deep_link/deep_link_plugin.h"
#include "platform/embedding/channel_error.h"
#include "platform/embedding/channel_names.h"
#include "platform/embedding/queued_binary_messenger.h"

#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

using namespace kaliro::deep_link;
using namespace kaliro::embedding;
using kaliro::testenv::drainEvents;
using kaliro::testenv::waitUntil;

namespace {

// The application's side: takes links on the link channel once it has said it listens.
class Application {
public:
    explicit Application(BinaryMessenger& messenger) : m_messenger(messenger) {}
    // The installed handler captures this object, so it must be removed before the object is
    // destroyed; the messenger outlives it.
    ~Application() { stopTaking(); }

    void takeLinks()
    {
        m_messenger.setMessageHandler(channelName(kLinkMethod), [this](ChannelMessage message, ChannelReply reply) {
            links.push_back(m_codec.decodeMessage(message).as<ChannelList>().at(0).as<std::string>());
            reply(m_codec.encodeMessage(wrapResult(ChannelValue())));
        });
    }
    void stopTaking() { m_messenger.setMessageHandler(channelName(kLinkMethod), {}); }
    void listen()
    {
        m_messenger.send(channelName(kListenMethod), {}, [this](ChannelMessage reply) { listenReply = m_codec.decodeMessage(reply); });
    }

    std::vector<std::string> links;
    ChannelValue listenReply;

private:
    BinaryMessenger& m_messenger;
    StandardMessageCodec m_codec;
};

}  // namespace

TEST(DeepLinkPlugin, KeepsLinksUntilTheApplicationListensThenHandsThemOverInOrder)
{
    QueuedBinaryMessenger messenger;
    AppLinkQueue queue;
    queue.push("kaliro://first");
    DeepLinkPlugin plugin(messenger, queue);
    Application app(messenger);
    queue.push("kaliro://second");
    app.takeLinks();
    // Gives a link sent too early the chance to arrive; without this the check below would pass
    // even if one were on its way.
    drainEvents();
    EXPECT_TRUE(app.links.empty()) << "nothing before the application listens";

    app.listen();
    ASSERT_TRUE(waitUntil([&] { return app.links.size() == 2; }));
    // The listen call succeeds without a value, so its reply is a list of one null, not an empty
    // list.
    EXPECT_EQ(app.listenReply, ChannelValue(ChannelList{ChannelValue()}));
    queue.push("kaliro://third");
    ASSERT_TRUE(waitUntil([&] { return app.links.size() == 3; }));
    EXPECT_EQ(app.links, (std::vector<std::string>{"kaliro://first", "kaliro://second", "kaliro://third"}));

    // Nobody takes the next link: it is kept until the application listens again.
    app.stopTaking();
    queue.push("kaliro://kept");
    // With no handler on the channel the messenger answers with an empty reply, and the plugin
    // then puts the link back. Delivery has stopped by then, so installing the handler again is
    // not enough: the application must also listen again.
    ASSERT_TRUE(waitUntil([&] { return !queue.empty(); }));
    app.takeLinks();
    app.listen();
    ASSERT_TRUE(waitUntil([&] { return app.links.size() == 4; }));
    EXPECT_EQ(app.links.back(), "kaliro://kept");
}
