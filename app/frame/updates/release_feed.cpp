/*
 * Reads the release list over HTTP and delivers it through a future. fetchReleases checks the
 * scheme and leaves the request to a FeedRead, which deletes itself once the answer is in;
 * findUpdate chains newestUpdate onto that result. A refused scheme, a bad status and an
 * unreadable body all arrive as a failed future.
 */
#include "app/frame/updates/release_feed.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/base/futures.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace kaliro::frame {
namespace {

// One read of the list: its own HTTP client, gone with the answer.
class FeedRead : public QObject {
public:
    FeedRead(const QUrl& url, QObject* owner) : QObject(owner)
    {
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "application/vnd.github.v3+json");
        request.setTransferTimeout(static_cast<int>(std::chrono::milliseconds(ReleaseFeed::kTimeout).count()));
        m_reply = m_network.get(request);
        connect(m_reply, &QNetworkReply::finished, this, &FeedRead::finish);
    }

    QFuture<std::vector<Release>> future() const { return m_done.future(); }

private:
    void finish()
    {
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        try {
            // Status 0 means that no HTTP answer came, so the network's error is reported below
            // instead. An answer such as 403 sets a reply error as well, so the status is looked
            // at first to give "Status: 403".
            if (status != 0 && status != 200) {
                appLogger().warning(QStringLiteral("Failed to fetch latest release. Status: %1").arg(status));
                throw Error(QStringLiteral("Status: %1").arg(status));
            }
            if (m_reply->error() != QNetworkReply::NoError)
                throw Error(m_reply->errorString());
            m_done.succeed(parseReleaseFeed(m_reply->readAll()));
        } catch (...) {
            m_done.fail(std::current_exception());
        }
        // This runs inside the reply's own signal, so both objects are left for the event loop to
        // delete.
        m_reply->deleteLater();
        deleteLater();
    }

    QNetworkAccessManager m_network{this};
    QNetworkReply* m_reply = nullptr;
    Completer<std::vector<Release>> m_done;
};

}  // namespace

ReleaseFeed::ReleaseFeed(QString feedUrl, bool requireHttps, QObject* owner)
    : m_feedUrl(std::move(feedUrl)), m_requireHttps(requireHttps), m_owner(owner)
{
}

QFuture<std::vector<Release>> ReleaseFeed::fetchReleases() const
{
    const QUrl url(m_feedUrl);
    if (m_requireHttps && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return failedFuture<std::vector<Release>>(Error(QStringLiteral("the release feed is not served over HTTPS")));
    return (new FeedRead(url, m_owner))->future();
}

QFuture<std::optional<ReleaseUpdate>> ReleaseFeed::findUpdate(const QString& currentVersion, const QString& assetName) const
{
    // The local copy keeps the lambda from capturing this, so the ReleaseFeed need not outlive the
    // read.
    const bool requireHttps = m_requireHttps;
    return flow(QCoreApplication::instance(), fetchReleases())
        .then([=](const std::vector<Release>& releases) { return newestUpdate(releases, currentVersion, assetName, requireHttps); })
        .future();
}

}  // namespace kaliro::frame
