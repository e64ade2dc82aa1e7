/*
 * Implements the settings that span two keys or need a conversion, and manages the one global
 * store. The getters here go through the typed read, so a value of the wrong type counts as
 * absent. initPreferences loads the file asynchronously and then publishes the store in two
 * globals, an owning pointer and an atomic plain one that preferenceStore reads without the lock.
 * clearPreferenceStore has to run before another initialisation can succeed.
 */
#include "app/base/preference_store.h"

#include <QDir>
#include <QStandardPaths>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace kaliro {
namespace {

const QString kStdRoutingMode = QStringLiteral("stdRoutingMode");
const QString kCustomRoutingMode = QStringLiteral("customRoutingMode");
const QString kSortCol = QStringLiteral("sortCol");
const QString kSortOrder = QStringLiteral("sortOrder");
const QString kLandHandlers = QStringLiteral("proxySelectorManualLandHandlers");
const QString kLastGeoUpdate = QStringLiteral("lastGeoUpdate");

// The global keeps the store alive too, for callers that do not keep what initPreferences
// handed them; readers take the plain pointer.
std::mutex g_storeMutex;
std::shared_ptr<PreferenceStore> g_owned;
std::atomic<PreferenceStore*> g_store{nullptr};

}  // namespace

PreferenceStore::PreferenceStore(std::shared_ptr<PreferencesFile> file) : m_file(std::move(file)) {}

RoutingMode PreferenceStore::routingMode() const
{
    // The custom name wins if both keys are present, and an empty name still counts as one.
    if (const auto custom = read<QString>(kCustomRoutingMode))
        return *custom;
    return read<DefaultRouteMode>(kStdRoutingMode).value_or(DefaultRouteMode::black);
}

void PreferenceStore::setRoutingMode(const RoutingMode& mode)
{
    // In both branches the new key goes in before the old one goes out, so there is no moment with
    // neither present, which would read as black.
    if (const auto* custom = std::get_if<QString>(&mode)) {
        write(kCustomRoutingMode, *custom);
        m_file->remove(kStdRoutingMode);
    } else {
        write(kStdRoutingMode, std::get<DefaultRouteMode>(mode));
        m_file->remove(kCustomRoutingMode);
    }
}

std::optional<NodeListSort> PreferenceStore::nodeListSort() const
{
    const auto column = read<Col>(kSortCol);
    const auto order = read<qint64>(kSortOrder);
    if (!column || !order)
        return std::nullopt;
    return NodeListSort{*column, *order};
}

void PreferenceStore::setNodeListSort(const std::optional<NodeListSort>& sort)
{
    if (!sort) {
        m_file->remove(kSortCol);
        m_file->remove(kSortOrder);
        return;
    }
    write(kSortCol, sort->column);
    write(kSortOrder, sort->order);
}

QList<qint64> PreferenceStore::proxySelectorManualLandHandlers() const
{
    const auto stored = read<QStringList>(kLandHandlers);
    if (!stored)
        return {};
    QList<qint64> ids;
    ids.reserve(stored->size());
    for (const QString& text : *stored) {
        bool ok = false;
        const qint64 id = text.toLongLong(&ok, 10);
        // One bad entry drops the whole list instead of giving a partial one: "12", "x" reads as
        // empty, the same as an absent key.
        if (!ok)
            return {};  // not a list this store wrote: read as the default
        ids << id;
    }
    return ids;
}

void PreferenceStore::setProxySelectorManualLandHandlers(const QList<qint64>& ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (qint64 id : ids)
        texts << QString::number(id);
    write(kLandHandlers, texts);
}

std::optional<QDateTime> PreferenceStore::lastGeoUpdate() const
{
    const auto ms = read<qint64>(kLastGeoUpdate);
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime();
}

void PreferenceStore::setLastGeoUpdate(const QDateTime& time)
{
    // QDateTime holds whole milliseconds, so this is already the floor.
    write(kLastGeoUpdate, time.toMSecsSinceEpoch());
}

QString preferencesFilePath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // An empty directory would make the path relative to the working directory. initPreferences
    // calls this before it has a future, so there the exception reaches the caller directly.
    if (dir.isEmpty())
        throw std::runtime_error("no configuration directory for this program on this platform");
    return QDir(dir).filePath(QStringLiteral("preferences.json"));
}

QFuture<std::shared_ptr<PreferenceStore>> initPreferences()
{
    // A loader of its own: the file is the one of the profile at this call.
    auto* loader = new PreferencesLoader(preferencesFilePath());
    // With the loader as context, the continuation runs in the loader's thread.
    QFuture<std::shared_ptr<PreferenceStore>> made = loader->obtain().then(loader, [](const std::shared_ptr<PreferencesFile>& file) {
        auto store = std::make_shared<PreferenceStore>(file);
        std::lock_guard lock(g_storeMutex);
        // Throwing here fails the returned future and leaves the store that is already set in
        // place.
        if (g_owned)
            throw std::logic_error("the preferences are already initialised");
        g_owned = store;
        g_store = store.get();
        return store;
    });
    made.then(loader, [loader](const std::shared_ptr<PreferenceStore>&) { loader->deleteLater(); }).onFailed(loader, [loader] {
        loader->deleteLater();
    });
    return made;
}

PreferenceStore* preferenceStore() { return g_store.load(); }

void clearPreferenceStore()
{
    std::lock_guard lock(g_storeMutex);
    // The plain pointer is cleared before ownership is released, so a later preferenceStore call
    // gives null and not a pointer to a store that may be gone.
    g_store = nullptr;
    g_owned.reset();
}

}  // namespace kaliro
