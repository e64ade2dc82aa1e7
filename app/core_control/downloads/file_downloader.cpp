/*
 * Fetches a file to a destination path, first by a plain HTTP GET and, if that fails, through the
 * core. FileDownloader::download chains the two: directlyDownloaded turns the outcome of the first
 * attempt into a bool, and false starts downloadThroughCore. Both ways write to a temporary name
 * beside the destination and rename it at the end, so the destination changes only on success. The
 * direct attempt runs as an object on a thread of its own, and both end themselves; the steps of
 * the core's attempt run on the application object.
 */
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
#include <QThread>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace kaliro::core_control {
namespace {

// Replaces an existing `to` in one step.
QString renameOver(const QString& from, const QString& to)
{
    // The error_code overload reports a failure without throwing; an empty result means the rename
    // succeeded.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), error);
    return error ? QString::fromStdString(error.message()) : QString();
}

// One direct download: its own HTTP client, its own temporary file, its own thread
// (made in start(), on it): the reply's data is written to the file there, since the
// writes of a file of ten megabytes took the caller's thread for tens of milliseconds.
class DirectDownload : public QObject {
public:
    DirectDownload(QString url, QString dest, std::chrono::milliseconds stallTimeout)
        : m_url(std::move(url)), m_dest(std::move(dest)), m_stallTimeout(stallTimeout)
    {}

    QFuture<void> future() const { return m_done.future(); }

