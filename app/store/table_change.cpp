/*
 * Turns the schema's cascading foreign keys into rules once, then walks those rules from a set of
 * reported changes to the tables they reach.
 */
#include "app/store/table_change.h"

#include "app/store/table_def.h"

namespace kaliro::store {

const std::vector<CascadeRule>& cascadeRules()
{
    static const std::vector<CascadeRule> rules = [] {
        std::vector<CascadeRule> derived;
        for (const ReferenceDef& reference : allReferences()) {
            if (reference.onDelete == ReferenceAction::cascade)
                derived.push_back({reference.parentTable, ChangeKind::delete_, {reference.childTable, ChangeKind::delete_}});
            if (reference.onUpdate == ReferenceAction::cascade)
                derived.push_back({reference.parentTable, ChangeKind::update, {reference.childTable, ChangeKind::update}});
        }
        return derived;
    }();
    return rules;
}

// A worklist: a change taken from `pending` may add others, so chains of cascades are followed to
// their end.
QSet<TableChange> widenChanges(const QSet<TableChange>& changes)
{
    std::vector<TableChange> pending(changes.begin(), changes.end());
    QSet<TableChange> seen;
    while (!pending.empty()) {
        const TableChange change = pending.back();
        pending.pop_back();
        seen.insert(change);
        for (const CascadeRule& rule : cascadeRules()) {
            // A change without a kind matches delete and update rules alike.
            if (rule.sourceTable != change.table || (change.kind && *change.kind != rule.kind))
                continue;
            // Skipping changes already seen ends the walk even where references form a cycle.
            if (!seen.contains(rule.result))
                pending.push_back(rule.result);
        }
    }
    return seen;
}

}  // namespace kaliro::store
