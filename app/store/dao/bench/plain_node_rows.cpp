/*
 * Copies nodes into structs of standard types and moves those structs to and from the database
 * through hand-written SQL. The conversion is a step of its own, so serializing the configuration
 * stays outside the insert, which binds the structs' own buffers. A read fills the same structs
 * and leaves the configuration as bytes. The column order in the SQL texts, the bind indexes and
 * the read indexes have to be changed together.
 */
#include "app/store/dao/bench/plain_node_rows.h"

#include "app/store/dao/node_values.h"

#include <sqlite3.h>

#include <stdexcept>

namespace kaliro::store::bench {
namespace {

// Takes the three codes that mean success for prepare, exec or step; the message is the
// connection's latest error, so call this before another call on the handle replaces it.
void check(sqlite3* handle, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(handle));
}

// The length -1 makes SQLite read the text up to its terminating zero. The caller owns the
// statement and has to finalize it.
sqlite3_stmt* prepare(sqlite3* handle, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    check(handle, sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr));
    return statement;
}

std::string textOf(sqlite3_stmt* statement, int column)
{
    // The text is fetched before its byte count, so the count is that of the UTF-8 form. A NULL
    // column gives a null pointer and becomes an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, std::size_t(sqlite3_column_bytes(statement, column))) : std::string();
}

void bindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so the string must stay alive
    // and unchanged until the statement has been stepped.
    sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_STATIC);
}

}  // namespace

std::vector<PlainNode> plainNodes(const QList<OutboundHandler>& nodes)
{
    std::vector<PlainNode> plain;
    plain.reserve(std::size_t(nodes.size()));
    for (const OutboundHandler& node : nodes) {
        // The id stays 0 here: the insert does not bind it, and the database assigns one.
        PlainNode p;
        p.selected = node.selected;
        p.countryCode = node.countryCode.toStdString();
        p.sni = nodeSni(node.config).toStdString();
        p.speed = node.speed;
        p.ping = node.ping;
        p.ok = node.ok;
        p.serverIp = node.serverIp.toStdString();
        p.config = node.config->SerializeAsString();
        p.subId = node.subId;
        plain.push_back(std::move(p));
    }
    return plain;
}

std::vector<PlainNode> readPlainNodes(sqlite3* handle)
{
    sqlite3_stmt* statement = prepare(handle,
                                      "SELECT id, selected, country_code, sni, speed, ping, ok, server_ip, config, sub_id "
                                      "FROM outbound_handlers");
    std::vector<PlainNode> nodes;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        PlainNode p;
        p.id = sqlite3_column_int64(statement, 0);
        p.selected = sqlite3_column_int64(statement, 1) != 0;
        p.countryCode = textOf(statement, 2);
        p.sni = textOf(statement, 3);
        p.speed = sqlite3_column_double(statement, 4);
        p.ping = sqlite3_column_int64(statement, 5);
        p.ok = sqlite3_column_int64(statement, 6);
        p.serverIp = textOf(statement, 7);
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement, 8));
        // SQLite returns a null pointer for an empty blob; the size is then 0, so nothing is
        // copied from the substitute.
        p.config.assign(blob ? blob : "", std::size_t(sqlite3_column_bytes(statement, 8)));
        if (sqlite3_column_type(statement, 9) != SQLITE_NULL)
            p.subId = sqlite3_column_int64(statement, 9);
        nodes.push_back(std::move(p));
    }
    sqlite3_finalize(statement);
    // Holds the code that ended the loop, SQLITE_DONE after the last row. Finalizing first
    // releases the statement even when this throws.
    check(handle, rc);
    return nodes;
}

void insertPlainNodesIntoGroup(sqlite3* handle, const std::vector<PlainNode>& nodes, const std::string& groupName)
{
    // Takes the write lock at once instead of at the first insert.
    check(handle, sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    sqlite3_stmt* group = prepare(handle, "INSERT OR IGNORE INTO outbound_handler_groups (name) VALUES (?)");
    bindText(group, 1, groupName);
    check(handle, sqlite3_step(group));
    sqlite3_finalize(group);
    sqlite3_stmt* node = prepare(handle,
                                 "INSERT INTO outbound_handlers (selected, country_code, sni, speed, ping, ok, server_ip, config, "
                                 "sub_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* membership = prepare(handle, "INSERT INTO outbound_handler_group_relations (group_name, handler_id) VALUES (?, ?)");
    for (const PlainNode& p : nodes) {
        sqlite3_bind_int64(node, 1, p.selected ? 1 : 0);
        bindText(node, 2, p.countryCode);
        bindText(node, 3, p.sni);
        sqlite3_bind_double(node, 4, p.speed);
        sqlite3_bind_int64(node, 5, p.ping);
        sqlite3_bind_int64(node, 6, p.ok);
        bindText(node, 7, p.serverIp);
        sqlite3_bind_blob(node, 8, p.config.data(), int(p.config.size()), SQLITE_STATIC);
        // A reset keeps earlier bindings, so the null has to be bound explicitly; otherwise a node
        // without a subscription would inherit the previous node's.
        if (p.subId)
            sqlite3_bind_int64(node, 9, *p.subId);
        else
            sqlite3_bind_null(node, 9);
        check(handle, sqlite3_step(node));
        sqlite3_reset(node);
        bindText(membership, 1, groupName);
        // Read right after the node's insert, before the membership's own insert can replace the
        // connection's last rowid.
        sqlite3_bind_int64(membership, 2, sqlite3_last_insert_rowid(handle));
        check(handle, sqlite3_step(membership));
        sqlite3_reset(membership);
    }
    sqlite3_finalize(node);
    sqlite3_finalize(membership);
    check(handle, sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr));
}

}  // namespace kaliro::store::bench