    // Runs on the download's own thread, so the file, the network manager and the reply made here
    // belong to that thread and their signals arrive there. The object is their parent or holds
    // their parent, so deleting it releases them as well.
    void start()
    {
        appLogger().debug(QStringLiteral("downloading ") + downloadLogName(m_url) + QStringLiteral(" to ") + m_dest);
        m_file = new QFile(downloadTemporaryName(m_dest), this);
        if (!QDir().mkpath(QFileInfo(m_dest).absolutePath()) || !m_file->open(QIODevice::WriteOnly)) {
            fail(QStringLiteral("cannot create %1: %2").arg(m_file->fileName(), m_file->errorString()));
            return;
        }
        m_network = new QNetworkAccessManager(this);
        QNetworkRequest request{QUrl(m_url)};
        // Counts from the last byte received, not from the start.
        request.setTransferTimeout(static_cast<int>(m_stallTimeout.count()));
        m_reply = m_network->get(request);
        connect(m_reply, &QNetworkReply::readyRead, this, &DirectDownload::write);
        connect(m_reply, &QNetworkReply::finished, this, &DirectDownload::finish);
    }

private:
    // 0 when no HTTP status has been received, as when the connection fails.
    int status() const { return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

    // Appends what has arrived so far. The body of an answer other than 200 is an error page, not
    // the file, so it is never written.
    void write()
    {
        if (status() != 200 || m_failed)
            return;
        const QByteArray chunk = m_reply->readAll();
        if (m_file->write(chunk) != chunk.size()) {
            // Set before abort(), which leads to finish(): there the flag stops another write and
            // makes the write error the reported cause, not the cancellation that abort() leaves
            // on the reply.
            m_failed = true;
            m_reply->abort();
        }
    }

    // Settles the future once and schedules the deletion of the object. The order of the checks
    // picks the message: a 404 is reported by its status before Qt's own error text is considered,
    // while a stall in the middle of a 200 answer falls through to the cancellation case.
    void finish()
    {
        // Takes the bytes that were still buffered in the reply when it finished.
        write();
        const int code = status();
        const QString writeError = m_file->errorString();
        if (m_failed) {
            fail(QStringLiteral("cannot write %1: %2").arg(m_file->fileName(), writeError));
        } else if (code != 200 && code != 0) {
            fail(QStringLiteral("download failed: %1").arg(code));
        } else if (m_reply->error() == QNetworkReply::OperationCanceledError) {
            // Qt's own text for a transfer time-out is only "Operation canceled".
            fail(QStringLiteral("download failed: nothing received for %1 ms").arg(m_stallTimeout.count()));
        } else if (m_reply->error() != QNetworkReply::NoError) {
            fail(m_reply->errorString());
        } else if (code != 200) {
            // Left for a reply that ended without an error and without an HTTP status, so code is
            // 0 here.
            fail(QStringLiteral("download failed: %1").arg(code));
        } else if (!m_file->flush()) {
            // QFile buffers its writes, so a full disk may show only now; without this check a
            // short file could be renamed into place.
            fail(QStringLiteral("cannot write %1: %2").arg(m_file->fileName(), m_file->errorString()));
        } else {
            // Closed before the rename, since Windows does not normally rename a file that is
            // still open.
            m_file->close();
            const QString renameError = renameOver(m_file->fileName(), m_dest);
            if (!renameError.isEmpty()) {
                fail(QStringLiteral("cannot move the download to %1: %2").arg(m_dest, renameError));
            } else {
                appLogger().debug(QStringLiteral("downloaded ") + downloadLogName(m_url) + QStringLiteral(" to ") + m_dest);
                m_done.succeed();
            }
        }
        m_reply->deleteLater();
        deleteLater();
    }

    // Removes the partial file before the future fails, so whoever continues from the failure no
    // longer finds it.
    void fail(const QString& error)
    {
        m_file->close();
        if (m_file->exists())
            m_file->remove();
        m_done.fail(std::make_exception_ptr(std::runtime_error(error.toStdString())));
        // Without a reply finish() will never run, so the object has to schedule its own deletion
        // here; otherwise finish() does it.
        if (!m_reply)
            deleteLater();
    }

    QString m_url;
    QString m_dest;
    std::chrono::milliseconds m_stallTimeout;
    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    QFile* m_file = nullptr;
    bool m_failed = false;
    Completer<void> m_done;
};

// Whether the direct download succeeded; its failure is only logged, since the core
// then tries and the caller gets the core's error.
QFuture<bool> directlyDownloaded(const QString& url, const QString& dest, std::chrono::milliseconds stallTimeout)
{
    Completer<bool> downloaded;
    whenFinished(downloadDirect(url, dest, stallTimeout), QCoreApplication::instance(), [downloaded](Outcome<void> ended) {
        if (!ended.ok())
            appLogger().debug(QStringLiteral("plain download failed: ") + errorText(ended.error));
        // The future succeeds either way, with false for a failure, so the chain in download()
        // goes on to the core instead of breaking off.
        downloaded.succeed(ended.ok());
    });
    return downloaded.future();
}

// The application object outlives every download.
QObject* downloadContext() { return QCoreApplication::instance(); }

// The core fetches the file through the usable nodes into a temporary name, which is
// renamed over `dest` once the core reports success; a failure removes what the core
// may have left there.
QFuture<void> downloadThroughCore(DownloadHandlerSource& handlers, CoreClient& coreClient, const QString& url, const QString& dest)
{
    // A plain pointer goes into the steps that run later, so the client must outlive the whole
    // download.
    CoreClient* client = &coreClient;
    const QString temporary = downloadTemporaryName(dest);
    Completer<void> done;
    flow(downloadContext(), handlers.usableHandlersFastestFirst())
        .then([client, url, temporary](const std::vector<zuel::HandlerConfig>& nodes) {
            zuel::api::DownloadRequest request;
            request.set_url(url.toStdString());
            request.set_dest(temporary.toStdString());
            // The nodes keep the order in which the source gave them, fastest first.
            for (const auto& node : nodes)
                *request.add_handlers() = node;
            return client->download(request);
        })
        .then([temporary, dest](const zuel::api::DownloadResponse&) {
            const QString renameError = renameOver(temporary, dest);
            if (!renameError.isEmpty())
                throw Error(QStringLiteral("cannot move the download to %1: %2").arg(dest, renameError));
        })
        .then([done] { done.succeed(); })
        .onFailure([done, temporary](const std::exception_ptr& error) {
            // Also reached when the rename above throws or when no nodes could be obtained; in the
            // latter case there is no file and the removal does nothing.
            QFile::remove(temporary);
            done.fail(error);
        });
    return done.future();
}

}  // namespace

QString downloadTemporaryName(const QString& dest)
{
    // The arguments fill only the suffix, so a percent sign in `dest` stays as it is. The random
    // part is padded to 16 hexadecimal digits: 255 becomes 00000000000000ff.
    return dest + QStringLiteral(".tmp.%1.%2")
                      .arg(QDateTime::currentMSecsSinceEpoch())
                      .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

QString downloadLogName(const QString& url)
{
    const QUrl parsed(url);
    return parsed.host() + QStringLiteral(" ") + parsed.fileName();
}

QFuture<void> downloadDirect(const QString& url, const QString& dest, std::chrono::milliseconds stallTimeout)
{
    auto* thread = new QThread;
    auto* download = new DirectDownload(url, dest, stallTimeout);
    // Taken before the thread starts, because the download may already have deleted itself by the
    // time this function returns.
    QFuture<void> done = download->future();
    // Must come before the thread starts, so that start() runs on the new thread and not on the
    // caller's.
    download->moveToThread(thread);
    QObject::connect(thread, &QThread::started, download, &DirectDownload::start);
    // The download deletes itself once it has ended; its thread then ends and goes.
    QObject::connect(download, &QObject::destroyed, thread, &QThread::quit, Qt::DirectConnection);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return done;
}

FileDownloader::FileDownloader(DownloadHandlerSource& handlers, CoreClient& coreClient, std::chrono::milliseconds stallTimeout)
    : m_handlers(handlers), m_coreClient(coreClient), m_stallTimeout(stallTimeout)
{}

QFuture<void> FileDownloader::download(const QString& url, const QString& dest)
{
    // The steps capture these two and not `this`, so the downloader may go away during a download,
    // but the handler source and the client may not.
    DownloadHandlerSource* handlers = &m_handlers;
    CoreClient* coreClient = &m_coreClient;
    return flow(downloadContext(), directlyDownloaded(url, dest, m_stallTimeout))
        .then([handlers, coreClient, url, dest](bool downloaded) {
            return downloaded ? doneFuture() : downloadThroughCore(*handlers, *coreClient, url, dest);
        })
        .future();
}

}  // namespace kaliro::core_control
