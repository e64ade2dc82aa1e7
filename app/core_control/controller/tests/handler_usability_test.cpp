/*
 * Checks how the results of node tests are gathered and written. The API call is replaced by a
 * lambda that answers by node address, and the timer is fired by hand, so a test can look at the
 * state between the answers arriving and the write. update() starts a call and returns a future; a
 * good answer waits for the tick, which writes the waiting answers in one go and then finishes
 * their futures. A failed call finishes without a tick.
 */
#include "app/core_control/api_client/grpc_error.h"
#include "app/core_control/controller/handler_usability.h"
#include "app/store/app_database.h"
#include "tests/support/log_recorder.h"
#include "tests/support/manual_timer.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>

namespace kaliro::core_control {
namespace {

using namespace std::chrono_literals;

// The speed of 5 is there to tell the outcomes apart: a usable node keeps it, an unusable one
// drops to 0.
store::OutboundHandler node(const char* address)
{
    store::HandlerConfig config;
    config.mutable_outbound()->set_address(address);
    config.mutable_outbound()->set_port(443);
    store::OutboundHandler row(config);
    row.speed = 5;
    return row;
}

// A store file, and an API server whose answers are given per node address.
class HandlerUsabilityTest : public ::testing::Test {
protected:
    HandlerUsabilityTest()
    {
        store::OpenHooks hooks;
        // The path is computed once and captured by value, so the hook does not depend on the
        // fixture when it is called.
        hooks.databasePath = [path = m_dir.filePath(QStringLiteral("zuel_database.sqlite"))] { return path; };
        hooks.temporaryDirectory = [] { return QDir::tempPath(); };
        hooks.migrateSchema = [](sqlite3*, int) {};
        hooks.upgradeDropsSecrets = [](int) { return false; };
        // No default rows are inserted, so the nodes in the store are the ones a test adds.
        hooks.insertDefaultData = [](sqlite3*) {};
        database = std::make_unique<store::AppDatabase>(std::move(hooks));
    }

    store::OutboundHandlerDao nodes() { return store::OutboundHandlerDao(*database); }
    qint64 stored(const char* address) { return testenv::get(nodes().insertNode(node(address))).id; }
    // Reads the store afresh, which lets a test compare what was written with what a future
    // returned; a deleted node gives an empty optional.
    std::optional<store::OutboundHandler> row(qint64 id) { return testenv::get(nodes().nodeById(id)); }

    // Built on first use and then shared, so that several updates in one test meet the same timer
    // and end up in the same tick.
    HandlerUsability& usability()
    {
        if (!m_usability)
            m_usability = std::make_unique<HandlerUsability>(
                &m_context, nodes(),
                [this](const zuel::api::HandlerUsableRequest& request) {
                    // Counted before the look-up, so failed calls are included.
                    ++calls;
                    const auto answer = answers.find(request.handler().outbound().address());
                    // An address without an entry stands for a failed call: the test only has to
                    // leave it out of `answers`.
                    if (answer == answers.end())
                        return QtFuture::makeExceptionalFuture<zuel::api::HandlerUsableResponse>(
                            std::make_exception_ptr(GrpcError(grpc::Status(grpc::StatusCode::UNAVAILABLE, "no route"))));
                    return QtFuture::makeReadyFuture(answer->second);
                },
                &tick);
        return *m_usability;
    }
    // A ping of 0 marks the node as unusable; the first test sees it stored as ok = -1.
    static zuel::api::HandlerUsableResponse reply(int ping, const char* ip)
    {
        zuel::api::HandlerUsableResponse r;
        r.set_ping(ping);
        r.set_ip(ip);
        return r;
    }

