// Signing in against the fake back-end: the e-mailed code with its PKCE challenge, its
// verification, and the browser sign-in with its callback link.
#include "app/frame/backend/tests/backend_fixture.h"

#include "app/frame/backend/pkce.h"

#include <httplib.h>

#include <QTcpServer>

namespace kaliro::frame::testing {
namespace {

using Endpoint = FakeBackend::Endpoint;

TEST(PkceTest, TheChallengeIsTheS256OfAFreshVerifier)
{
    // The example pair of RFC 7636, appendix B.
    EXPECT_EQ(pkceChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    const PkcePair first = makePkcePair();
    const PkcePair second = makePkcePair();
    // 43 characters is the shortest verifier that RFC 7636 allows.
    EXPECT_EQ(first.verifier.size(), 43);
    // Only the URL-safe base64 alphabet and no padding, so the value can travel in a query without
    // escaping.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$")).match(first.verifier).hasMatch());
    EXPECT_EQ(first.challenge, pkceChallenge(first.verifier));
    EXPECT_NE(first.verifier, second.verifier);
}

TEST(BackendConfigTest, PlainHttpOnlyWhenAllowed)
{
    BackendConfig config{QUrl(QStringLiteral("http://127.0.0.1:1")), kPublicKey, {}, false};
    // A loopback address gets no exception: plain http needs the flag wherever it points.
    EXPECT_THROW(checkBackendConfig(config), std::invalid_argument);
    config.allowPlainHttp = true;
    EXPECT_NO_THROW(checkBackendConfig(config));
    // The flag is still set here, so each address is refused for its own form: a scheme that is
    // not http, no scheme at all, and no host.
    for (const char* url : {"ftp://backend.test", "backend.test/path", "https://"}) {
        config.url = QUrl(QLatin1String(url));
        EXPECT_THROW(checkBackendConfig(config), std::invalid_argument) << url;
    }
}

TEST_F(BackendTest, TheCodeRequestCarriesAChallengeOfTheKeptVerifierAndSignsInOnVerification)
{
    startClient();
    const QString email = QStringLiteral("new.user@example.test");
    // Makes the later check meaningful: the user exists afterwards only because the request
    // created it.
    ASSERT_FALSE(fake.hasUser(email));
    ASSERT_EQ(failureOf(client->signInWithOtp(email, kRedirect)), QString());

    const FakeBackend::Request sent = fake.lastRequest(Endpoint::otp);
    EXPECT_EQ(sent.body.value(QStringLiteral("email")).toString(), email);
    EXPECT_TRUE(sent.body.value(QStringLiteral("create_user")).toBool());
    EXPECT_EQ(sent.body.value(QStringLiteral("redirect_to")).toString(), QStringLiteral("kaliro://login-callback/"));
    EXPECT_EQ(sent.body.value(QStringLiteral("code_challenge_method")).toString(), QStringLiteral("s256"));
    EXPECT_EQ(sent.body.value(QStringLiteral("code_challenge")).toString(), fake.lastChallenge());
    EXPECT_EQ(sent.headers.value(QStringLiteral("apikey")), kPublicKey);
    EXPECT_EQ(sent.headers.value(QStringLiteral("x-supabase-client-platform-version")), QStringLiteral("Windows"));
    EXPECT_TRUE(fake.hasUser(email));  // created by the request
    // Asking for a code signs nobody in; the first change comes with the verification.
    EXPECT_TRUE(changes.empty());

    ASSERT_EQ(failureOf(client->verifyOtp(email, fake.lastEmailedCode())), QString());
    ASSERT_EQ(kinds(), std::vector{AuthChange::Kind::signedIn});
    const BackendSession session = *changes.front().session;
    EXPECT_EQ(session.user.email, email);
    EXPECT_FALSE(session.user.id.isEmpty());
    // Computed on the client's clock, which the test holds at 12:00, so the session ends at 13:00.
    EXPECT_EQ(session.expiresAt, now.addSecs(3600));
    EXPECT_EQ(client->currentSession(), session);
    // The change, the current session and the stored one must all agree, as the next run sees only
    // the stored one.
    EXPECT_EQ(get(kept.load()), session);

    // The e-mail's sign-in link is exchanged with the verifier the request kept: the
    // fake checks that the challenge is its S256.
    ASSERT_EQ(sentLinks.size(), 1);
    // Works although the code was already verified: verifyOtp leaves the verifier of the request
    // in place, and the link needs it.
    EXPECT_EQ(failureOf(client->exchangeCodeFromLink(QUrl(sentLinks.front()))), QString());
    // The exchange is reported as another signedIn even though a session was already there.
    EXPECT_EQ(kinds(), (std::vector{AuthChange::Kind::signedIn, AuthChange::Kind::signedIn}));
}

TEST_F(BackendTest, AFailedVerificationKeepsTheClientSignedOutWithTheBackendsText)
{
    const QString email = QStringLiteral("ada@example.test");
    // `code` is a function because each round has a new code e-mailed, which does not exist yet
    // when the table is built.
    const struct {
        const char* what;
        std::function<QString()> code;  // called after the code was e-mailed
        std::function<void()> before;
        QString failure;
    } rows[] = {
        {"a wrong code", [] { return QStringLiteral("000000x"); }, [] {}, QStringLiteral("Invalid verification code")},
        {"an expired code", [&] { return fake.lastEmailedCode(); }, [&] { fake.expireCodes(); },
         QStringLiteral("The verification code has expired")},
        {"the service fails with a message", [&] { return fake.lastEmailedCode(); },
         [&] { fake.fail(Endpoint::verify, 503, QStringLiteral("Sign-in is down for maintenance")); },
         QStringLiteral("Sign-in is down for maintenance")},
        {"the service fails without one", [&] { return fake.lastEmailedCode(); }, [&] { fake.fail(Endpoint::verify, 502, {}); },
         QStringLiteral("The sign-in service answered with status 502")},
    };
    // One client serves every row, so a failed verification must not stop the next request for a
    // code.
    startClient();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A failure scripted by one row would otherwise last into the next.
        fake.clearFailures();
        ASSERT_EQ(failureOf(client->signInWithOtp(email, kRedirect)), QString());
        // After the code was sent and before it is used: expiring the codes earlier would not
        // touch this one.
        row.before();
        // The back-end's own message is passed on as it is; only an answer without one gets a text
        // made from its status, as in the 502 row.
        EXPECT_EQ(failureOf(client->verifyOtp(email, row.code())), row.failure);
        EXPECT_EQ(client->currentSession(), std::nullopt);
    }
    // Checked once after all rows, since no failed attempt may report a change.
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(get(kept.load()), std::nullopt);
}

TEST_F(BackendTest, AnUnreachableServiceAndAWrongKeyFailWithClearTexts)
{
    BackendConfig wrongKey = config();
    wrongKey.publicKey = QStringLiteral("another-key");
    // Differs from a working client only in its key, so the refusal comes from the back-end's key
    // check.
    BackendClient refused(wrongKey, environment());
    EXPECT_EQ(failureOf(refused.signInWithOtp(QStringLiteral("ada@example.test"), kRedirect)), QStringLiteral("Invalid API key"));

    // A port that was free a moment ago: nobody listens there.
    QTcpServer gone;
    // Listening without naming a port lets the system pick a free one.
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
    // Must be read before close(), after which the server reports port 0.
    const int closedPort = gone.serverPort();
    gone.close();
    BackendConfig unreachable = config();
    unreachable.url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
    // The request fails before any answer exists, so the text is built from the connection error
    // and not from a status.
    BackendClient nobody(unreachable, environment());
    EXPECT_EQ(failureOf(nobody.verifyOtp(QStringLiteral("ada@example.test"), QStringLiteral("123456"))),
              QStringLiteral("The sign-in service cannot be reached: Connection refused"));
}

// Follows the browser's way: the sign-in address answers with the redirect link.
QUrl callbackLinkFor(const QUrl& signInAddress)
{
    // The client does not follow redirects unless told to, which is needed here: the target has
    // the program's own scheme and cannot be fetched over http.
    httplib::Client browser(signInAddress.host().toStdString(), signInAddress.port());
    // Scheme and authority are already set in the client, so only the path and query are sent.
    const auto answer = browser.Get(signInAddress.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString());
    // An empty link makes the caller's check of the host or of the exchange fail, with no crash
    // here.
    if (!answer || answer->status != 302)
        return {};
    return QUrl(QString::fromStdString(answer->get_header_value("Location")));
}

TEST_F(BackendTest, TheBrowserSignInOpensTheProvidersAddressAndTheCallbackLinkSignsIn)
{
    startClient();
    // Both providers go through the same client, so the second round starts while the first one's
    // session is current.
    for (const QString& provider : {QStringLiteral("google"), QStringLiteral("azure")}) {
        SCOPED_TRACE(provider.toStdString());
        changes.clear();
        // Emptied each round so that the size check counts only the address opened by this
        // sign-in.
        launcher.opened.clear();
        ASSERT_EQ(failureOf(client->signInWithOAuth(provider, kRedirect)), QString());
        ASSERT_EQ(launcher.opened.size(), 1u);
        const QUrl opened = launcher.opened.front();
        const QUrlQuery query(opened);
        EXPECT_EQ(opened.host(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(opened.path(), QStringLiteral("/auth/v1/authorize"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("provider")), provider);
        // The redirect is itself an address inside a query, so it is percent-encoded there and
        // must be decoded before comparing.
        EXPECT_EQ(query.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded), QStringLiteral("kaliro://login-callback/"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("s256"));
        // An S256 challenge is a 32-byte digest: 256 bits at 6 bits a character take 43 characters
        // without padding.
        EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge")).size(), 43);
        EXPECT_TRUE(changes.empty());  // nothing until the link comes back

        const QUrl link = callbackLinkFor(opened);
        ASSERT_EQ(link.host(), QStringLiteral("login-callback"));
        // No e-mail carries this code, so the fake's callback does not record it. It is added by
        // hand for TearDown's search of the log.
        sentCodes << QUrlQuery(link).queryItemValue(QStringLiteral("code"));
        ASSERT_EQ(failureOf(client->exchangeCodeFromLink(link)), QString());
        ASSERT_EQ(kinds(), std::vector{AuthChange::Kind::signedIn});
        EXPECT_EQ(client->currentSession()->user.email, provider + QStringLiteral("-user@fake.test"));

        // The verifier went with the exchange: the same link again finds no sign-in waiting.
        const QFuture<void> again = client->exchangeCodeFromLink(link);
        // Reusing a link gives a distinct error type, which a caller can tell from a refusal by
        // the back-end.
        EXPECT_THROW(get(again), NoPendingSignInError);
    }
}

TEST_F(BackendTest, ACallbackLinkFailsWithoutAWaitingSignInWithItsErrorOrWithAnotherSignInsCode)
{
    startClient();
    const QUrl withCode(QStringLiteral("kaliro://login-callback/?code=abc"));
    // This client has started no sign-in, so there is no verifier for the code and the exchange
    // cannot go ahead.
    EXPECT_THROW(get(client->exchangeCodeFromLink(withCode)), NoPendingSignInError);

    // The description wins over the bare error name and is decoded: %20 becomes a space. Without a
    // description the name itself is the text.
    const struct {
        const char* what;
        QString link;
        QString failure;
    } rows[] = {
        {"an error with its description",
         "kaliro://login-callback/?error=access_denied&error_description=The%20user%20declined%20the%20sign-in",
         QStringLiteral("The user declined the sign-in")},
        {"an error alone", "kaliro://login-callback/?error=server_error", QStringLiteral("server_error")},
        {"no code", "kaliro://login-callback/", QStringLiteral("The sign-in link carries no code")},
    };
    for (const auto& row : rows) {
        // Starts a sign-in for each row, so one is waiting and the link's own content decides the
        // failure.
        ASSERT_EQ(failureOf(client->signInWithOAuth(QStringLiteral("google"), kRedirect)), QString());
        EXPECT_EQ(failureOf(client->exchangeCodeFromLink(QUrl(row.link))), row.failure) << row.what;
    }

    // The link of an earlier attempt does not match the verifier of the last one.
    ASSERT_EQ(failureOf(client->signInWithOAuth(QStringLiteral("google"), kRedirect)), QString());
    // Followed through the fake, so the first attempt has a real code and the failure below is not
    // that of an unknown one.
    const QUrl earlier = callbackLinkFor(launcher.opened.back());
    // Replaces the verifier kept for the first attempt: only the last sign-in can be completed.
    ASSERT_EQ(failureOf(client->signInWithOAuth(QStringLiteral("azure"), kRedirect)), QString());
    sentCodes << QUrlQuery(earlier).queryItemValue(QStringLiteral("code"));
    // The code belongs to the first challenge but is sent with the second verifier, so the
    // back-end refuses it and the client stays signed out.
    EXPECT_EQ(failureOf(client->exchangeCodeFromLink(earlier)), QStringLiteral("The code verifier does not match"));
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(client->currentSession(), std::nullopt);
}

}  // namespace
}  // namespace kaliro::frame::testing
