/*
 * Appends log bytes to one active file and moves that file aside when it has outgrown its limit.
 * open() must come before write(), and it checks the size left by an earlier run; after that the
 * owner decides when to call rotateIfLarge(). Problems go to stderr and the object carries on with
 * whatever file state it has.
 */
#include "app/logs/diagnostics/rotating_log_file.h"

#include "app/logs/diagnostics/diagnostic_entry.h"

#include <QDir>

#include <cstdio>

namespace kaliro::logs {
namespace {

// Not through Qt's message handler: that one may write into this very logger.
void printToConsole(const QString& text) { std::fprintf(stderr, "diagnostic log: %s\n", text.toLocal8Bit().constData()); }

}  // namespace

RotatingLogFile::RotatingLogFile(QString directory, std::function<QDateTime()> now, qint64 limit)
    : m_directory(std::move(directory)), m_now(std::move(now)), m_limit(limit)
{}

QString RotatingLogFile::activePath() const { return QDir(m_directory).filePath(QStringLiteral("latest.txt")); }

void RotatingLogFile::open()
{
    QDir().mkpath(m_directory);
    m_file.setFileName(activePath());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        printToConsole(QStringLiteral("cannot open %1: %2").arg(m_file.fileName(), m_file.errorString()));
    rotateIfLarge();
}

void RotatingLogFile::close()
{
    if (m_file.isOpen())
        m_file.close();
}

void RotatingLogFile::write(const QByteArray& bytes)
{
    if (!m_file.isOpen()) {
        printToConsole(QStringLiteral("an entry is lost: the log file is not open"));
        return;
    }
    // Flushing after each write hands the entry to the system at once, so it does not sit in the
    // process's buffer if the program crashes.
    if (m_file.write(bytes) != bytes.size() || !m_file.flush())
        printToConsole(QStringLiteral("an entry is lost: %1").arg(m_file.errorString()));
}

QString freeRotatedLogPath(const QString& directoryPath, const QDate& date)
{
    const QString name = logFileName(date);
    // Cuts the four characters of ".txt", which the loop puts back after the number: with
    // "day.txt" and "day-1.txt" taken, the result is "day-2.txt".
    const QString stem = name.chopped(4);
    QDir directory(directoryPath);
    QString path = directory.filePath(name);
    for (int suffix = 1; QFile::exists(path); ++suffix)
        path = directory.filePath(QStringLiteral("%1-%2.txt").arg(stem).arg(suffix));
    return path;
}

void RotatingLogFile::rotateIfLarge()
{
    // A file of exactly the limit stays; with 1,048,576 it takes one byte more to rotate.
    if (!m_file.isOpen() || m_file.size() <= m_limit)
        return;
    // Windows refuses to rename a file that is held open this way, so it is closed first and
    // reopened below.
    m_file.close();
    const QString target = freeRotatedLogPath(m_directory, m_now().date());
    if (!QFile::rename(activePath(), target))
        printToConsole(QStringLiteral("cannot move %1 to %2").arg(activePath(), target));
    // If the move failed, append mode continues the old file without losing its content, and the
    // next check tries the move again.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        printToConsole(QStringLiteral("cannot open %1: %2").arg(m_file.fileName(), m_file.errorString()));
}

}  // namespace kaliro::logs
