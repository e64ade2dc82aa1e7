#pragma once

#include "app/nodes/selectors/selector_store.h"

#include "zuel/selector.pb.h"

#include <QList>
#include <QObject>

#include <deque>
#include <functional>

namespace kaliro::nodes::selectors {

// What an editor reports once a change is stored, with the selector as stored now.
struct SelectorCallbacks {
    std::function<void(const zuel::SelectorConfig&)> strategyOrLandChanged;
    std::function<void(const zuel::SelectorConfig&)> filterChanged;
    std::function<void(const zuel::SelectorConfig&)> balanceChanged;
};

// The editing of one stored selector, on its own copy of the selector. Every change
// is a store write, and the writes of one selector run one after another, each made
// when it starts from the selector as stored by the writes before it: two quick
// changes (a strategy, then a balance) both reach the store and the second does not
// undo the first. The shown config changes, and the change's callback runs, only
// after its write; a write that fails leaves both as they were (it is logged, not
// shown). UI thread.
class SelectorEditing : public QObject {
    Q_OBJECT
public:
    SelectorEditing(SelectorStore store, zuel::SelectorConfig config, SelectorCallbacks callbacks, QObject* parent = nullptr);

    const zuel::SelectorConfig& config() const { return m_config; }
    // A selector stored by someone else (another editor of the same selector); writes
    // still waiting are made from it.
    void setConfig(zuel::SelectorConfig config);

    // Each rewrites the config blob of the selector's row.
    void setAllNodes(bool all);
    void setSelectStrategy(zuel::SelectorStrategy strategy);
    void setBalanceStrategy(zuel::BalanceStrategy strategy);
    void saveLandHandlers(const QList<qint64>& ids);
    // Each writes one relation row and leaves the blob as it is.
    void setNodeRelation(qint64 id, bool on);
    void setGroupRelation(const QString& name, bool on);
    void setSubscriptionRelation(qint64 id, bool on);

signals:
    // The shown config changed.
    void configChanged();

private:
    enum class Report { strategyOrLand, filter, balance };
    struct Write {
        std::function<void(zuel::SelectorConfig&)> change;
        // Empty: the changed config is written as the row's blob.
        std::function<QFuture<void>(const QString& tag)> relation;
        Report report;
    };

    void enqueue(Write write);
    void writeNext();
    void report(Report report) const;

    SelectorStore m_store;
    zuel::SelectorConfig m_config;
    SelectorCallbacks m_callbacks;
    std::deque<Write> m_waiting;
    bool m_writing = false;
};

}  // namespace kaliro::nodes::selectors
