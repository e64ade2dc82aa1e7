/*
 * Checks the sign-in patterns, then the repository and controller without any widgets. Sessions
 * and changes are fed into the in-memory back-end, the repository turns them into users on a
 * stream, and the controller turns those into states. Requests go the other way and are compared
 * with the calls the back-end recorded. Stream results are read after a drain, while request
 * results come through failureOf(), which gives an empty string on success. The log is caught for
 * each fixture test, which lets one of them check that no token is written to it.
 */
#include "app/base/app_logger.h"
#include "app/frame/account/auth_controller.h"
#include "app/frame/account/auth_repository.h"
#include "app/frame/account/sign_in_patterns.h"
#include "app/frame/account/testing/fake_auth_backend.h"

#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <vector>

namespace kaliro::frame::testing {
namespace {

using Call = FakeAuthBackend::Call;

TEST(SignInPatterns, AcceptOnlyWholeAddressesAndDigitCodes)
{
    const struct {
        const char* email;
        bool valid;
    } addresses[] = {
        {"ann@example.com", true},
        {"a.b-c_d%e+f@mail.example.co", true},
        {"ann@example.io", true},    // two letters after the last dot
        {"ann@example.c", false},    // one letter
        {"ann@example.c0m", false},
        {"ann.example.com", false},
        {"ann@example.com ", false},
        {" ann@example.com", false},
        {"ann@example.com\n", false},  // "$" alone would take a final line break
        {"", false},
    };
    for (const auto& [email, valid] : addresses)
        EXPECT_EQ(isValidEmail(QString::fromLatin1(email)), valid) << email;

    // The codes are QString because one row holds Arabic-Indic digits, which a general Unicode
    // digit test would accept. No length is demanded: a lone "0" is valid, while an empty code is
    // not.
    const struct {
        QString code;
        bool valid;
    } codes[] = {
        {QStringLiteral("123456"), true},
        {QStringLiteral("0"), true},
        {QStringLiteral("123 456"), false},
        {QStringLiteral("12a456"), false},
        {QStringLiteral("123456\n"), false},
        {QStringLiteral("١٢٣"), false},  // digits of another script
        {QString(), false},
    };
    for (const auto& [code, valid] : codes)
        EXPECT_EQ(isValidCode(code), valid) << code.toStdString();
}

// The repository and the controller over the back-end in memory, with the log caught.
class AuthRepositoryTest : public ::testing::Test {
protected:
    // The logger is shared by the whole process, so its filter and sink are kept and put back in
    // TearDown. Opening the filter to all levels lets debug entries through to the sink.
    void SetUp() override
    {
        m_oldFilter = appLogger().filter();
        appLogger().setFilter(LogLevel::all);
        m_oldSink = appLogger().setSink([this](const LogEntry& entry) { log.push_back(entry); });
    }
    void TearDown() override
    {
        // The sink captures this and writes into log, so it has to be taken out before the fixture
        // is destroyed.
        appLogger().setSink(m_oldSink);
        appLogger().setFilter(m_oldFilter);
    }

    static BackendSession session(const QString& email, const QString& token = QStringLiteral("secret-access"))
    {
        return BackendSession{token, QStringLiteral("secret-refresh"), QDateTime::currentDateTimeUtc().addSecs(3600),
            BackendUser{QStringLiteral("id-") + email, email}};
    }

