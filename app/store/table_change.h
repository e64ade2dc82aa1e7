#pragma once

#include <QHashFunctions>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace kaliro::store {

enum class ChangeKind { insert, update, delete_ };

// A change of one table; no kind means a change of any kind.
struct TableChange {
    QString table;
    std::optional<ChangeKind> kind;

    bool operator==(const TableChange&) const = default;
};

inline size_t qHash(const TableChange& change, size_t seed = 0)
{
    return qHashMulti(seed, change.table, change.kind ? int(*change.kind) : -1);
}

// A change that SQLite propagates through a cascading foreign key: a change of
// `source` of `kind` also changes `result`.
struct CascadeRule {
    QString sourceTable;
    ChangeKind kind;
    TableChange result;
};

// Derived from the foreign keys of the table description (allReferences()): ON DELETE
// CASCADE gives a delete rule, ON UPDATE CASCADE an update rule, in the list's order.
const std::vector<CascadeRule>& cascadeRules();

// Adds every change that the cascades imply, transitively.
QSet<TableChange> widenChanges(const QSet<TableChange>& changes);

}  // namespace kaliro::store
