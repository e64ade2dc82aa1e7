/*
 * Gathers a log directory for upload: it lists the files, notes which may be deleted later, packs
 * those that carry the marker into a temporary zip and returns that as base64url text.
 * zipLogDirectory drives the helpers, and its caller decides when deleteLogFiles gets the noted
 * files. Packing and deletion are chosen separately, so a file can be packed and still stay on
 * disk.
 */
#include "app/logs/upload/log_archive.h"

#include "app/base/app_logger.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <quazip.h>
#include <quazipfile.h>

#include <algorithm>
#include <stdexcept>

namespace kaliro::logs {
namespace {}  // namespace

QByteArray markerBytes(LogMarker marker)
{
    switch (marker) {
    case LogMarker::appLog: return QStringLiteral("⛔").toUtf8();
    case LogMarker::coreLog: return QByteArrayLiteral("ERR");
    case LogMarker::any: break;
    }
    return {};
}

namespace {

bool containsMarker(const QString& path, const QByteArray& marker)
{
    // LogMarker::any has no bytes to look for, so the file is accepted without being opened.
    if (marker.isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Read in blocks, keeping the last bytes so that a marker across two blocks is found.
    constexpr qint64 kBlock = 1 << 20;
    QByteArray carry;
    while (!file.atEnd()) {
        const QByteArray block = carry + file.read(kBlock);
        if (block.contains(marker))
            return true;
        // One byte less than the marker is carried, so the carry alone never holds a whole marker.
        // For "ERR" that is two bytes: a block ending in "ER" is found once the next one begins
        // with "R".
        carry = block.right(marker.size() - 1);
    }
    return false;
}

QFileInfoList logFiles(const QString& directory)
{
    QFileInfoList files;
    for (const QFileInfo& info : QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!isLogArchiveName(info.fileName()))
            files << info;
    }
    return files;
}

QString canonical(const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, so such a path is compared in
    // its absolute form.
    return resolved.isEmpty() ? QFileInfo(path).absoluteFilePath() : resolved;
}

}  // namespace

bool isLogArchiveName(const QString& name)
{
    static const QRegularExpression archive(QStringLiteral("^app_logs_\\d+\\.zip$"));
    return archive.match(name).hasMatch();
}

QString base64Url(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding)); }

void writeZipArchive(const QStringList& paths, const QString& zipPath)
{
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdCreate))
        throw std::runtime_error("Failed to encode zip archive");
    for (const QString& path : paths) {
        QFile source(path);
        if (!source.exists() || !source.open(QIODevice::ReadOnly))
            continue;
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QFileInfo(path).fileName(), path)))
            throw std::runtime_error("Failed to encode zip archive");
        // Copying in blocks of 1 MiB keeps a large log out of memory.
        while (!source.atEnd()) {
            const QByteArray block = source.read(1 << 20);
            if (entry.write(block) != block.size())
                throw std::runtime_error("Failed to encode zip archive");
        }
        entry.close();
        // Closing finishes the entry and reports trouble only through getZipError(), so the check
        // has to follow it. The same goes for the archive below, whose directory is written on
        // closing.
        if (entry.getZipError() != 0)
            throw std::runtime_error("Failed to encode zip archive");
    }
    zip.close();
    if (zip.getZipError() != 0)
        throw std::runtime_error("Failed to encode zip archive");
}

void deleteLogFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        QFile file(path);
        if (file.exists() && !file.remove())
            appLogger().error(QStringLiteral("Error deleting log file: ") + file.errorString());
    }
}

LogDirectoryCollection zipLogDirectory(const QString& directory, LogMarker marker, bool deleteAll, const QStringList& keep,
                                       qint64 archiveLimit)
{
    QStringList kept;
    // Both sides are resolved before comparing, so a link or another spelling of a kept path still
    // protects the file.
    for (const QString& path : keep)
        kept << canonical(path);
    const QFileInfoList files = logFiles(directory);

    LogDirectoryCollection collection;
    QStringList taken;
    for (const QFileInfo& info : files) {
        if (!kept.contains(canonical(info.filePath())))
            taken << info.absoluteFilePath();
    }
    // The keep-one rule: the file whose path sorts first stays unless everything goes.
    std::sort(taken.begin(), taken.end(), std::greater<>());
    // In descending order that file comes last: b, a, c becomes c, b, a, and a is removed. A
    // single file therefore stays.
    if (!deleteAll && !taken.isEmpty())
        taken.removeLast();
    collection.deleteAfterUpload = taken;

    QStringList packed;
    bool anyNonEmpty = false;
    const QByteArray wanted = markerBytes(marker);
    // Goes over all files and not just the taken ones, so the kept files and the spared one are
    // uploaded too.
    for (const QFileInfo& info : files) {
        if (info.size() <= 0)
            continue;
        anyNonEmpty = true;
        if (containsMarker(info.absoluteFilePath(), wanted))
            packed << info.absoluteFilePath();
    }
    // The list for deletion is already filled at this point, so empty files are in it although
    // there is no archive.
    if (!anyNonEmpty)
        return collection;

    const QString zipPath = QDir(directory).filePath(QStringLiteral("app_logs_%1.zip").arg(QDateTime::currentMSecsSinceEpoch()));
    struct ArchiveGoes {
        // Removes the zip on each way out, a throw during writing included. The QFile below is
        // declared later and so closes first, which Windows needs before it removes a file.
        QString path;
        ~ArchiveGoes() { QFile::remove(path); }
    } archiveGoes{zipPath};
    writeZipArchive(packed, zipPath);
    QFile archive(zipPath);
    // The limit applies to the zip's bytes, before base64 adds a third: 9,999,999 bytes pass and
    // become 13,333,332 characters.
    if (archive.size() > archiveLimit) {
        collection.tooLarge = true;
        return collection;
    }
    if (!archive.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the log archive: " + archive.errorString().toStdString());
    collection.archive = base64Url(archive.readAll());
    return collection;
}

}  // namespace kaliro::logs
