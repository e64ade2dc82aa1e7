/*
 * Checks how twelve kinds of push to the core treat an error. Each table row states the log entry,
 * bar text, stop call and returned error expected for one push. The test sends two errors per row
 * through handlePushFailure, a refusal and CoreRunEnded, and compares the effects with the row.
 * The fixture supplies the observers: a log sink that fills a vector, and a notifier that records
 * the bar texts.
 */
#include "app/core_control/controller/client_service_queue.h"
#include "app/core_control/controller/push_policy.h"
#include "app/base/recording_notifier.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kaliro;
using namespace kaliro::core_control;

namespace {

class PushPolicyTest : public ::testing::Test {
protected:
    PushPolicyTest()
    {
        // The sink captures `this`, so the destructor has to put the previous one back before the
        // fixture's members are gone.
        m_previousSink = appLogger().setSink([this](const LogEntry& entry) { logs.push_back(entry); });
        m_previousFilter = appLogger().filter();
        // Two rows expect a debug entry, which a stricter filter could drop before it reaches the
        // sink.
        appLogger().setFilter(LogLevel::all);
    }
    ~PushPolicyTest() override
    {
        appLogger().setFilter(m_previousFilter);
        appLogger().setSink(m_previousSink);
    }

    RecordingNotifier notifier;
    std::vector<LogEntry> logs;

private:
    AppLogger::Sink m_previousSink;
    LogLevel m_previousFilter = LogLevel::off;
};

}  // namespace

// Every way a failed push is handled, for a refused request and for a run that ended
// before the change was sent.
TEST_F(PushPolicyTest, EachPushHandlesItsFailureByItsRow)
{
    struct Case {
        Push push;
        const char* name;
        std::optional<LogLevel> level;  // none: not logged
        const char* tag;
        bool shown;
        bool stops;
        bool fails;
        bool runEndIsNothing;  // CoreRunEnded: nothing at all happens
        bool awaited;
    };
    using L = LogLevel;
    // Read across, addGeoDomain when refused gives one error entry, one bar text and one stop, and
    // the caller gets null; when the run ended it gives none of these. addProxyShare has
    // runEndIsNothing false, so its debug entry is expected in both passes.
    const Case cases[] = {
        {Push::selector, "selector (rebuilding)", std::nullopt, "", false, true, true, true, true},
        {Push::addGeoDomain, "add geo domain", L::error, "addGeoDomain error", true, true, false, true, true},
        {Push::removeGeoDomain, "remove geo domain", L::error, "removeGeoDomain error", true, true, false, true, true},
        {Push::addProxyShare, "add proxy share", L::debug, "add proxyShare inbound error", false, false, false, false, true},
        {Push::removeProxyShare, "remove proxy share", L::debug, "remove proxyShare inbound error", false, false, false, false, true},
        {Push::subscriptionInterval, "subscription interval", L::error, "setSubscriptionInterval error", false, false, false, true, false},
        {Push::autoSubscriptionUpdate, "auto subscription update", L::error, "setAutoSubscriptionUpdate error", false, false, false, true,
         false},
        {Push::handlerSpeed, "handler speed", L::error, "setOutboundHandlerSpeed error", false, false, false, true, false},
        {Push::userLog, "user log", L::error, "toggleUserLog error", false, false, false, true, false},
        {Push::logAppId, "log app id", std::nullopt, "", false, false, true, true, true},
        {Push::geo, "geo sets", L::error, "updateGeo error", true, true, false, true, true},
        {Push::handlerChange, "handler change", std::nullopt, "", false, false, false, true, true},
    };
    for (const Case& c : cases) {
        for (const bool runEnded : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (runEnded ? ", run ended" : ", refused"));
            logs.clear();
            // Unlike the logs, the notifier is not cleared between passes, so only the texts past
            // this count belong to the current one.
            const qsizetype barsBefore = notifier.barTexts().size();
            int stops = 0;
            const std::exception_ptr error = runEnded ? std::make_exception_ptr(CoreRunEnded())
                                                      : std::make_exception_ptr(std::runtime_error("core refused"));
            const PushPolicy& policy = pushPolicy(c.push);
            const std::exception_ptr toCaller = handlePushFailure(policy, error, [&] { ++stops; });

            EXPECT_EQ(policy.awaited, c.awaited);
            const bool nothing = runEnded && c.runEndIsNothing;
            const QString text = errorText(error);
            if (c.level && !nothing) {
                // An assertion rather than an expectation, because logs[0] is read next and must
                // exist.
                ASSERT_EQ(logs.size(), 1u);
                EXPECT_EQ(logs[0].level, *c.level);
                EXPECT_EQ(logs[0].message, QString::fromUtf8(c.tag));
                EXPECT_EQ(logs[0].error, text);
            } else {
                EXPECT_TRUE(logs.empty());
            }
            EXPECT_EQ(notifier.barTexts().mid(barsBefore), c.shown && !nothing ? QStringList{text} : QStringList{});
            EXPECT_EQ(stops, c.stops && !nothing ? 1 : 0);
            // Exception pointers compare by identity, so the caller must get the very same
            // exception object back. With the next check this rules out a third result, such as a
            // new exception wrapped around the first.
            EXPECT_EQ(toCaller == error, c.fails && !nothing);
            EXPECT_EQ(toCaller == nullptr, !c.fails || nothing);
        }
    }
}
