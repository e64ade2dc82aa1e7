#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

#include <functional>

namespace kaliro::logs {

// The name "latest.txt" is moved to when it is set aside on `date`: the day's name, or
// with "-1", "-2" … when that is taken (a second rotation the same day must not
// overwrite the first).
QString freeRotatedLogPath(const QString& directory, const QDate& date);

// "latest.txt" in a directory, opened for appending; once it is larger than the limit
// it is moved aside under the day's name (freeRotatedLogPath) and a new one is opened. Failures are printed to the debug console, never
// thrown. One thread at a time.
class RotatingLogFile {
public:
    static constexpr qint64 kDefaultLimit = 1'048'576;

    RotatingLogFile(QString directory, std::function<QDateTime()> now, qint64 limit = kDefaultLimit);

    // Opens "latest.txt" and tests its size at once.
    void open();
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    // Writes the bytes whole and flushes them; a failed write loses only these bytes.
    void write(const QByteArray& bytes);
    void rotateIfLarge();

    QString activePath() const;

private:
    QString m_directory;
    std::function<QDateTime()> m_now;
    qint64 m_limit;
    QFile m_file;
};

}  // namespace kaliro::logs
