// The session after sign-in: kept across runs, restored within its time limit,
// renewed before it expires, ended by sign-out, used by the back-end's functions, and
// kept in memory only when the secure storage fails.
#include "app/frame/backend/tests/backend_fixture.h"

#include "app/base/futures.h"
#include "app/frame/backend/session_keeper.h"
#include "app/frame/backend/token_refresher.h"

namespace kaliro::frame::testing {
namespace {

using Endpoint = FakeBackend::Endpoint;
using Kind = AuthChange::Kind;

// Several runs over the one `kept` store: startClient replaces the client and leaves the store
// alone. It also makes a new timer record each time, so `starts` lists only what the current
// client scheduled.
TEST_F(BackendTest, TheSessionIsRestoredByTheNextRunAndItsRenewalScheduled)
{
    startClient();
    signInByEmail();
    const BackendSession session = *client->currentSession();
    // The fake issues sessions of 3600 s, and scheduleFor takes the lead time off what is left
    // until expiry.
    EXPECT_EQ(refreshTimer->starts.back(), std::chrono::milliseconds(3600s - TokenRefresher::kLeadTime));

    // The next run, half an hour later: the same session at once, no change reported.
    now = now.addSecs(1800);
    // Must come before startClient, which subscribes only once the restore has finished: the list
    // then shows whether a new subscriber is sent the restored session.
    changes.clear();
    startClient();
    EXPECT_EQ(client->currentSession(), session);
    EXPECT_TRUE(changes.empty());
    // Half of the 3600 s is gone, so 1800 s less the lead time is left. Comparing the whole list
    // also shows that the restore started the timer just once.
    EXPECT_EQ(refreshTimer->starts, std::vector{std::chrono::milliseconds(1800s - TokenRefresher::kLeadTime)});

    // A run after it expired renews it at once.
    now = now.addSecs(7200);
    // Now 1800 + 7200 = 9000 s after the sign-in, 5400 s past the expiry. The negative remainder
    // is clamped to 0 in scheduleFor. The manual timer does not fire by itself, so the old session
    // is still the current one for the sign-out below.
    startClient();
    EXPECT_EQ(refreshTimer->starts, std::vector{0ms});

    // Signed out, the run after that starts signed out.
    ASSERT_EQ(failureOf(client->signOut()), QString());
    startClient();
    EXPECT_EQ(client->currentSession(), std::nullopt);
    EXPECT_TRUE(refreshTimer->starts.empty());
}

// A store whose load the test answers, or never does.
class HeldStore : public SessionStore {
public:
    // The future stays pending until someone completes `loading`, which the test does through its
    // own copy of the completer.
    QFuture<std::optional<BackendSession>> load() override { return loading.future(); }
    QFuture<void> save(const BackendSession&) override { return doneFuture(); }
    QFuture<void> clear() override { return doneFuture(); }
    Completer<std::optional<BackendSession>> loading;
};

TEST_F(BackendTest, ARestoreThatTimesOutOrFailsStartsSignedOutAndSaysWhy)
{
    // Good for another 600 s, so being signed out below comes from the restore and not from an
    // expired session.
    const BackendSession stored{QStringLiteral("stored-access"), QStringLiteral("stored-refresh"), now.addSecs(600),
                                {QStringLiteral("u1"), QStringLiteral("ada@example.test")}};
    for (const bool timesOut : {true, false}) {
        SCOPED_TRACE(timesOut ? "times out" : "fails");
        logged.clear();
        auto store = std::make_unique<HeldStore>();
        // Copied before the store moves into the client. The copies share one pending result, so
        // the test can still answer the load.
        const Completer<std::optional<BackendSession>> loading = store->loading;
        // Built by hand because startClient waits for the restore to end, and this one stays
        // pending until the test acts.
        BackendClient restoring(config(), environment(std::move(store)));
        auto deadline = std::make_shared<ManualTimer::Record>();
        const QFuture<void> restored = restoring.restoreSession(std::make_unique<ManualTimer>(deadline));
        // The limit starts with the call itself, before the store has answered anything.
        ASSERT_EQ(deadline->starts, std::vector{SessionKeeper::kRestoreWait});
        EXPECT_EQ(SessionKeeper::kRestoreWait, 3000ms);
        EXPECT_FALSE(restored.isFinished());
        if (timesOut) {
            deadline->fire();
            // The deadline has already settled the restore. A valid session arriving now must not
            // sign the client in behind the user's back.
            loading.succeed(stored);  // too late
        } else {
            loading.fail(QStringLiteral("The secure storage cannot read the sign-in: no secret service"));
        }
        // Empty in both rounds: the restore finishes normally and its failure is visible only in
        // the log.
        EXPECT_EQ(failureOf(restored), QString());
        // Lets the late answer be delivered, so the check below would catch a session taken from
        // it.
        testenv::drainEvents();
        EXPECT_EQ(restoring.currentSession(), std::nullopt);
        EXPECT_TRUE(logged.contains(QStringLiteral("Signed out at start: the stored sign-in could not be restored|") +
                                    (timesOut ? QStringLiteral("the secure storage did not answer in time")
                                              : QStringLiteral("The secure storage cannot read the sign-in: no secret service"))))
            << logged.join(u'\n').toStdString();
    }
    // TearDown gathers its secrets from `changes` and `sentCodes`. These tokens reach neither, so
    // the prefix both share is looked for here.
    for (const QString& line : logged)
        EXPECT_FALSE(line.contains(QStringLiteral("stored-"))) << line.toStdString();
}

TEST_F(BackendTest, TheTokenIsRenewedBeforeItExpiresOneRenewalAtATime)
{
    startClient();
    signInByEmail();
    const BackendSession first = *client->currentSession();
    changes.clear();

    // Signed in at 12:00 with expiry at 13:00, the client is now at 12:59. The later clock also
    // lets the renewed expiry be told from the first one.
    now = now.addSecs(3540);
    // The timer fires twice before the answer: the second joins the renewal under way.
    refreshTimer->fire();
    refreshTimer->fire();
    ASSERT_TRUE(waitUntil([&] { return !changes.empty(); }));
    // Gives a second request or a second change time to show up before they are counted.
    testenv::drainEvents();
    EXPECT_EQ(fake.lastRequest(Endpoint::refresh).count, 1);
    // The renewal must present the refresh token of the session it replaces.
    EXPECT_EQ(fake.lastRequest(Endpoint::refresh).body.value(QStringLiteral("refresh_token")).toString(), first.refreshToken);
    ASSERT_EQ(kinds(), std::vector{Kind::tokenRefreshed});
    const BackendSession renewed = *client->currentSession();
    EXPECT_NE(renewed.accessToken, first.accessToken);
    EXPECT_NE(renewed.refreshToken, first.refreshToken);
    EXPECT_EQ(renewed.user, first.user);
    // Counted from the renewal and not from the old expiry: 12:59 plus 3600 s is 13:59.
    EXPECT_EQ(renewed.expiresAt, now.addSecs(3600));
    // The store must follow each renewal, or the next run would start from the replaced tokens.
    EXPECT_EQ(get(kept.load()), renewed);
    EXPECT_EQ(refreshTimer->starts.back(), std::chrono::milliseconds(3600s - TokenRefresher::kLeadTime));
    EXPECT_EQ(changes.front().session, renewed);
}

TEST_F(BackendTest, ARefusedRenewalSignsOutAPassingFailureTriesAgainLater)
{
    startClient();
    signInByEmail();
    changes.clear();

    fake.fail(Endpoint::refresh, 503, QStringLiteral("Try again later"));
    refreshTimer->fire();
    // The request count rises when the fake receives the call, before the client has handled the
    // answer. refreshNow stopped the timer, so its being active again marks the retry as
    // scheduled.
    ASSERT_TRUE(waitUntil([&] { return fake.lastRequest(Endpoint::refresh).count == 1 && refreshTimer->active; }));
    EXPECT_EQ(refreshTimer->starts.back(), TokenRefresher::kRetryWait);
    // A 503 says nothing about the session itself, so it is kept and no change is reported.
    EXPECT_NE(client->currentSession(), std::nullopt);
    EXPECT_TRUE(changes.empty());

    // Without this the scripted 503 would go on answering and the revoked token would not be what
    // decides.
    fake.clearFailures();
    fake.revokeRefreshTokens();
    refreshTimer->fire();
    ASSERT_TRUE(waitUntil([&] { return !changes.empty(); }));
    EXPECT_EQ(kinds(), std::vector{Kind::signedOut});
    EXPECT_EQ(client->currentSession(), std::nullopt);
    EXPECT_EQ(get(kept.load()), std::nullopt);
    // With no session left there is nothing to renew, so no retry may be pending.
    EXPECT_FALSE(refreshTimer->active);
    EXPECT_TRUE(logged.contains(QStringLiteral("Signed out: the session can no longer be renewed|Invalid refresh token")));
}

TEST_F(BackendTest, ARenewalAnsweredAfterASignOutDoesNotBringTheSessionBack)
{
    startClient();
    signInByEmail();
    changes.clear();
    refreshTimer->fire();  // under way
    // Called in the same turn as the timer, before the event loop can deliver the renewal's
    // answer.
    const QFuture<void> signedOut = client->signOut();
    // Checked before waiting: the session goes at once, not when the back-end has answered.
    EXPECT_EQ(client->currentSession(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return fake.lastRequest(Endpoint::refresh).count == 1 && signedOut.isFinished(); }));
    // A counted request may still have its answer on the way, so more events are run before the
    // final checks.
    testenv::drainEvents(20);
    // One change only: a tokenRefreshed here would mean that the late answer was taken.
    EXPECT_EQ(kinds(), std::vector{Kind::signedOut});
    EXPECT_EQ(client->currentSession(), std::nullopt);
    EXPECT_EQ(get(kept.load()), std::nullopt);
}

TEST_F(BackendTest, SignOutAndDeleteAccountWithTheirAnswers)
{
    // Captures the fixture by reference, so each row calls the client that startClient has just
    // made for it.
    const auto deleteAccount = [&](const QByteArray& token) {
        BackendFunctionRequest request;
        request.method = "POST";
        request.headers = {{QByteArrayLiteral("Authorization"), "Bearer " + token}};
        return client->invokeFunction(QStringLiteral("delete-account"), request);
    };
    // An empty `failure` means the call succeeds. The last three fields are read only for a
    // delete-account that fails.
    const struct {
        const char* what;
        std::function<void()> script;
        bool signOut;  // else delete the account
        bool wrongToken = false;
        QString failure;
        int status = 0;  // of a function error
        QString details{};
        QString reason{};
    } rows[] = {
        {"sign-out", [] {}, true, false, {}},
        {"sign-out the back-end refuses", [&] { fake.fail(Endpoint::logout, 500, QStringLiteral("Logout is unavailable")); }, true, false,
         QStringLiteral("Logout is unavailable")},
        {"delete-account", [] {}, false, false, {}},
        {"delete-account failing", [&] { fake.fail(Endpoint::function, 500, QStringLiteral("Deletion failed")); }, false, false,
         QStringLiteral("Function failed with status 500: Internal Server Error Deletion failed"), 500, QStringLiteral("Deletion failed"),
         QStringLiteral("Internal Server Error")},
        {"delete-account with a token the back-end does not know", [] {}, false, true,
         QStringLiteral("Function failed with status 401: Unauthorized Invalid token"), 401, QStringLiteral("Invalid token"),
         QStringLiteral("Unauthorized")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fake.clearFailures();
        const QString email = QStringLiteral("row%1@example.test").arg(&row - rows);
        startClient();
        signInByEmail(email);
        changes.clear();
        // Runs after the sign-in, so a scripted failure meets only the call under test.
        row.script();
        // Copied before the call: a sign-out drops the session, but its access token is still
        // needed to check the request.
        const BackendSession session = *client->currentSession();
        if (row.signOut) {
            EXPECT_EQ(failureOf(client->signOut()), row.failure);
            // Signed out here whatever the back-end answered.
            EXPECT_EQ(kinds(), std::vector{Kind::signedOut});
            EXPECT_EQ(client->currentSession(), std::nullopt);
            EXPECT_EQ(get(kept.load()), std::nullopt);
            EXPECT_EQ(fake.lastRequest(Endpoint::logout).headers.value(QStringLiteral("authorization")), "Bearer " + session.accessToken);
            continue;
        }
        const QFuture<BackendFunctionResponse> called = deleteAccount(row.wrongToken ? "not-a-token" : session.accessToken.toUtf8());
        EXPECT_EQ(failureOf(called), row.failure);
        const FakeBackend::Request sent = fake.lastRequest(Endpoint::function);
        EXPECT_TRUE(sent.body.isEmpty());
        // An absent content-length header counts as 0 too, so either form of an empty body passes.
        EXPECT_EQ(sent.headers.value(QStringLiteral("content-length"), QStringLiteral("0")), QStringLiteral("0"));
        EXPECT_EQ(sent.headers.value(QStringLiteral("apikey")), kPublicKey);
        if (row.failure.isEmpty()) {
            EXPECT_EQ(called.result().status, 200);
            EXPECT_FALSE(fake.hasUser(email));
            continue;
        }
        // The future keeps its exception, so asking for the result again rethrows it with its
        // type, and the parts behind the text can be read.
        try {
            called.result();
        } catch (const BackendFunctionError& error) {
            EXPECT_EQ(error.status(), row.status);
            EXPECT_EQ(error.details(), row.details);
            EXPECT_EQ(error.reason(), row.reason);
        }
        EXPECT_TRUE(fake.hasUser(email));
        EXPECT_EQ(client->currentSession(), session);  // a failed call signs nobody out
        EXPECT_TRUE(changes.empty());
    }
}

// A desktop without a secret service: every job of the store fails.
class FailingStore : public SessionStore {
public:
    QFuture<std::optional<BackendSession>> load() override
    {
        return failedFuture<std::optional<BackendSession>>(Error(QStringLiteral("The secure storage cannot read the sign-in: no secret service")));
    }
    QFuture<void> save(const BackendSession&) override
    {
        return failedFuture(Error(QStringLiteral("The secure storage cannot keep the sign-in: no secret service")));
    }
    QFuture<void> clear() override { return failedFuture(Error(QStringLiteral("The secure storage cannot forget the sign-in: no secret service"))); }
};

TEST_F(BackendTest, WithoutSecureStorageTheSessionLastsThisRunAndTheUserIsToldOnce)
{
    // The failing load leaves the client signed out, and startClient still completes.
    startClient(std::make_unique<FailingStore>());
    EXPECT_EQ(client->currentSession(), std::nullopt);
    signInByEmail();
    // The failed save is handled in the background, so events must run before its notice and log
    // line are there.
    testenv::drainEvents();
    EXPECT_NE(client->currentSession(), std::nullopt);
    // The store's clear fails as well, yet the sign-out itself succeeds.
    ASSERT_EQ(failureOf(client->signOut()), QString());
    signInByEmail();
    testenv::drainEvents();
    EXPECT_NE(client->currentSession(), std::nullopt);

    ASSERT_EQ(notifier.bars().size(), 1u);
    EXPECT_EQ(notifier.bars().front().text,
              QStringLiteral("Signed in for this session only: no secure storage is available to remember the sign-in"));
    // Two sign-ins make two failed saves: each is logged, while the user sees a single bar.
    EXPECT_EQ(logged.filter(QStringLiteral("The sign-in is kept for this run only|The secure storage cannot keep the sign-in")).size(), 2);
}

TEST_F(BackendTest, AnAnswerAfterTheClientIsGoneDoesNothing)
{
    startClient();
    ASSERT_EQ(failureOf(client->signInWithOtp(QStringLiteral("ada@example.test"), kRedirect)), QString());
    // Not waited for, so the request is still under way when the client is destroyed below.
    const QFuture<void> verifying = client->verifyOtp(QStringLiteral("ada@example.test"), fake.lastEmailedCode());
    subscription.cancel();
    client.reset();
    ASSERT_TRUE(waitUntil([&] { return verifying.isFinished(); }));
    testenv::drainEvents();
    // Finished as canceled, with neither a result nor an error, so a caller waiting on the future
    // is released.
    EXPECT_TRUE(verifying.isCanceled());
    EXPECT_TRUE(changes.empty());
    // Even if the back-end accepted the code, no session may be stored once the client is gone.
    EXPECT_EQ(get(kept.load()), std::nullopt);
}

}  // namespace
}  // namespace kaliro::frame::testing
