/*
 * Runs an HTTP or HTTPS server in the process that plays the back-end's sign-in, function and log
 * upload endpoints from memory. Requests pass through the wrapper made by route, which takes the
 * mutex, records the request, checks the key, applies a scripted failure and then calls the
 * endpoint's handler. Handlers and the public accessors share one State under that mutex, as the
 * server answers on threads of its own. The e-mail and browser sign-ins leave a code behind, which
 * verify or token turns into a session; refresh, logout and the account's deletion then work on
 * the list of sessions.
 */
#include "app/frame/backend/fake_backend.h"

#include "app/logs/upload/log_upload_payload.h"

#include <httplib.h>
#include <openssl/pem.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace kaliro::frame {
namespace {

// Gives two hexadecimal digits per byte: token(16) is 32 characters long.
QString token(int bytes)
{
    QByteArray random(bytes, Qt::Uninitialized);
    for (char& byte : random)
        byte = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(random.toHex());
}

using Endpoint = FakeBackend::Endpoint;

// Fits a path with a single endpoint to route, which asks a function for the endpoint of a
// request.
std::function<Endpoint(const httplib::Request&)> fixed(Endpoint endpoint)
{
    return [endpoint](const httplib::Request&) { return endpoint; };
}

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// Checked here on its own rather than with the client's code, so that a wrong
// challenge in the client cannot be matched by the same mistake.
QString s256(const QString& verifier)
{
    // The unpadded URL-safe form that PKCE prescribes: the 32 bytes of the hash become 43
    // characters.
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

void answer(httplib::Response& response, int status, const QJsonObject& body)
{
    response.status = status;
    response.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

void refuse(httplib::Response& response, int status, const QString& message, const QString& code = {})
{
    // "message" and "code" are the fields the client's transport reads from a failure. Without a
    // code the field is left out, and the client sees an empty one.
    QJsonObject body{{QStringLiteral("message"), message}};
    if (!code.isEmpty())
        body.insert(QStringLiteral("code"), code);
    answer(response, status, body);
}

QString bearer(const httplib::Request& request)
{
    const QString header = fromStd(request.get_header_value("Authorization"));
    // 7 is the length of "Bearer " with its space. A missing or different header gives an empty
    // string, which sessionWithAccess matches to no session.
    return header.startsWith(QStringLiteral("Bearer ")) ? header.mid(7) : QString();
}

std::unique_ptr<httplib::Server> makeServer(const FakeBackend::Options& options)
{
    // Without both the certificate and the key the server speaks plain HTTP.
    if (options.certificatePem.empty() || options.privateKeyPem.empty())
        return std::make_unique<httplib::Server>();
    BIO* certBio = BIO_new_mem_buf(options.certificatePem.data(), int(options.certificatePem.size()));
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    BIO_free(certBio);
    BIO* keyBio = BIO_new_mem_buf(options.privateKeyPem.data(), int(options.privateKeyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    std::unique_ptr<httplib::Server> server;
    // Text that is not valid PEM leaves a null pointer; then no server is made and the check below
    // throws, after both objects have been freed.
    if (cert && key)
        server = std::make_unique<httplib::SSLServer>(cert, key);  // it keeps references of its own
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!server || !server->is_valid())
        throw std::runtime_error("the fake back-end cannot use its certificate");
    return server;
}

}  // namespace

// What the fake remembers, shared by the server's threads and the callers of the accessors. It has
// no lock of its own: hold m_mutex for any use.
struct FakeBackend::State {
    // A scripted refusal that takes the place of an endpoint's handler.
    struct Failure {
        int status;
        QString message;
        QString code;
    };
    struct EmailCode {
        QString code;
        // A flag rather than a removal, so that the right but late code is answered with
        // otp_expired and not with otp_invalid.
        bool expired = false;
    };
    // Keeps the challenge from the start of the sign-in, to be compared with the hash of the
    // verifier that comes with the exchange.
    struct AuthCode {
        QString email;
        QString challenge;
    };
    struct Session {
        QString email;
        QString accessToken;
        // Empty after revokeRefreshTokens, while the access token goes on working.
        QString refreshToken;
    };

    // An entry applies to all further requests of its endpoint, not just the next, until
    // clearFailures.
    std::map<Endpoint, Failure> failures;
    // Holds the last request of an endpoint together with the count of all of them.
    std::map<Endpoint, Request> requests;
    std::map<QString, QString> users;  // e-mail -> id
    // By e-mail address: a newly sent code takes the place of the one before, which then no longer
    // works.
    std::map<QString, EmailCode> emailCodes;
    // By the code itself, so several sign-ins can be pending for one address.
    std::map<QString, AuthCode> authCodes;
    std::vector<Session> sessions;
    QString lastEmailedCode;
    QString lastChallenge;
    std::vector<UploadedLog> uploadedLogs;

    QString userId(const QString& email)
    {
        // try_emplace adds an empty id just for a new address; a known one keeps the id it was
        // given first.
        auto [at, added] = users.try_emplace(email);
        if (added)
            at->second = QUuid::createUuid().toString(QUuid::WithoutBraces);
        return at->second;
    }
    QString issueAuthCode(const QString& email, const QString& challenge)
    {
        const QString code = token(16);
        authCodes[code] = AuthCode{email, challenge};
        lastChallenge = challenge;
        return code;
    }
    QJsonObject issueSession(const QString& email, qint64 expiresIn)
    {
        // The session is added to those already there, so one account can be signed in several
        // times.
        const Session session{email, token(24), token(24)};
        sessions.push_back(session);
        // userId creates the user when there is none, which is how an account from a browser
        // sign-in comes to exist.
        return QJsonObject{{QStringLiteral("access_token"), session.accessToken},
                           {QStringLiteral("refresh_token"), session.refreshToken},
                           {QStringLiteral("token_type"), QStringLiteral("bearer")},
                           {QStringLiteral("expires_in"), expiresIn},
                           {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), userId(email)}, {QStringLiteral("email"), email}}}};
    }
    std::vector<Session>::iterator sessionWithAccess(const QString& accessToken)
    {
        // The test for an empty token keeps a request without a bearer token from matching
        // anything.
        return std::find_if(sessions.begin(), sessions.end(), [&](const Session& s) { return !accessToken.isEmpty() && s.accessToken == accessToken; });
    }
};

