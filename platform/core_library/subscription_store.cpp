/*
 * Reads subscription links from an SQLite database and writes the results of a refresh back. The
 * constructor opens the connection and applies the settings that belong to it; subscriptions
 * supplies the rows to refresh, and store writes the results in one transaction. SQLite errors
 * become exceptions through fail, and store rolls back before passing one on. The connection is
 * opened without SQLite's own mutex, so threads must not use one object at the same time.
 */
#include "platform/core_library/subscription_store.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace kaliro::devcore {

namespace {

constexpr int kBusyTimeoutMs = 5000;

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

[[noreturn]] void fail(sqlite3* db, const char* what)
{
    // The message belongs to the connection and changes with later calls, so it is copied into the
    // exception at once.
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

Statement prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        fail(db, "cannot prepare a statement of the subscription update");
    return Statement(statement, sqlite3_finalize);
}

// Meant for statements that return no rows, since a row would count as a failure. The reset lets
// store bind the same statement again for its next row, and clearing keeps old values from
// carrying over.
void runToEnd(sqlite3* db, sqlite3_stmt* statement)
{
    if (sqlite3_step(statement) != SQLITE_DONE)
        fail(db, "cannot write the subscription update");
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

std::string columnText(sqlite3_stmt* statement, int column)
{
    // The text is fetched first so that the byte count refers to its UTF-8 form. A NULL column
    // becomes an empty string.
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

}  // namespace

SubscriptionStore::SubscriptionStore(const std::string& dbPath)
{
    // Without the create flag, a missing file is an error and not a new empty database.
    if (sqlite3_open_v2(dbPath.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the reason and has to be
        // closed; it is null when SQLite could not allocate it.
        const std::string reason = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close_v2(m_db);
        throw std::runtime_error("cannot open the database: " + reason);
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    try {
        // SQLite keeps this setting per connection, so it has to be made on each new one.
        execute("PRAGMA foreign_keys = ON");
    } catch (...) {
        // The destructor does not run when a constructor throws, so the handle is closed here.
        sqlite3_close_v2(m_db);
        throw;
    }
}

SubscriptionStore::~SubscriptionStore()
{
    sqlite3_close_v2(m_db);
}

void SubscriptionStore::execute(const char* sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(m_db, "cannot run the subscription update");
}

std::vector<SubscriptionLink> SubscriptionStore::subscriptions(std::optional<int64_t> id)
{
    Statement select = prepare(m_db, id ? "SELECT id, name, link FROM subscriptions WHERE id = ?1"
                                        : "SELECT id, name, link FROM subscriptions ORDER BY id");
    if (id)
        sqlite3_bind_int64(select.get(), 1, *id);
    std::vector<SubscriptionLink> links;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW)
        links.push_back({sqlite3_column_int64(select.get(), 0), columnText(select.get(), 1), columnText(select.get(), 2)});
    // The loop also ends on an error; without this check a partial list would pass for a complete
    // one.
    if (step != SQLITE_DONE)
        fail(m_db, "cannot read the subscriptions");
    return links;
}

void SubscriptionStore::store(const std::vector<SubscriptionResult>& results, int64_t nowMs)
{
    // The statements are prepared before the transaction begins, so a failure here leaves nothing
    // to roll back.
    Statement attempted = prepare(m_db, "UPDATE subscriptions SET last_update = ?2 WHERE id = ?1");
    Statement succeeded = prepare(m_db, "UPDATE subscriptions SET last_update = ?2, last_success_update = ?2 WHERE id = ?1");
    Statement removeNodes = prepare(m_db, "DELETE FROM outbound_handlers WHERE sub_id = ?1");
    // The columns without a default of the file's own; the others take theirs.
    Statement insertNode = prepare(m_db, "INSERT INTO outbound_handlers (selected, country_code, sni, server_ip, config, sub_id) "
                                         "VALUES (0, '', '', '', ?2, ?1)");
    // IMMEDIATE takes the write lock now, so waiting for another writer happens here, not midway
    // through the updates.
    execute("BEGIN IMMEDIATE");
    try {
        for (const SubscriptionResult& result : results) {
            // Absent nodes keep the stored ones. A present but empty list counts as success and
            // removes them all.
            sqlite3_stmt* update = result.nodes ? succeeded.get() : attempted.get();
            sqlite3_bind_int64(update, 1, result.id);
            sqlite3_bind_int64(update, 2, nowMs);
            runToEnd(m_db, update);
            if (!result.nodes)
                continue;
            sqlite3_bind_int64(removeNodes.get(), 1, result.id);
            runToEnd(m_db, removeNodes.get());
            for (const zuel::OutboundHandlerConfig& node : *result.nodes) {
                zuel::HandlerConfig stored;
                *stored.mutable_outbound() = node;
                const std::string bytes = stored.SerializeAsString();
                sqlite3_bind_int64(insertNode.get(), 1, result.id);
                // SQLITE_TRANSIENT makes SQLite copy the bytes, as `bytes` is gone after this
                // pass.
                sqlite3_bind_blob(insertNode.get(), 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
                runToEnd(m_db, insertNode.get());
            }
        }
        execute("COMMIT");
    } catch (...) {
        // Called directly because execute could throw and replace the error being handled, which
        // may come from the COMMIT itself.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace kaliro::devcore
