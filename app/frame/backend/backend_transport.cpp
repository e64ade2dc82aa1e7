/*
 * Sends HTTP requests to the back-end and sorts what comes of them into answers and failures. At
 * the lower level, send succeeds with any status and fails when no usable answer came; postJson
 * builds on it, and there a status outside 200 to 299 becomes a BackendError and the body must be
 * a JSON object. Exceptions thrown while reading an answer are caught in the callback and carried
 * by the future.
 */
#include "app/frame/backend/backend_transport.h"

#include "app/base/futures.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kaliro::frame {
namespace {

// A dynamic property on the reply, through which the progress handler tells the finished handler
// why it aborted.
constexpr char kTooLarge[] = "kaliroTooLarge";

QString transportFailure(const QNetworkReply& reply)
{
    // Tested first: the abort for size also ends as OperationCanceledError and would otherwise be
    // reported as a time-out.
    if (reply.property(kTooLarge).toBool())
        return QStringLiteral("The sign-in service's answer is too large");
    if (reply.error() == QNetworkReply::OperationCanceledError || reply.error() == QNetworkReply::TimeoutError)
        return QStringLiteral("The sign-in service did not answer in time");
    return QStringLiteral("The sign-in service cannot be reached: %1").arg(reply.errorString());
}

QString codeOf(const QByteArray& body)
{
    // Body text that is not JSON gives an empty object and so an empty code; a code that is a
    // number rather than a string comes out empty too.
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("code")).toString();
}

// The answer's object; a failure status throws the back-end's message, or a plain text.
QJsonObject jsonAnswer(const BackendReply& reply)
{
    // Redirects are not followed, so a 302 arrives here and counts as a failure.
    if (reply.status < 200 || reply.status > 299) {
        QString text = backendMessage(reply.body);
        if (text.isEmpty())
            text = QStringLiteral("The sign-in service answered with status %1").arg(reply.status);
        throw BackendError(text, reply.status, codeOf(reply.body));
    }
    // An empty success, such as the 204 of a sign-out, is a valid answer without fields rather
    // than an unreadable one.
    if (reply.body.trimmed().isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    if (!document.isObject())
        throw Error(QStringLiteral("The sign-in service's answer cannot be read"));
    return document.object();
}

}  // namespace

QString backendMessage(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("message")).toString();
}

BackendTransport::BackendTransport(BackendConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_network(nullptr)
{
    checkBackendConfig(m_config);
    // A child, not a member: it and its replies go after this object's connections
    // are cut, so no reply finishes into a half-destroyed transport.
    m_network = new QNetworkAccessManager(this);
}

QUrl BackendTransport::endpoint(const QString& path, const QUrlQuery& query) const
{
    QUrl url = m_config.url;
    QString base = url.path();
    // With a configured path of "/api/", the slash is dropped and "/auth/v1/otp" gives
    // "/api/auth/v1/otp". `path` has to begin with a slash of its own.
    if (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path);
    // Replaces the query of the configured URL, if it had one, even when `query` is empty.
    url.setQuery(query);
    return url;
}

QFuture<BackendReply> BackendTransport::send(const QByteArray& method, const QUrl& url, const BackendHeaders& headers,
                                             const std::optional<QByteArray>& body)
{
    QNetworkRequest request(url);
    // setRawHeader replaces an earlier value of the same name, so the order gives the precedence:
    // the caller's headers win over the configuration's, and these over the key.
    request.setRawHeader("apikey", m_config.publicKey.toUtf8());
    for (const auto& [name, value] : m_config.headers)
        request.setRawHeader(name, value);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // Qt counts this time from the last bytes transferred: 20 seconds of silence end the request,
    // while a slow answer that keeps coming goes on.
    request.setTransferTimeout(int(kTimeout.count()));
    // Without this Qt would follow a redirect by itself; now the redirect's own status reaches the
    // caller.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    // "No body" is sent as an empty one: servers refuse a POST that does not say its length.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body ? body->size() : 0);
    QNetworkReply* reply = m_network->sendCustomRequest(request, method, body.value_or(QByteArray()));
    Completer<BackendReply> done;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // `total` is -1 when the server gives no length, so the bytes received are checked too.
        // Exactly 1048576 bytes still pass; one more aborts.
        if (received > kMaxReplyBytes || total > kMaxReplyBytes) {
            // Set before abort(), which makes the reply finish and so runs the handler that reads
            // the mark.
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, done] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool cut = reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError;
        // The reply's error alone does not decide: Qt also sets one for a status like 404, which
        // is an answer here. A missing status means that no HTTP answer came.
        if (cut || reply->property(kTooLarge).toBool() || !status.isValid()) {
            done.fail(transportFailure(*reply));
            return;
        }
        done.succeed(BackendReply{status.toInt(), reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                                  reply->readAll()});
    });
    return done.future();
}

QFuture<QJsonObject> BackendTransport::postJson(const QString& path, const QUrlQuery& query, const QJsonObject& body,
                                                const BackendHeaders& headers)
{
    BackendHeaders all = headers;
    // Appended after the caller's headers, so the JSON types replace any the caller gave under
    // these names.
    all.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    all.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
    Completer<QJsonObject> done;
    whenFinished(send("POST", endpoint(path, query), all, QJsonDocument(body).toJson(QJsonDocument::Compact)), this,
                 [done](Outcome<BackendReply> reply) {
                     if (!reply.ok())
                         return done.fail(reply.error);
                     try {
                         done.succeed(jsonAnswer(*reply.value));
                     } catch (...) {
                         done.fail(std::current_exception());
                     }
                 });
    return done.future();
}

}  // namespace kaliro::frame