// The routes are set first, then the port is bound, and the thread starts last: a failed bind
// throws while there is no thread to join.
FakeBackend::FakeBackend(Options options, const QString& host, int port)
    : m_options(std::move(options)), m_state(std::make_unique<State>()), m_server(makeServer(m_options))
{
    const bool https = !m_options.certificatePem.empty();
    // The log upload the core posts: the signature covers the body's first 1024 UTF-16 units.
    route("POST", "/api/upload-logs", fixed(Endpoint::uploadLogs), false,
          [this](State& state, Endpoint, const httplib::Request& request, httplib::Response& response) {
              const QString body = QString::fromStdString(request.body);
              const QString signature = fromStd(request.get_header_value("X-Log-Signature"));
              // With no upload key configured all uploads are refused, whatever their signature.
              if (m_options.logUploadKey.isEmpty() || signature != logs::logUploadSignature(body, m_options.logUploadKey))
                  return refuse(response, 401, QStringLiteral("Invalid signature"));
              state.uploadedLogs.push_back({body, fromStd(request.get_header_value("X-App-Version"))});
              answer(response, 200, QJsonObject{});
          });
    route("POST", "/auth/v1/otp", fixed(Endpoint::otp), true, [this](State& state, Endpoint, const httplib::Request&, httplib::Response& response) {
        // route has recorded this request just before, under the same lock, so the parsed body is
        // read from the record.
        const Request& sent = state.requests[Endpoint::otp];
        const QString email = sent.body.value(QStringLiteral("email")).toString();
        const QString challenge = sent.body.value(QStringLiteral("code_challenge")).toString();
        if (email.isEmpty() || challenge.isEmpty() || sent.body.value(QStringLiteral("code_challenge_method")).toString() != QStringLiteral("s256"))
            return refuse(response, 400, QStringLiteral("An e-mail address and an S256 code challenge are required"));
        // An unknown address passes only with create_user, and userId below then makes the
        // account.
        if (!state.users.count(email) && !sent.body.value(QStringLiteral("create_user")).toBool())
            return refuse(response, 400, QStringLiteral("No account has this e-mail address"));
        state.userId(email);
        // Drawn from 0 to 999999 and padded with zeros to six digits: 42 becomes "000042".
        const QString code = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
        state.emailCodes[email] = State::EmailCode{code};
        state.lastEmailedCode = code;
        QUrl link(sent.body.value(QStringLiteral("redirect_to")).toString());
        // One e-mail offers two ways in: the six digits for verify, and a link whose code goes to
        // the token path. setQuery drops any query the redirect address had.
        link.setQuery(QUrlQuery{{QStringLiteral("code"), state.issueAuthCode(email, challenge)}});
        // Runs on a server thread with m_mutex held, so the callback must not call the accessors
        // of this object, which take the same mutex.
        if (m_options.onCodeSent)
            m_options.onCodeSent(email, code, link.toString());
        answer(response, 200, {});
    });
    route("POST", "/auth/v1/verify", fixed(Endpoint::verify), true, [this](State& state, Endpoint, const httplib::Request&, httplib::Response& response) {
        const QJsonObject& body = state.requests[Endpoint::verify].body;
        const QString email = body.value(QStringLiteral("email")).toString();
        const auto code = state.emailCodes.find(email);
        // A wrong code leaves the sent one in place, so another try can still succeed.
        if (code == state.emailCodes.end() || code->second.code != body.value(QStringLiteral("token")).toString())
            return refuse(response, 400, QStringLiteral("Invalid verification code"), QStringLiteral("otp_invalid"));
        if (code->second.expired)
            return refuse(response, 400, QStringLiteral("The verification code has expired"), QStringLiteral("otp_expired"));
        // Erased once used: the same code sent again is answered with otp_invalid.
        state.emailCodes.erase(code);
        answer(response, 200, state.issueSession(email, m_options.expiresInSeconds));
    });
    // Asks for no key, as a browser opens this address and sends no apikey header. There is no
    // login page: a valid request is redirected back at once with a code for a user named after
    // the provider.
    route("GET", "/auth/v1/authorize", fixed(Endpoint::authorize), false, [](State& state, Endpoint, const httplib::Request&, httplib::Response& response) {
        const QMap<QString, QString>& query = state.requests[Endpoint::authorize].query;
        const QString provider = query.value(QStringLiteral("provider"));
        if (provider != QStringLiteral("google") && provider != QStringLiteral("azure"))
            return refuse(response, 400, QStringLiteral("Unsupported provider"));
        if (query.value(QStringLiteral("code_challenge")).isEmpty() || query.value(QStringLiteral("code_challenge_method")) != QStringLiteral("s256"))
            return refuse(response, 400, QStringLiteral("An S256 code challenge is required"));
        QUrl back(query.value(QStringLiteral("redirect_to")));
        const QString code = state.issueAuthCode(provider + QStringLiteral("-user@fake.test"), query.value(QStringLiteral("code_challenge")));
        back.setQuery(QUrlQuery{{QStringLiteral("code"), code}});
        response.set_redirect(back.toString(QUrl::FullyEncoded).toStdString());
    });
    // One path, two endpoints: recorded and scripted apart by the grant type.
    const auto grantOf = [](const httplib::Request& request) {
        // A missing or unknown grant type counts as an exchange and is then refused for want of a
        // valid code.
        return request.get_param_value("grant_type") == "refresh_token" ? Endpoint::refresh : Endpoint::exchange;
    };
    route("POST", "/auth/v1/token", grantOf, true, [this](State& state, Endpoint endpoint, const httplib::Request&, httplib::Response& response) {
        const QJsonObject& body = state.requests[endpoint].body;
        if (endpoint == Endpoint::refresh) {
            const QString refreshToken = body.value(QStringLiteral("refresh_token")).toString();
            // Revoked sessions hold an empty refresh token; without the first test a request with
            // no token would match one of them.
            const auto session = std::find_if(state.sessions.begin(), state.sessions.end(),
                                              [&](const State::Session& s) { return !refreshToken.isEmpty() && s.refreshToken == refreshToken; });
            if (session == state.sessions.end())
                return refuse(response, 400, QStringLiteral("Invalid refresh token"), QStringLiteral("invalid_grant"));
            // Copied before the erase, which destroys the string and makes the iterator invalid.
            const QString email = session->email;
            state.sessions.erase(session);  // a refresh token is used once
            // The new session has both tokens new, so the old access token stops working as well.
            return answer(response, 200, state.issueSession(email, m_options.expiresInSeconds));
        }
        const auto code = state.authCodes.find(body.value(QStringLiteral("auth_code")).toString());
        if (code == state.authCodes.end())
            return refuse(response, 400, QStringLiteral("The sign-in code is not valid"), QStringLiteral("invalid_grant"));
        const State::AuthCode issued = code->second;
        // Spent before the verifier is compared: after a wrong verifier the same code cannot be
        // tried again.
        state.authCodes.erase(code);
        if (s256(body.value(QStringLiteral("code_verifier")).toString()) != issued.challenge)
            return refuse(response, 400, QStringLiteral("The code verifier does not match"), QStringLiteral("invalid_grant"));
        answer(response, 200, state.issueSession(issued.email, m_options.expiresInSeconds));
    });
    route("POST", "/auth/v1/logout", fixed(Endpoint::logout), true, [](State& state, Endpoint, const httplib::Request& request, httplib::Response& response) {
        const auto session = state.sessionWithAccess(bearer(request));
        if (session == state.sessions.end())
            return refuse(response, 401, QStringLiteral("Invalid token"));
        state.sessions.erase(session);
        // 204 comes without a body, which the client's transport reads as an empty object.
        response.status = 204;
    });
    // The group in the pattern takes one path segment, the function's name, which the handler
    // finds in matches[1].
    route("POST", R"(/functions/v1/([^/]+))", fixed(Endpoint::function), true, [](State& state, Endpoint, const httplib::Request& request, httplib::Response& response) {
        if (request.matches[1] != "delete-account")
            return refuse(response, 404, QStringLiteral("Function not found"));
        const auto session = state.sessionWithAccess(bearer(request));
        if (session == state.sessions.end())
            return refuse(response, 401, QStringLiteral("Invalid token"));
        // A copy, as erase_if below removes the session it comes from while still comparing with
        // it.
        const QString email = session->email;
        state.users.erase(email);
        // Deleting the account ends all its sessions, not just the one that asked.
        std::erase_if(state.sessions, [&](const State::Session& s) { return s.email == email; });
        answer(response, 200, QJsonObject{{QStringLiteral("deleted"), true}});
    });

    const std::string address = host.toStdString();
    // Port 0 lets the system choose a free one, and that call returns the port itself. The call
    // for a given port returns just success, so its result is turned into the port or -1 to share
    // the check below.
    const int bound = port == 0 ? m_server->bind_to_any_port(address) : (m_server->bind_to_port(address, port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error("the fake back-end cannot listen on " + address + ":" + std::to_string(port));
    // Uses the port really bound, so the address is right for port 0 too.
    m_url = QStringLiteral("%1://%2:%3").arg(https ? QStringLiteral("https") : QStringLiteral("http"), host).arg(bound);
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // The constructor returns once the server runs, so a client can use url() straight away and
    // the destructor's stop() finds a running server.
    while (!m_server->is_running())
        std::this_thread::yield();  // this httplib has no wait for readiness
}

FakeBackend::~FakeBackend()
{
    // stop() makes listen_after_bind return, which lets the join end. The join has to come before
    // the members go, as handlers use the state and the mutex.
    m_server->stop();
    m_thread.join();
}

QString FakeBackend::url() const { return m_url; }

void FakeBackend::route(const char* method, const char* path, EndpointOf endpointOf, bool needsKey, Handler handler)
{
    auto serve = [this, endpointOf, needsKey, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        const Endpoint endpoint = endpointOf(request);
        // Held until the handler returns, so requests are handled one at a time and a handler sees
        // the record of its own request.
        std::lock_guard lock(m_mutex);
        State& state = *m_state;
        Request& sent = state.requests[endpoint];
        // The count adds up over the requests while body, headers and query are replaced.
        // Recording comes before the checks, so a refused request can be seen through lastRequest
        // as well.
        ++sent.count;
        sent.body = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
        sent.headers.clear();
        // HTTP header names ignore case; in lower case they can be looked up in one spelling.
        for (const auto& [name, value] : request.headers)
            sent.headers.insert(fromStd(name).toLower(), fromStd(value));
        sent.query.clear();
        for (const auto& [name, value] : request.params)
            sent.query.insert(fromStd(name), fromStd(value));
        // The key is checked before the scripted failure: a request with a wrong key gets 401 even
        // when another status is scripted.
        if (needsKey && fromStd(request.get_header_value("apikey")) != m_options.publicKey)
            return refuse(response, 401, QStringLiteral("Invalid API key"));
        if (const auto failure = state.failures.find(endpoint); failure != state.failures.end())
            return refuse(response, failure->second.status, failure->second.message, failure->second.code);
        handler(state, endpoint, request, response);
    };
    // Any method other than GET is registered as POST.
    if (std::string_view(method) == "GET")
        m_server->Get(path, serve);
    else
        m_server->Post(path, serve);
}

void FakeBackend::fail(Endpoint endpoint, int status, const QString& message, const QString& code)
{
    std::lock_guard lock(m_mutex);
    // A second call for the same endpoint replaces the first failure.
    m_state->failures[endpoint] = State::Failure{status, message, code};
}

void FakeBackend::clearFailures()
{
    std::lock_guard lock(m_mutex);
    m_state->failures.clear();
}

void FakeBackend::expireCodes()
{
    std::lock_guard lock(m_mutex);
    // Marks the codes sent so far; one sent afterwards starts unexpired.
    for (auto& [email, code] : m_state->emailCodes)
        code.expired = true;
}

void FakeBackend::revokeRefreshTokens()
{
    std::lock_guard lock(m_mutex);
    for (auto& session : m_state->sessions)
        session.refreshToken.clear();
}

QString FakeBackend::lastEmailedCode() const
{
    std::lock_guard lock(m_mutex);
    return m_state->lastEmailedCode;
}

QString FakeBackend::lastChallenge() const
{
    std::lock_guard lock(m_mutex);
    return m_state->lastChallenge;
}

FakeBackend::Request FakeBackend::lastRequest(Endpoint endpoint) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_state->requests.find(endpoint);
    // Returned by copy, as the record changes with the next request once the lock is released. An
    // endpoint not called yet gives an empty Request.
    return found == m_state->requests.end() ? Request{} : found->second;
}

bool FakeBackend::hasUser(const QString& email) const
{
    std::lock_guard lock(m_mutex);
    return m_state->users.count(email) > 0;
}

std::vector<FakeBackend::UploadedLog> FakeBackend::uploadedLogs() const
{
    std::lock_guard lock(m_mutex);
    return m_state->uploadedLogs;
}

int FakeBackend::liveSessions() const
{
    std::lock_guard lock(m_mutex);
    // Sessions with a revoked refresh token count too, and a renewal leaves the number as it was,
    // since it removes one session and adds one.
    return int(m_state->sessions.size());
}

}  // namespace kaliro::frame
