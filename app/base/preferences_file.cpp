/*
 * Keeps a JSON object in memory and turns changes to it into delayed background writes. setValue
 * and remove edit m_values and call changed, which arms m_writeDelay; its timeout runs startWrite,
 * which queues a snapshot on the one-thread m_writer pool. flush shortens that path for quitting
 * and destruction. PreferencesLoader runs readValues on the global pool, then builds the shared
 * PreferencesFile and settles the futures handed out meanwhile.
 */
#include "app/base/preferences_file.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/base/whole_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPromise>

#include <stdexcept>

namespace kaliro {
namespace {

// Long enough to gather the settings a page saves together, short enough that a
// crash right after a change rarely loses it.
constexpr int kWriteDelayMs = 50;

// Runs on the writer thread, where an escaping exception would end the process, so a failed write
// is logged instead. The values stay in memory, and the next change writes them all again.
void writeFile(const QString& path, const QByteArray& bytes)
{
    try {
        writeWholeFile(path, bytes);
    } catch (const std::exception& error) {
        appLogger().error(QStringLiteral("Error writing preferences"), error);
    }
}

}  // namespace

PreferencesFile::PreferencesFile(QString path, QJsonObject values, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_values(std::move(values))
{
    m_writeDelay.setSingleShot(true);
    m_writeDelay.setInterval(kWriteDelayMs);
    connect(&m_writeDelay, &QTimer::timeout, this, &PreferencesFile::startWrite);
    m_writer.setMaxThreadCount(1);  // one write at a time, in the order they were started
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &PreferencesFile::flush);
}

PreferencesFile::~PreferencesFile() { flush(); }

QJsonObject PreferencesFile::readValues(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot read the preferences file %1: %2").arg(path, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    // readAll reports a failure only through error(). Without this check a partly read file would
    // fail to parse and be moved aside as corrupt.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(
            QStringLiteral("Cannot read the preferences file %1: %2").arg(path, file.errorString()).toStdString());
    // Closed before the rename below, because Windows may refuse to rename an open file.
    file.close();

    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isObject())
        return document.object();

    // A file holding `[1]` parses without an error but is no object, so the parser has no text for
    // it.
    const QString reason = parseError.error != QJsonParseError::NoError
                               ? parseError.errorString()
                               : QStringLiteral("the top level is not an object");
    const QString aside =
        path + QStringLiteral(".corrupt-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    if (QFile::rename(path, aside))
        appLogger().error(QStringLiteral("Preferences file unreadable, moved to %1; starting from the defaults").arg(aside),
                          reason);
    else
        appLogger().error(QStringLiteral("Preferences file unreadable and could not be moved aside; starting from the defaults"),
                          reason);
    return {};
}

void PreferencesFile::setValue(const QString& key, const QJsonValue& value)
{
    const auto it = m_values.constFind(key);
    if (it != m_values.constEnd() && *it == value)
        return;
    m_values.insert(key, value);
    changed();
}

void PreferencesFile::remove(const QString& key)
{
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    changed();
}

void PreferencesFile::flush()
{
    // A stopped timer cannot fire later and write the same values twice. With no timer running, an
    // earlier write may still be in progress, so the wait below happens either way.
    if (m_writeDelay.isActive()) {
        m_writeDelay.stop();
        startWrite();
    }
    m_writer.waitForDone();
}

void PreferencesFile::changed()
{
    // A running timer is not restarted, or steady changes could postpone the write without end.
    // Changes at 0, 20 and 40 ms are written together at about 50 ms.
    if (!m_writeDelay.isActive())
        m_writeDelay.start();
}

void PreferencesFile::startWrite()
{
    // The path and the JSON are captured here, on the calling thread, so the writer thread never
    // touches members that may change meanwhile.
    m_writer.start([path = m_path, bytes = QJsonDocument(m_values).toJson(QJsonDocument::Indented)] {
        writeFile(path, bytes);
    });
}

PreferencesLoader::PreferencesLoader(QString path, QObject* parent) : QObject(parent), m_path(std::move(path)) {}

QFuture<std::shared_ptr<PreferencesFile>> PreferencesLoader::obtain()
{
    if (m_file)
        return QtFuture::makeReadyFuture(m_file);
    if (m_loading)
        return m_loading->future();  // each waiting request gets a future of its own

    auto reading = std::make_shared<QPromise<QJsonObject>>();
    QFuture<QJsonObject> read = reading->future();
    reading->start();
    QThreadPool::globalInstance()->start([reading, path = m_path] {
        try {
            reading->addResult(PreferencesFile::readValues(path));
        } catch (...) {
            reading->setException(std::current_exception());
        }
        // Needed after a failure too: the future ends only once its promise is finished.
        reading->finish();
    });

    auto loading = std::make_shared<SharedResult<std::shared_ptr<PreferencesFile>>>();
    m_loading = loading;
    whenFinished(read, this, [this, loading](Outcome<QJsonObject> values) {
        // Cleared before the result is settled, so that an obtain() made in response to a failure
        // starts a new load instead of joining this one.
        m_loading.reset();
        if (!values.ok()) {
            // Every waiting request fails with the load's error; the next one loads again.
            loading->fail(values.error);
            return;
        }
        m_file = std::make_shared<PreferencesFile>(m_path, *values.value);
        loading->succeed(m_file);
    });
    return loading->future();
}

}  // namespace kaliro
