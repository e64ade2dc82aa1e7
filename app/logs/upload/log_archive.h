#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kaliro::logs {

// Which files of a log directory an upload packs: application logs carry the error
// mark "⛔", core logs "ERR" (searched in the bytes, so a file that is not valid UTF-8
// is still packed).
enum class LogMarker { appLog, coreLog, any };

QByteArray markerBytes(LogMarker marker);

struct LogDirectoryCollection {
    // The archive of the marked files in base64url (with padding), or none: no
    // non-empty file, or an archive above the limit.
    std::optional<QString> archive;
    // The archive was above the limit (and is gone); the files are left to the caller.
    bool tooLarge = false;
    // The files the collection took, to be deleted once the upload succeeded: all of
    // them with deleteAll, else all but the one whose path sorts first. The files in
    // `keep` (the running core's) are never among them.
    QStringList deleteAfterUpload;
};

// Blocking; run it off the UI thread. Packs the directory's non-empty files (not
// recursively; earlier archives are neither packed nor counted) into an archive
// "app_logs_<ms since the epoch>.zip" in it, reads that back and deletes it. Deletes
// no log file itself. Throws std::runtime_error when the archive cannot be written or read.
LogDirectoryCollection zipLogDirectory(const QString& directory, LogMarker marker, bool deleteAll, const QStringList& keep = {},
                                       qint64 archiveLimit = 9'999'999);

// Deletes the files; one that cannot be deleted is logged as "Error deleting log file: "
// with the reason, and the rest go on.
void deleteLogFiles(const QStringList& paths);

// An archive with one entry per existing path, named by its base name (missing files
// are skipped), written to zipPath. Throws "Failed to encode zip archive" when the
// archive cannot be made.
void writeZipArchive(const QStringList& paths, const QString& zipPath);

// RFC 4648 section 5 with "=" padding.
QString base64Url(const QByteArray& bytes);

// Whether a file name is an archive an earlier collection left behind.
bool isLogArchiveName(const QString& name);

}  // namespace kaliro::logs