    FakeAuthBackend backend;
    std::vector<LogEntry> log;

private:
    LogLevel m_oldFilter = LogLevel::off;
    AppLogger::Sink m_oldSink;
};

TEST_F(AuthRepositoryTest, StartsWithTheStoredSessionsUserAndFollowsChangesInOrder)
{
    // The session is stored before the repository is built, so the user must come from what the
    // back-end already holds, not from a change.
    backend.restoreSession(session(QStringLiteral("ann@example.com")));
    AuthRepository repository(backend);
    const AppUser ann{QStringLiteral("id-ann@example.com"), QStringLiteral("ann@example.com")};
    EXPECT_EQ(repository.currentUser(), ann);

    QObject context;
    std::vector<std::optional<AppUser>> users;
    StreamSubscription subscription = repository.userStream().subscribe(&context, [&](const auto& user) { users.push_back(user); });
    // The three changes are made without a drain between them, so the stream has to keep both
    // their number and their order.
    backend.setSession(AuthChange::Kind::tokenRefreshed, session(QStringLiteral("ann@example.com"), QStringLiteral("newer")));
    backend.setSession(AuthChange::Kind::signedOut, std::nullopt);
    backend.setSession(AuthChange::Kind::signedIn, session(QStringLiteral("bob@example.com")));
    testenv::drainEvents();

    const AppUser bob{QStringLiteral("id-bob@example.com"), QStringLiteral("bob@example.com")};
    // The seed first, then every change, the refresh's same user included.
    EXPECT_EQ(users, (std::vector<std::optional<AppUser>>{ann, ann, std::nullopt, bob}));
    // After the last change the plain getter has to agree with the stream's latest value.
    EXPECT_EQ(repository.currentUser(), bob);
}

TEST_F(AuthRepositoryTest, LogsEachChangesUserButNoToken)
{
    AuthRepository repository(backend);
    backend.setSession(AuthChange::Kind::signedIn, session(QStringLiteral("ann@example.com")));
    backend.setSession(AuthChange::Kind::signedOut, std::nullopt);
    testenv::drainEvents();

    QStringList lines;
    for (const LogEntry& entry : log) {
        EXPECT_EQ(entry.level, LogLevel::debug);
        // Message and error are joined so that a token in either of them would turn up in the
        // search below.
        lines << entry.message + entry.error;
    }
    // Comparing the whole list also fixes the number of entries: two changes give two lines, and
    // building the repository adds none.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("authStateChange, current user: AppUser(id: id-ann@example.com, email: ann@example.com)"),
                                  QStringLiteral("authStateChange, current user: none")}));
    EXPECT_FALSE(lines.join(QChar(' ')).contains(QStringLiteral("secret")));
}

TEST_F(AuthRepositoryTest, ControllerPublishesOnlyStatesThatDifferAndStopsWhenClosed)
{
    AuthRepository repository(backend);
    AuthController controller(repository);
    EXPECT_EQ(controller.state(), AuthState{});

    QObject context;
    std::vector<AuthState> states;
    StreamSubscription subscription = controller.stateStream().subscribe(&context, [&](const AuthState& s) { states.push_back(s); });
    // The three changes carry the same id and email, and only the token differs. The states made
    // from them are equal, so just the first is published: with the empty state sent on
    // subscribing, that makes two entries.
    backend.setSession(AuthChange::Kind::signedIn, session(QStringLiteral("ann@example.com")));
    backend.setSession(AuthChange::Kind::tokenRefreshed, session(QStringLiteral("ann@example.com"), QStringLiteral("newer")));
    backend.setSession(AuthChange::Kind::userUpdated, session(QStringLiteral("ann@example.com")));
    testenv::drainEvents();
    const AuthState ann{AppUser{QStringLiteral("id-ann@example.com"), QStringLiteral("ann@example.com")}};
    EXPECT_EQ(states, (std::vector<AuthState>{AuthState{}, ann}));

    // Once closed, the controller keeps its last state. The sign-out below still happens in the
    // back-end, yet Ann remains and no third state arrives.
    controller.close();
    backend.setSession(AuthChange::Kind::signedOut, std::nullopt);
    testenv::drainEvents();
    EXPECT_EQ(controller.state(), ann);
    EXPECT_EQ(states.size(), 2U);
}

TEST_F(AuthRepositoryTest, SignInRequestsCarryTheCallbackAndTheProvider)
{
    AuthRepository repository(backend);
    // An empty failure text means that the request succeeded.
    EXPECT_EQ(testenv::failureOf(repository.sendEmailCode(QStringLiteral("ann@example.com"))), QString());
    EXPECT_EQ(testenv::failureOf(repository.verifyEmailCode(QStringLiteral("ann@example.com"), QStringLiteral("123456"))), QString());
    EXPECT_EQ(testenv::failureOf(repository.signInWithGoogle()), QString());
    EXPECT_EQ(testenv::failureOf(repository.signInWithMicrosoft()), QString());

    const QString callback = QStringLiteral("kaliro://login-callback/");
    // The calls are read by index below, so their number is asserted first. They stand in the
    // order of the four requests above.
    ASSERT_EQ(backend.calls().size(), 4U);
    EXPECT_EQ(backend.calls()[0].call, Call::signInWithOtp);
    EXPECT_EQ(backend.calls()[0].arguments, (QStringList{QStringLiteral("ann@example.com"), callback}));
    EXPECT_EQ(backend.calls()[1].arguments, (QStringList{QStringLiteral("ann@example.com"), QStringLiteral("123456")}));
    // For both browser sign-ins the first argument is the provider's name and the second the
    // callback address; Microsoft goes by the name "azure".
    EXPECT_EQ(backend.calls()[2].arguments, (QStringList{QStringLiteral("google"), callback}));
    EXPECT_EQ(backend.calls()[3].arguments, (QStringList{QStringLiteral("azure"), callback}));

    backend.fail(Call::verifyOtp, QStringLiteral("Token has expired or is invalid"));
    // The back-end's text is passed on unchanged here, unlike in logOut(), which puts its own text
    // in place of the cause.
    EXPECT_EQ(testenv::failureOf(repository.verifyEmailCode(QStringLiteral("ann@example.com"), QStringLiteral("1"))),
              QStringLiteral("Token has expired or is invalid"));
}

