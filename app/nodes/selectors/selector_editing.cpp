/*
 * Turns each edit of one selector into a queued write: a change to the config and, for filter
 * relations, a call that writes one relation row. The setters only enqueue; writeNext takes the
 * front entry, starts its store call and, when that ends, goes on to the next. After a success the
 * change is made on m_config, configChanged is emitted and the callback for its kind runs.
 */
#include "app/nodes/selectors/selector_editing.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/nodes/selectors/selector_rules.h"

#include <algorithm>

namespace kaliro::nodes::selectors {
namespace {

// Adds the value once, or removes every copy of it.
template <typename Value, typename List>
void setMember(List& list, const Value& value, bool on)
{
    const bool present = std::find(list.begin(), list.end(), value) != list.end();
    // Turning 7 on in [3, 7] changes nothing; turning 7 off in [7, 3, 7] leaves [3].
    if (on && !present)
        list.Add(Value(value));
    else if (!on)
        list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

SelectorEditing::SelectorEditing(SelectorStore store, zuel::SelectorConfig config, SelectorCallbacks callbacks, QObject* parent)
    : QObject(parent), m_store(store), m_config(std::move(config)), m_callbacks(std::move(callbacks))
{
}

void SelectorEditing::setConfig(zuel::SelectorConfig config)
{
    m_config = std::move(config);
    emit configChanged();
}

void SelectorEditing::setAllNodes(bool all)
{
    enqueue({[all](zuel::SelectorConfig& s) { s.mutable_filter()->set_all(all); }, {}, Report::filter});
}

void SelectorEditing::setSelectStrategy(zuel::SelectorStrategy strategy)
{
    enqueue({[strategy](zuel::SelectorConfig& s) { s.set_strategy(strategy); }, {}, Report::strategyOrLand});
}

void SelectorEditing::setBalanceStrategy(zuel::BalanceStrategy strategy)
{
    enqueue({[strategy](zuel::SelectorConfig& s) { s.set_balancestrategy(strategy); }, {}, Report::balance});
}

void SelectorEditing::saveLandHandlers(const QList<qint64>& ids)
{
    enqueue({[ids](zuel::SelectorConfig& s) { setLandHandlerIds(s, ids); }, {}, Report::strategyOrLand});
}

void SelectorEditing::setNodeRelation(qint64 id, bool on)
{
    // The config's list takes 32-bit ids, so the id is narrowed for it, while the relation row
    // gets the full qint64.
    enqueue({[id, on](zuel::SelectorConfig& s) { setMember(*s.mutable_filter()->mutable_handlerids(), static_cast<quint32>(id), on); },
             [store = m_store, id, on](const QString& tag) { return store.setNodeRelation(tag, id, on); }, Report::filter});
}

void SelectorEditing::setGroupRelation(const QString& name, bool on)
{
    enqueue({[name = name.toStdString(), on](zuel::SelectorConfig& s) { setMember(*s.mutable_filter()->mutable_grouptags(), name, on); },
             [store = m_store, name, on](const QString& tag) { return store.setGroupRelation(tag, name, on); }, Report::filter});
}

void SelectorEditing::setSubscriptionRelation(qint64 id, bool on)
{
    enqueue({[id, on](zuel::SelectorConfig& s) { setMember(*s.mutable_filter()->mutable_subids(), static_cast<quint32>(id), on); },
             [store = m_store, id, on](const QString& tag) { return store.setSubscriptionRelation(tag, id, on); }, Report::filter});
}

void SelectorEditing::enqueue(Write write)
{
    m_waiting.push_back(std::move(write));
    // While a write runs, its end calls writeNext, so a new entry needs only to wait; starting it
    // here would run two writes at once.
    if (!m_writing)
        writeNext();
}

void SelectorEditing::writeNext()
{
    if (m_waiting.empty()) {
        m_writing = false;
        return;
    }
    m_writing = true;
    Write write = std::move(m_waiting.front());
    m_waiting.pop_front();
    // Changed on a copy, so that m_config keeps its old value until the write has succeeded. A
    // relation write uses only the tag of this copy.
    zuel::SelectorConfig next = m_config;
    write.change(next);
    QFuture<void> written;
    try {
        written = write.relation ? write.relation(QString::fromStdString(next.tag())) : m_store.writeConfig(next);
    } catch (...) {
        // An exception while starting the write becomes a failed future and is logged like any
        // other failure. If it escaped, m_writing would stay true and later changes would wait
        // forever.
        written = failedFuture(std::current_exception());
    }
    // The change is applied to the config shown when the write ends, which may have
    // been taken from another editor meanwhile.
    whenFinished(written, this, [this, change = std::move(write.change), kind = write.report](Outcome<void> outcome) {
        if (outcome.ok()) {
            change(m_config);
            emit configChanged();
            report(kind);
        } else {
            appLogger().error(QStringLiteral("save selector"), errorText(outcome.error));
        }
        // Runs after a failure too, so one failed write does not hold up those behind it.
        // m_writing is still true while the listeners above run, so a setter called from them only
        // queues its change and this call starts it.
        writeNext();
    });
}

void SelectorEditing::report(Report kind) const
{
    const auto& callback = kind == Report::strategyOrLand ? m_callbacks.strategyOrLandChanged
                           : kind == Report::filter       ? m_callbacks.filterChanged
                                                          : m_callbacks.balanceChanged;
    if (callback)
        callback(m_config);
}

}  // namespace kaliro::nodes::selectors
