#pragma once

#include "app/store/connection.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

namespace kaliro::store {

// What opening the file needs from outside the layer: where the file and the
// temporary directory are, and the schema's version steps and default rows (the
// migrations library). Tests replace them.
struct OpenHooks {
    std::function<QString()> databasePath;
    std::function<QString()> temporaryDirectory;
    std::function<void(sqlite3*, int fromVersion)> migrateSchema;
    std::function<bool(int fromVersion)> upgradeDropsSecrets;
    std::function<void(sqlite3*)> insertDefaultData;
    std::chrono::milliseconds createRetryPause{100};
    std::chrono::milliseconds lockedRetryPause{200};
    std::chrono::milliseconds busyRetryLimit = kBusyRetryLimit;
};

// The file name, joined to the application support directory.
inline constexpr const char* kDatabaseFileName = "zuel_database.sqlite";

// The outcome of one opening: a connection ready for statements, or a refusal that
// holds for the rest of the process (a file of a newer version, a failed upgrade).
struct OpenResult {
    std::unique_ptr<Connection> connection;
    std::optional<StoreError> refusal;
};

// Opens the file on the store's worker thread: temporary directory, owner-only file,
// busy timeout, extended result codes; then creates the tables of a new file or
// upgrades an older one (after a copy made with SQLite's backup API), creates the
// indexes of the relation tables' node columns, and finally writes the default rows
// and switches foreign keys on. A file of damaged pages is refused. Throws StoreError when the
// file cannot be opened at all; the next statement tries again.
class DatabaseOpener {
public:
    explicit DatabaseOpener(OpenHooks hooks) : m_hooks(std::move(hooks)) {}

    OpenResult open();

    // Where the copy of a file of version `fromVersion` is kept during its upgrade.
    static QString backupPath(const QString& databasePath, int fromVersion);

private:
    void setTemporaryDirectory();
    // False when every attempt failed (the file stays at version 0).
    bool createTables(Connection& connection);
    void createNodeColumnIndexes(Connection& connection);
    std::optional<StoreError> upgrade(Connection& connection, const QString& path, int fromVersion);
    void beforeOpen(Connection& connection);

    OpenHooks m_hooks;
};

}  // namespace kaliro::store