    // Members are destroyed in reverse order: the object under test goes first, then the context
    // and timer it points to, then the database, and last the directory with its file.
    QTemporaryDir m_dir;
    std::unique_ptr<store::AppDatabase> database;
    std::map<std::string, zuel::api::HandlerUsableResponse> answers;
    int calls = 0;
    testenv::ManualTimer tick;
    QObject m_context;
    std::unique_ptr<HandlerUsability> m_usability;
};

// The answers of one tick are stored together when it ends; a failed call and a node
// deleted meanwhile give none, and the others are stored all the same.
TEST_F(HandlerUsabilityTest, StoresTheResultsOfOneTickTogether)
{
    testenv::LogRecorder log;
    const qint64 usable = stored("192.0.2.1"), refused = stored("192.0.2.2"), failing = stored("192.0.2.3"), gone = stored("192.0.2.4");
    answers["192.0.2.1"] = reply(40, "203.0.113.9");
    answers["192.0.2.2"] = reply(0, "");
    answers["192.0.2.4"] = reply(25, "203.0.113.4");
    std::vector<QFuture<std::optional<store::OutboundHandler>>> results;
    for (const qint64 id : {usable, refused, failing, gone})
        results.push_back(usability().update(*row(id)));
    // The delete comes after the update was requested but before the tick, so an answer is waiting
    // for a row that no longer exists.
    testenv::get(nodes().deleteNodes({gone}));

    // results[2] is the failed call and finishes without the timer, while the three good answers
    // have started it just once.
    ASSERT_TRUE(testenv::waitUntil([&] { return calls == 4 && results[2].isFinished() && tick.record().active; }));
    EXPECT_EQ(tick.record().starts, std::vector<std::chrono::milliseconds>{100ms}) << "one tick for all answers";
    EXPECT_FALSE(results[0].isFinished()) << "nothing is stored before the tick ends";
    EXPECT_EQ(row(usable)->ok, 0);
    EXPECT_FALSE(results[2].result().has_value());
    EXPECT_EQ(log.entries(LogLevel::error).size(), 1u);

    tick.fire();
    // Ping 40 gives ok = 1 and the address from the answer, both in the returned row and in the
    // store.
    const std::optional<store::OutboundHandler> up = testenv::get(results[0]);
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->ok, 1);
    EXPECT_EQ(up->ping, 40);
    EXPECT_EQ(up->speed, 5) << "a usable node keeps its speed";
    EXPECT_EQ(up->serverIp, QStringLiteral("203.0.113.9"));
    EXPECT_EQ(row(usable)->serverIp, QStringLiteral("203.0.113.9"));
    const std::optional<store::OutboundHandler> down = testenv::get(results[1]);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->ok, -1);
    EXPECT_EQ(down->speed, 0);
    EXPECT_FALSE(testenv::get(results[3]).has_value()) << "a deleted node stays deleted";
    EXPECT_FALSE(row(gone).has_value());
}

// A write the store refuses gives none for every node of the tick, logged.
TEST_F(HandlerUsabilityTest, AFailedWriteGivesNoneForEachNode)
{
    testenv::LogRecorder log;
    const qint64 a = stored("192.0.2.1"), b = stored("192.0.2.2");
    answers["192.0.2.1"] = reply(40, "203.0.113.9");
    answers["192.0.2.2"] = reply(50, "203.0.113.8");
    // The trigger makes SQLite abort updates of this table, while reading the rows still works, so
    // the failure appears at the write and not earlier.
    testenv::get(database->run([](store::Connection& c) {
        c.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON outbound_handlers BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }));
    const auto first = usability().update(*row(a));
    const auto second = usability().update(*row(b));
    ASSERT_TRUE(testenv::waitUntil([&] { return calls == 2 && tick.record().active; }));
    tick.fire();
    EXPECT_FALSE(testenv::get(first).has_value());
    EXPECT_FALSE(testenv::get(second).has_value());
    // Still 0, as when the node was inserted: the refused write left nothing behind.
    EXPECT_EQ(row(a)->ok, 0);
    const auto errors = log.entries(LogLevel::error);
    // One entry for two nodes, because the write of the tick fails as a whole. Both calls were
    // answered, so neither adds an error of its own.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].message.startsWith(QStringLiteral("updateHandlerUsability error: "))) << errors[0].message.toStdString();
}

}  // namespace
}  // namespace kaliro::core_control