TEST_F(AuthRepositoryTest, LogOutFailsWithOneTextWhateverWentWrong)
{
    backend.restoreSession(session(QStringLiteral("ann@example.com")));
    AuthRepository repository(backend);
    EXPECT_EQ(testenv::failureOf(repository.logOut()), QString());

    backend.fail(Call::signOut, QStringLiteral("connection refused"));
    // The cause, "connection refused", does not come through: the caller gets the same text
    // whatever the back-end reported.
    EXPECT_EQ(testenv::failureOf(repository.logOut()), QStringLiteral("Log out failed"));
    // The client dropped the local session all the same.
    testenv::drainEvents();
    EXPECT_EQ(repository.currentUser(), std::nullopt);
}

TEST_F(AuthRepositoryTest, DeleteAccountNeedsAUserAndAToken)
{
    {
        // The inner block ends this repository before the back-end is given a session, so it stays
        // a case of nobody signed in.
        AuthRepository nobody(backend);
        EXPECT_EQ(testenv::failureOf(nobody.deleteAccount()), QStringLiteral("No Current User"));
    }
    // This session has a user but an empty access token, which gets past the check for a user and
    // stops at the one for a token.
    backend.restoreSession(session(QStringLiteral("ann@example.com"), QString()));
    AuthRepository withoutToken(backend);
    EXPECT_EQ(testenv::failureOf(withoutToken.deleteAccount()), QStringLiteral("No Token"));
    // Both refusals come before any request is sent, so the back-end has recorded nothing.
    EXPECT_TRUE(backend.calls().empty());
}

TEST_F(AuthRepositoryTest, DeleteAccountPostsWithTheBearerTokenThenSignsOut)
{
    backend.restoreSession(session(QStringLiteral("ann@example.com"), QStringLiteral("token-1")));
    AuthRepository repository(backend);
    EXPECT_EQ(testenv::failureOf(repository.deleteAccount()), QString());

    // Exactly two calls, in this order: the deletion needs the session's token, so signing out can
    // only follow it.
    ASSERT_EQ(backend.calls().size(), 2U);
    const FakeAuthBackend::Recorded& invoked = backend.calls()[0];
    EXPECT_EQ(invoked.call, Call::invokeFunction);
    EXPECT_EQ(invoked.arguments, QStringList{QStringLiteral("delete-account")});
    // The request is dereferenced below, so the test has to stop here if none was recorded.
    ASSERT_TRUE(invoked.request);
    EXPECT_EQ(invoked.request->method, QByteArrayLiteral("POST"));
    // No body at all, which is different from an empty one.
    EXPECT_EQ(invoked.request->body, std::nullopt);
    // The whole header list is compared, so an additional header would fail as well. The session's
    // token "token-1" follows the word "Bearer".
    EXPECT_EQ(invoked.request->headers,
              (QList<QPair<QByteArray, QByteArray>>{{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer token-1")}}));
    EXPECT_EQ(backend.calls()[1].call, Call::signOut);
    testenv::drainEvents();
    EXPECT_EQ(repository.currentUser(), std::nullopt);
}

TEST_F(AuthRepositoryTest, AFunctionErrorKeepsTheUserSignedIn)
{
    backend.restoreSession(session(QStringLiteral("ann@example.com")));
    AuthRepository repository(backend);
    // The text is built from the status, the third argument and then the second: 500, "Internal"
    // and "boom" give "status 500: Internal boom".
    backend.fail(Call::invokeFunction, std::make_exception_ptr(BackendFunctionError(500, QStringLiteral("boom"), QStringLiteral("Internal"))));
    EXPECT_EQ(testenv::failureOf(repository.deleteAccount()), QStringLiteral("Function failed with status 500: Internal boom"));
    // The sign-out comes only after a successful deletion, so a failed one leaves the session and
    // the user in place.
    EXPECT_TRUE(backend.callsOf(Call::signOut).empty());
    testenv::drainEvents();
    EXPECT_TRUE(repository.currentUser().has_value());
}

}  // namespace
}  // namespace kaliro::frame::testing
