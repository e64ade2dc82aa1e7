// The rules by which the deep-link plugin hands the queued links over, on both the Linux
// and the Windows host (the same code): kept until the application listens, one at a
// time and in order, an unanswered one back to the front, a bounded queue.
#include "platform/deep_link/app_link_queue.h"
#include "platform/deep_link/deep_link_channels.h"
#include "platform/deep_link/deep_link_plugin.h"
#include "platform/embedding/channel_error.h"
#include "platform/embedding/channel_names.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

using namespace kaliro::deep_link;
using namespace kaliro::embedding;

namespace {

// A messenger the test drives by hand: sent links wait until the test answers them.
class ScriptedMessenger final : public BinaryMessenger {
public:
    void send(const std::string& channel, ChannelMessage message, BinaryReplyCallback onReply) override
    {
        EXPECT_EQ(channel, channelName(kLinkMethod));
        pending.push_back({m_codec.decodeMessage(message).as<ChannelList>().at(0).as<std::string>(), std::move(onReply)});
        sent.push_back(pending.back().link);
    }
    void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) override
    {
        if (handler)
            m_handlers[channel] = std::move(handler);
        else
            m_handlers.erase(channel);
    }

    void listen()
    {
        m_handlers.at(channelName(kListenMethod))({}, ChannelReply([](ChannelMessage) {}));
    }
    // The application answers the oldest link it was sent, or leaves it unanswered.
    void answer(bool taken)
    {
        ASSERT_FALSE(pending.empty());
        const Pending link = std::move(pending.front());
        pending.pop_front();
        link.onReply(taken ? m_codec.encodeMessage(wrapResult(ChannelValue())) : ChannelMessage{});
    }

    struct Pending {
        std::string link;
        BinaryReplyCallback onReply;
    };
    std::deque<Pending> pending;
    std::vector<std::string> sent;

private:
    StandardMessageCodec m_codec;
    std::map<std::string, BinaryMessageHandler> m_handlers;
};

// "+x" a link arrives, "L" the application listens, "A" it takes the oldest link sent,
// "D" that link goes unanswered.
using Script = std::vector<std::string>;

// Joins scripts, or lists of links.
Script operator+(Script a, const Script& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Script arrivals(const std::string& prefix, std::size_t count)
{
    Script script;
    for (std::size_t i = 0; i < count; ++i)
        script.push_back("+" + prefix + std::to_string(i));
    return script;
}

std::vector<std::string> links(const std::string& prefix, std::size_t first, std::size_t end)
{
    std::vector<std::string> out;
    for (std::size_t i = first; i < end; ++i)
        out.push_back(prefix + std::to_string(i));
    return out;
}

struct Case {
    const char* name;
    Script script;
    std::vector<std::string> sent;  // every link sent on the link channel, in order
    std::vector<std::string> kept;  // what the queue holds at the end
    int refused = 0;
};

}  // namespace

TEST(DeepLinkPlugin, HandsTheKeptLinksOverByItsRules)
{
    constexpr std::size_t bound = AppLinkQueue::kMaxKeptLinks;
    const Case cases[] = {
        {"nothing before the application listens", {"+own", "+later"}, {}, {"own", "later"}},
        {"kept links after listen, the first start's first", {"+own", "+later", "L", "A", "A"}, {"own", "later"}, {}},
        {"one at a time: the next waits for the answer", {"L", "+a", "+b", "+c", "A"}, {"a", "b"}, {"c"}},
        {"a link arriving while listening goes at once", {"L", "+a", "A", "+b", "A"}, {"a", "b"}, {}},
        {"an unanswered link goes back to the front and delivery stops",
         {"L", "+a", "+b", "D", "+c"}, {"a"}, {"a", "b", "c"}},
        {"listening again resumes with the unanswered link", {"L", "+a", "+b", "D", "L", "A", "A"}, {"a", "a", "b"}, {}},
        {"a second listen while delivering sends nothing twice", {"+a", "+b", "L", "L", "A", "A"}, {"a", "b"}, {}},
        {"the newest links beyond the bound are refused", arrivals("k", bound + 2), {}, links("k", 0, bound), 2},
        {"the bound counts waiting links, and a link put back is never lost",
         arrivals("k", bound) + Script{"L", "+x", "D", "+y"}, {"k0"}, links("k", 0, bound) + Script{"x"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessenger messenger;
        AppLinkQueue queue;
        DeepLinkPlugin plugin(messenger, queue);
        int refused = 0;
        for (const std::string& step : c.script) {
            if (step[0] == '+')
                refused += queue.push(step.substr(1)) ? 0 : 1;
            else if (step == "L")
                messenger.listen();
            else
                messenger.answer(step == "A");
        }
        EXPECT_EQ(messenger.sent, c.sent);
        std::vector<std::string> kept;
        while (auto link = queue.take())
            kept.push_back(*link);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(refused, c.refused);
    }
}

TEST(DeepLinkPlugin, IgnoresAnAnswerThatComesAfterItIsGone)
{
    ScriptedMessenger messenger;
    AppLinkQueue queue;
    auto plugin = std::make_unique<DeepLinkPlugin>(messenger, queue);
    messenger.listen();
    queue.push("kaliro://late");
    plugin.reset();
    messenger.answer(false);
    EXPECT_TRUE(queue.empty()) << "nothing is put back into a queue nobody delivers from";
    EXPECT_TRUE(queue.push("kaliro://next")) << "the gone plugin no longer listens to the queue";
}
