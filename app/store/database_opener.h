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
    // The connection only reads (query_only) until `completeOpen` has run on it.
    bool completionPending = false;
};

// Whether a job of the store only reads.
enum class JobAccess { reads, mayWrite };

// Opens the file on the store's worker thread: temporary directory, owner-only file,
// busy timeout, extended result codes; then creates the tables of a new file or
// upgrades an older one (after a copy made with SQLite's backup API), creates the
// indexes of the relation tables' node columns, and finally writes the default rows
// and switches foreign keys on. A file of damaged pages is refused. Throws StoreError when the
// file cannot be opened at all; the next statement tries again.
//
// A file at the current version opened by a job that only reads is handed over before
// the check of its pages and the writes of the open: the job reads it, query-only, and
// `completeOpen` does the rest before any other job runs.
class DatabaseOpener {
public:
    explicit DatabaseOpener(OpenHooks hooks) : m_hooks(std::move(hooks)) {}

    OpenResult open(JobAccess firstJob = JobAccess::mayWrite);
    // The check and the writes that `open` left pending; a refusal when the file is
    // damaged. Throws StoreError like `open`.
    std::optional<StoreError> completeOpen(Connection& connection);

    // Where the copy of a file of version `fromVersion` is kept during its upgrade.
    static QString backupPath(const QString& databasePath, int fromVersion);

private:
    void setTemporaryDirectory();
    static StoreError openFailure(const StoreError& error, const QString& path);
    std::optional<StoreError> checkPages(Connection& connection, const QString& path);
    // Creates or upgrades the tables by the file's version, then the indexes and the default rows.
    std::optional<StoreError> prepare(Connection& connection, const QString& path, int version);
    // False when every attempt failed (the file stays at version 0).
    bool createTables(Connection& connection);
    void createNodeColumnIndexes(Connection& connection);
    std::optional<StoreError> upgrade(Connection& connection, const QString& path, int fromVersion);
    void beforeOpen(Connection& connection);

    OpenHooks m_hooks;
    // The file whose open waits for `completeOpen`.
    QString m_openedPath;
};

}  // namespace kaliro::store
