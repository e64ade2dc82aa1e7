/*
 * Fetches one file from the first mirror that delivers it intact. tryMirrorsFrom walks the list by
 * index and moves on after each failure; downloadFromMirror fetches the file and, where the mirror
 * names one, its digest to temporary names. A worker thread then runs checkAndPlaceGeoDownload,
 * which compares the hash and renames the file onto the target. The target is not touched before
 * that rename, so failed attempts leave the previous file in place.
 */
#include "app/routing/geo/mirror_download.h"

#include "app/base/app_logger.h"
#include "app/base/flow.h"
#include "app/base/future_steps.h"
#include "app/core_control/downloads/file_downloader.h"

#include <QFile>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/evp.h>

#include <filesystem>
#include <memory>

namespace kaliro::routing {
namespace {

// A digest file holds one hexadecimal SHA-256 and perhaps a file name after it.
constexpr qint64 kMaxDigestFileSize = 4096;

QByteArray expectedDigest(const QString& digestFile)
{
    QFile file(digestFile);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read the digest: %1").arg(file.errorString()));
    // Reads one byte past the limit to tell a full file from an oversized one: 4096 bytes pass,
    // 4097 are refused, and a huge file is never loaded whole.
    const QByteArray text = file.read(kMaxDigestFileSize + 1);
    if (text.size() > kMaxDigestFileSize)
        throw Error(QStringLiteral("the digest file is too large"));
    // simplified() turns tabs and line ends into single spaces, so the first word is the digest
    // even when a file name follows. Lower case is needed because the result is compared with the
    // output of toHex().
    const QByteArray digest = text.simplified().split(' ').value(0).toLower();
    const bool hex = digest.size() == 64 &&
                     std::all_of(digest.begin(), digest.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    if (!hex)
        throw Error(QStringLiteral("the digest file holds no SHA-256"));
    return digest;
}

// Through OpenSSL, whose SHA-256 uses the processor's instructions for it: several
// times faster than Qt's own on a file of ten megabytes.
QByteArray sha256Of(QFile& file)
{
    // The smart pointer frees the context on each way out, including the throws in the read loop.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw Error(QStringLiteral("cannot hash the download"));
    // Hashes in pieces of 1 MiB (1 << 20 bytes), so memory use does not grow with the file. The
    // buffer needs no initial value, as only the bytes just read are hashed.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0)
            throw Error(QStringLiteral("cannot read the download: %1").arg(file.errorString()));
        if (read == 0)
            break;
        if (EVP_DigestUpdate(context.get(), chunk.constData(), std::size_t(read)) != 1)
            throw Error(QStringLiteral("cannot hash the download"));
    }
    // The buffer fits the largest digest OpenSSL has; for SHA-256 size becomes 32, which gives 64
    // hexadecimal characters, the length expectedDigest demands.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &size) != 1)
        throw Error(QStringLiteral("cannot hash the download"));
    return QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex();
}

QFuture<void> checkAndPlaceOffThread(const QString& download, const QString& digestFile, const QString& target)
{
    // Through the promise, so the future fails with the check's own error
    // (QtConcurrent keeps only QException types as they are).
    return QtConcurrent::run([download, digestFile, target](QPromise<void>& promise) {
        try {
            checkAndPlaceGeoDownload(download, digestFile, target);
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

// One mirror: the file and its digest to temporary names, checked, placed; the
// temporary files are gone afterwards, whatever happened (a failed part is only
// reported once both parts have ended, so neither is still being written).
QFuture<void> downloadFromMirror(core_control::FileDownloader& downloader, const GeoMirror& mirror, const QString& target)
{
    const QString download = core_control::downloadTemporaryName(target);
    // An empty name means the mirror has no digest, and the later steps then skip the comparison.
    // Otherwise the two calls must give different names, since both downloads run at once.
    const QString digest = mirror.digestUrl.isEmpty() ? QString() : core_control::downloadTemporaryName(target);
    core_control::FileDownloader* files = &downloader;
    Completer<void> done;
    // The digest comes at the same time as the file.
    QList<QFuture<void>> both{files->download(mirror.url, download)};
    if (!digest.isEmpty())
        both << files->download(mirror.digestUrl, digest);
    flow(QCoreApplication::instance(), allSucceeded(QCoreApplication::instance(), both))
        .then([download, digest, target] { return checkAndPlaceOffThread(download, digest, target); })
        .then([done] { done.succeed(); })
        .onFailure([done, download, digest](const std::exception_ptr& error) {
            // Both removals also cover a failure after the check began, when either file may
            // already be gone; removing an absent file just returns false.
            QFile::remove(download);
            if (!digest.isEmpty())
                QFile::remove(digest);
            done.fail(error);
        });
    return done.future();
}

QFuture<void> tryMirrorsFrom(core_control::FileDownloader& downloader, QList<GeoMirror> mirrors, qsizetype index, QString target)
{
    // Reached when every mirror has failed, and at once for an empty list. The caller sees this
    // general error; the separate causes go only to the debug log.
    if (index >= mirrors.size())
        return failedFuture(Error(QStringLiteral("all download failed")));
    core_control::FileDownloader* files = &downloader;
    Completer<void> done;
    // With three mirrors, a failure at index 0 starts index 1, and a success there settles this
    // future through the inner callback without trying index 2. The downloader is held by pointer,
    // so it must outlive the whole chain.
    whenFinished(downloadFromMirror(downloader, mirrors[index], target), QCoreApplication::instance(),
                 [files, mirrors, index, target, done](Outcome<void> outcome) {
                     if (outcome.ok())
                         return done.succeed();
                     appLogger().debug(QStringLiteral("download failed: ") + errorText(outcome.error));
                     whenFinished(tryMirrorsFrom(*files, mirrors, index + 1, target), QCoreApplication::instance(),
                                  [done](Outcome<void> next) { done.settle(std::move(next)); });
                 });
    return done.future();
}

}  // namespace

void checkAndPlaceGeoDownload(const QString& download, const QString& digestFile, const QString& target)
{
    {
        // The inner block closes the file before the rename below, since Windows can refuse to
        // move a file that is still open.
        QFile file(download);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("cannot read the download: %1").arg(file.errorString()));
        // Checked even without a digest, where it is the only test of the content.
        if (file.size() == 0)
            throw Error(QStringLiteral("the downloaded file is empty"));
        if (!digestFile.isEmpty()) {
            const QByteArray expected = expectedDigest(digestFile);
            if (sha256Of(file) != expected)
                throw Error(QStringLiteral("the downloaded file does not match its digest"));
            // Removed only after a match; on a mismatch the failure step of downloadFromMirror
            // removes it together with the download.
            QFile::remove(digestFile);
        }
    }
    std::error_code error;
    // Replaces the previous file in one step.
    std::filesystem::rename(QFile::encodeName(download).toStdString(), QFile::encodeName(target).toStdString(), error);
    // A rename works only within one file system, so the temporary file has to lie on the same one
    // as the target.
    if (error)
        throw Error(QStringLiteral("cannot move the download to %1: %2").arg(target, QString::fromStdString(error.message())));
}

QFuture<void> downloadFromMirrors(core_control::FileDownloader& downloader, const QList<GeoMirror>& mirrors, const QString& target)
{
    return tryMirrorsFrom(downloader, mirrors, 0, target);
}

}  // namespace kaliro::routing
