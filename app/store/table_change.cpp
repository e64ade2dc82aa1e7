#include "app/store/table_change.h"

#include "app/store/table_def.h"

#include <QRegularExpression>

namespace kaliro::store {

const std::vector<CascadeRule>& cascadeRules()
{
    static const std::vector<CascadeRule> rules = [] {
        static const QRegularExpression reference(QStringLiteral("REFERENCES (\\w+) "));
        std::vector<CascadeRule> derived;
        for (const TableDef* table : allTables()) {
            for (const ColumnDef& column : table->columns) {
                const QRegularExpressionMatch match = reference.match(column.constraint);
                if (!match.hasMatch())
                    continue;
                const QString parent = match.captured(1);
                if (column.constraint.contains(QLatin1String("ON DELETE CASCADE")))
                    derived.push_back({parent, ChangeKind::delete_, {table->name, ChangeKind::delete_}});
                if (column.constraint.contains(QLatin1String("ON UPDATE CASCADE")))
                    derived.push_back({parent, ChangeKind::update, {table->name, ChangeKind::update}});
            }
        }
        return derived;
    }();
    return rules;
}

QSet<TableChange> widenChanges(const QSet<TableChange>& changes)
{
    std::vector<TableChange> pending(changes.begin(), changes.end());
    QSet<TableChange> seen;
    while (!pending.empty()) {
        const TableChange change = pending.back();
        pending.pop_back();
        seen.insert(change);
        for (const CascadeRule& rule : cascadeRules()) {
            if (rule.sourceTable != change.table || (change.kind && *change.kind != rule.kind))
                continue;
            if (!seen.contains(rule.result))
                pending.push_back(rule.result);
        }
    }
    return seen;
}

}  // namespace kaliro::store
