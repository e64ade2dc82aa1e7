/*
 * Moves log files to another folder in two passes over a single directory listing, copying in the
 * first and deleting in the second. A file that appears while the copies run is in neither pass,
 * so it is not deleted uncopied.
 */
#include "app/logs/debug_log_export.h"

#include "app/logs/upload/log_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace kaliro::logs {
namespace {

[[noreturn]] void fail(const QString& reason) { throw std::runtime_error(reason.toStdString()); }

void copyReplacing(const QString& source, const QString& target)
{
    const QString part = target + QStringLiteral(".part");
    // QFile::copy() does not overwrite, so a part file left by an interrupted run would make the
    // copy fail.
    QFile::remove(part);
    QFile from(source);
    if (!from.copy(part))
        fail(QStringLiteral("%1: %2").arg(QFileInfo(source).fileName(), from.errorString()));
    // QFile::rename() does not overwrite either; the old file goes only now that its replacement
    // is complete.
    if (QFile::exists(target) && !QFile::remove(target)) {
        QFile::remove(part);
        fail(QStringLiteral("%1 cannot be replaced").arg(target));
    }
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        fail(QStringLiteral("%1 cannot be written").arg(target));
    }
}

}  // namespace

QString saveDebugLogsToDownloads(const QString& downloads, const QString& debugLogs, const QStringList& keep)
{
    if (downloads.isEmpty() || !QFileInfo(downloads).isDir())
        fail(QStringLiteral("the Downloads folder does not exist"));
    const QString target = QDir(downloads).filePath(QStringLiteral("kaliro_debug_logs"));
    if (!QDir().mkpath(target))
        fail(QStringLiteral("%1 cannot be created").arg(target));
    const QFileInfoList files = QDir(debugLogs).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& file : files) {
        if (!file.fileName().startsWith(QLatin1Char('.')))
            copyReplacing(file.absoluteFilePath(), QDir(target).filePath(file.fileName()));
    }
    // Names with a leading dot, skipped by the copy loop, are in this list too; only paths that
    // match an entry of keep exactly, in absolute form, stay out.
    QStringList copied;
    for (const QFileInfo& file : files) {
        if (!keep.contains(file.absoluteFilePath()))
            copied << file.absoluteFilePath();
    }
    deleteLogFiles(copied);
    QDir().rmdir(debugLogs);  // only when nothing is left in it
    return target;
}

}  // namespace kaliro::logs
