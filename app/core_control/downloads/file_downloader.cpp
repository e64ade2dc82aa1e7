#include "app/core_control/downloads/file_downloader.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/core_control/api_client/core_client.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace kaliro::core_control {
namespace {

QString temporaryNameFor(const QString& dest)
{
    return dest + QStringLiteral(".tmp.%1.%2")
                      .arg(QDateTime::currentMSecsSinceEpoch())
                      .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

// One direct download: its own HTTP client, its own temporary file.
class DirectDownload : public QObject {
public:
    DirectDownload(QString url, QString dest) : m_url(std::move(url)), m_dest(std::move(dest)) {}

    QFuture<void> start()
    {
        QFuture<void> future = m_done.future();
        appLogger().debug(QStringLiteral("downloading ") + m_url + QStringLiteral(" to ") + m_dest);
        m_file.setFileName(temporaryNameFor(m_dest));
        if (!QDir().mkpath(QFileInfo(m_dest).absolutePath()) || !m_file.open(QIODevice::WriteOnly)) {
            fail(QStringLiteral("cannot create %1: %2").arg(m_file.fileName(), m_file.errorString()));
            return future;
        }
        m_reply = m_network.get(QNetworkRequest(QUrl(m_url)));
        connect(m_reply, &QNetworkReply::readyRead, this, &DirectDownload::write);
        connect(m_reply, &QNetworkReply::finished, this, &DirectDownload::finish);
        return future;
    }

private:
    int status() const { return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

    void write()
    {
        if (status() != 200 || m_failed)
            return;
        const QByteArray chunk = m_reply->readAll();
        if (m_file.write(chunk) != chunk.size()) {
            m_failed = true;
            m_reply->abort();
        }
    }

    void finish()
    {
        write();
        const int code = status();
        const QString writeError = m_file.errorString();
        if (m_failed) {
            fail(QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), writeError));
        } else if (code != 200 && code != 0) {
            fail(QStringLiteral("download failed: %1").arg(code));
        } else if (m_reply->error() != QNetworkReply::NoError) {
            fail(m_reply->errorString());
        } else if (code != 200) {
            fail(QStringLiteral("download failed: %1").arg(code));
        } else if (!m_file.flush()) {
            fail(QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
        } else {
            m_file.close();
            std::error_code error;
            // Replaces an existing dest in one step.
            std::filesystem::rename(QFile::encodeName(m_file.fileName()).toStdString(),
                                    QFile::encodeName(m_dest).toStdString(), error);
            if (error) {
                fail(QStringLiteral("cannot move the download to %1: %2").arg(m_dest, QString::fromStdString(error.message())));
            } else {
                appLogger().debug(QStringLiteral("downloaded ") + m_url + QStringLiteral(" to ") + m_dest);
                m_done.succeed();
            }
        }
        m_reply->deleteLater();
        deleteLater();
    }

    void fail(const QString& error)
    {
        m_file.close();
        if (m_file.exists())
            m_file.remove();
        m_done.fail(std::make_exception_ptr(std::runtime_error(error.toStdString())));
        if (!m_reply)
            deleteLater();
    }

    QString m_url;
    QString m_dest;
    QNetworkAccessManager m_network{this};
    QNetworkReply* m_reply = nullptr;
    QFile m_file;
    bool m_failed = false;
    Completer<void> m_done;
};

// Whether the direct download succeeded; its failure is only logged, since the core
// then tries and the caller gets the core's error.
QFuture<bool> directlyDownloaded(const QString& url, const QString& dest)
{
    return downloadDirect(url, dest).then([] { return true; }).onFailed([] {
        appLogger().debug(QStringLiteral("plain download failed: ") + errorText(std::current_exception()));
        return false;
    });
}

// The application object outlives every download.
QObject* downloadContext()
{
    return QCoreApplication::instance();
}

// The core fetches the file through the usable nodes and writes `dest` itself.
QFuture<void> downloadThroughCore(DownloadHandlerSource& handlers, CoreClient& coreClient, const QString& url, const QString& dest)
{
    CoreClient* client = &coreClient;
    return flow(downloadContext(), handlers.usableHandlersFastestFirst())
        .then([client, url, dest](const std::vector<zuel::HandlerConfig>& nodes) {
            zuel::api::DownloadRequest request;
            request.set_url(url.toStdString());
            request.set_dest(dest.toStdString());
            for (const auto& node : nodes)
                *request.add_handlers() = node;
            return client->download(request);
        })
        .then([](const zuel::api::DownloadResponse&) {})
        .future();
}

}  // namespace

QFuture<void> downloadDirect(const QString& url, const QString& dest)
{
    return (new DirectDownload(url, dest))->start();
}

FileDownloader::FileDownloader(DownloadHandlerSource& handlers, CoreClient& coreClient)
    : m_handlers(handlers), m_coreClient(coreClient)
{
}

QFuture<void> FileDownloader::download(const QString& url, const QString& dest)
{
    DownloadHandlerSource* handlers = &m_handlers;
    CoreClient* coreClient = &m_coreClient;
    return flow(downloadContext(), directlyDownloaded(url, dest))
        .then([handlers, coreClient, url, dest](bool downloaded) {
            return downloaded ? doneFuture() : downloadThroughCore(*handlers, *coreClient, url, dest);
        })
        .future();
}

}  // namespace kaliro::core_control
