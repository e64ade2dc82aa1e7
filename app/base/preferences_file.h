#pragma once

#include "app/base/shared_result.h"

#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <optional>

namespace kaliro {

// The key/value facility under the preference store: every stored value in memory,
// loaded once from a JSON file, and written back whole (writeWholeFile) in the background
// after changes. Reads never touch the disk. A burst of changes made within one short
// delay becomes one write; writes run one at a time, in order, on a writer thread of
// their own. Pending changes are written when the application quits or the object is
// destroyed. Lives on the thread that created it (the UI thread).
class PreferencesFile : public QObject {
    Q_OBJECT
public:
    PreferencesFile(QString path, QJsonObject values, QObject* parent = nullptr);
    ~PreferencesFile() override;

    // Reads and parses the file, blocking. A missing file gives no values. A file
    // that does not parse as a JSON object is renamed aside (so that it is kept for
    // inspection and does not fail every later start) and gives no values. Fails with
    // std::runtime_error when the file exists but cannot be read.
    static QJsonObject readValues(const QString& path);

    // Undefined when the key is absent.
    QJsonValue value(const QString& key) const { return m_values.value(key); }
    bool contains(const QString& key) const { return m_values.contains(key); }
    void setValue(const QString& key, const QJsonValue& value);
    void remove(const QString& key);

    // Starts the pending write at once and waits until every write has finished.
    void flush();

    const QString& path() const { return m_path; }

private:
    void changed();
    void startWrite();

    QString m_path;
    QJsonObject m_values;
    QTimer m_writeDelay;
    QThreadPool m_writer;
};

// Hands out the one PreferencesFile of a path. The first request loads it on a
// worker; requests made while that load runs share it; a failed load fails every
// waiting request and the next request loads again.
class PreferencesLoader : public QObject {
    Q_OBJECT
public:
    explicit PreferencesLoader(QString path, QObject* parent = nullptr);

    QFuture<std::shared_ptr<PreferencesFile>> obtain();

private:
    QString m_path;
    std::shared_ptr<PreferencesFile> m_file;
    std::shared_ptr<SharedResult<std::shared_ptr<PreferencesFile>>> m_loading;
};

}  // namespace kaliro
