/*
 * Holds the state of the routing mode screen and publishes a copy of it through a stream after
 * changes that the screen must show. Rule edits take another path: the list row is changed
 * silently, the rules are written, and a successful write is reported with an event carrying the
 * new row. When such a write fails, the row is read back from the store and published, which
 * undoes the edit on screen. Creating and deleting work the other way round, touching the list
 * only after the store has answered.
 */
#include "app/routing/control/route_modes_model.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/routing/rules/built_in_rules.h"
#include "app/store/integrity_check.h"

#include <algorithm>

namespace kaliro::routing {

const store::CustomRouteMode* RouteModesState::shownCustomMode() const
{
    // `shown` holds either a built-in mode or the id of a custom one. The result is null for a
    // built-in mode and also for an id that has no row in the list.
    const auto* id = std::get_if<qint64>(&shown);
    return id ? customMode(*id) : nullptr;
}

const store::CustomRouteMode* RouteModesState::customMode(qint64 id) const
{
    // The pointer leads into customModes, so it must not be kept across a change of that list.
    for (const store::CustomRouteMode& row : customModes)
        if (row.id == id)
            return &row;
    return nullptr;
}

RouteModesModel::RouteModesModel(store::DatabaseManagers managers, SendEvent sendEvent, QObject* parent)
    : QObject(parent), m_managers(managers), m_sendEvent(std::move(sendEvent))
{
    // Sends out the initial state before the read starts, so the stream does not have to wait for
    // the database.
    m_stream.publish(m_state);
    load();
}

void RouteModesModel::load()
{
    whenFinished(m_managers.customRouteModes().getAll(), this, [this](Outcome<QList<store::CustomRouteMode>> outcome) {
        // Cleared on failure too, otherwise the screen would stay in its loading state; loadError
        // tells the two outcomes apart.
        m_state.loading = false;
        if (outcome.ok())
            m_state.customModes = std::move(*outcome.value);
        else
            m_state.loadError = errorText(outcome.error);
        publish();
    });
}

void RouteModesModel::publish() { m_stream.publish(m_state); }

void RouteModesModel::showMode(ShownRouteMode mode)
{
    m_state.shown = mode;
    publish();
}

QFuture<void> RouteModesModel::createCustomMode(const QString& name, std::optional<DefaultRouteMode> copyOf)
{
    store::CustomRouteModesCompanion values;
    values.name = name;
    // Both configs are stored in either case: without `copyOf` they stay empty, with it they
    // receive the router rules and the DNS rules of that built-in mode.
    zuel::RouterConfig router;
    zuel::DnsRules dns;
    if (copyOf) {
        for (zuel::RuleConfig& rule : buildDefaultModeRouterRules(*copyOf))
            *router.add_rules() = std::move(rule);
        for (zuel::DnsRuleConfig& rule : buildDefaultDnsRules(*copyOf))
            *dns.add_rules() = std::move(rule);
    }
    values.routerConfig = std::move(router);
    values.dnsRules = std::move(dns);
    Completer<void> done;
    // The future succeeds whatever the outcome: a failure is reported by writeFailed(), and a name
    // clash leaves the list as it is. A caller that needs to know whether the mode exists has to
    // look at the published list.
    whenFinished(m_managers.customRouteModes().insertOrIgnore(std::move(values)), this,
                 [this, done](Outcome<std::optional<store::CustomRouteMode>> outcome) {
                     if (!outcome.ok()) {
                         writeFailed(QStringLiteral("createCustomMode error"),
                                     tr2(QStringLiteral("Failed to add routing mode: "), QStringLiteral("添加路由模式失败：")),
                                     outcome.error, std::nullopt);
                     } else if (*outcome.value) {
                         // A clash with an existing name inserts nothing and returns nothing.
                         m_state.customModes.append(std::move(**outcome.value));
                         publish();
                     }
                     done.succeed();
                 });
    return done.future();
}

QFuture<void> RouteModesModel::saveCustomMode(const store::CustomRouteMode& row)
{
    // The editor that changed the row shows it already: the list takes it without a new
    // state, so a 5,000-rule mode is not shown again for every edit.
    for (store::CustomRouteMode& shown : m_state.customModes)
        if (shown.id == row.id)
            shown = row;
    return write(row);
}

QFuture<void> RouteModesModel::changeCustomMode(qint64 id, const ModeChange& change)
{
    // Works on the row in the list itself, so consecutive changes build on each other even while
    // earlier writes are still running.
    const auto listed = std::find_if(m_state.customModes.begin(), m_state.customModes.end(),
                                     [id](const store::CustomRouteMode& row) { return row.id == id; });
    if (listed == m_state.customModes.end())
        return failedFuture(Error(tr2(QStringLiteral("The routing mode is gone"), QStringLiteral("路由模式已不存在"))));
    // Applied before the write and without publishing. If the write fails, writeFailed() puts the
    // stored row back.
    change(*listed);
    return write(*listed);
}

QFuture<void> RouteModesModel::write(const store::CustomRouteMode& row)
{
    // Only the two rule columns are filled in; the name is not part of this write.
    store::CustomRouteModesCompanion values;
    values.routerConfig = row.routerConfig;
    values.dnsRules = row.dnsRules;
    // Serialized here, once: the store's worker gets the bytes, never the rules, which
    // this thread may change in place again before the write has run.
    const store::ColumnMap columns = store::checkedColumnMap(values, false);
    Completer<void> done;
    // The work for the store captures only the query and the serialized columns, both by value, so
    // it does not depend on this model or on `row`. The callback keeps its own copy of the row for
    // the event.
    whenFinished(
        m_managers.customRouteModes().database().transaction([query = m_managers.customRouteModes().byId(row.id).query(),
                                                              columns](store::Connection& c) { return c.updateColumns(query, columns); }),
        this, [this, done, written = row](Outcome<qint64> outcome) mutable {
            if (!outcome.ok()) {
                writeFailed(QStringLiteral("saveCustomMode error"),
                            tr2(QStringLiteral("Failed to save routing mode: "), QStringLiteral("保存路由模式失败：")), outcome.error,
                            written.id);
                // Unlike creating and deleting, a save passes its failure on to the caller, in
                // addition to the message shown and the restore already started.
                done.fail(errorText(outcome.error));
                return;
            }
            // Moved on, so that no share of the rules stays behind here.
            m_sendEvent(core_control::CustomRoutingModeUpdatedEvent{std::move(written)});
            done.succeed();
        });
    return done.future();
}

QFuture<void> RouteModesModel::deleteCustomMode(const store::CustomRouteMode& row)
{
    const QString name = row.name;
    Completer<void> done;
    // The store deletes by name, and the callback removes list entries by the same name, so both
    // sides drop the same modes.
    whenFinished(m_managers.customRouteModes().where([name](const auto& f) { return f.name == name; }).remove(), this,
                 [this, done, row](Outcome<qint64> outcome) {
                     if (!outcome.ok()) {
                         writeFailed(QStringLiteral("deleteCustomMode error"),
                                     tr2(QStringLiteral("Failed to delete routing mode: "), QStringLiteral("删除路由模式失败：")),
                                     outcome.error, std::nullopt);
                     } else {
                         // Set together with the removal and before the single publish, so that no
                         // published state shows the id of a mode that was just deleted.
                         m_state.shown = DefaultRouteMode::black;
                         m_state.customModes.removeIf([&](const store::CustomRouteMode& r) { return r.name == row.name; });
                         publish();
                         // Sent only after the delete succeeded; a failed one leaves the list, the
                         // shown mode and the event's receiver untouched.
                         m_sendEvent(core_control::CustomRoutingModeDeletedEvent{row});
                     }
                     done.succeed();
                 });
    return done.future();
}

// Publishes, unlike saveCustomMode(), because the screen still shows the edit that was not stored
// and has to be redrawn.
void RouteModesModel::replaceRow(const store::CustomRouteMode& row)
{
    for (store::CustomRouteMode& shown : m_state.customModes)
        if (shown.id == row.id)
            shown = row;
    publish();
}

void RouteModesModel::writeFailed(const QString& logTag, const QString& shownPrefix, const std::exception_ptr& error,
                                  std::optional<qint64> restoreId)
{
    const QString text = errorText(error);
    appLogger().error(logTag, text);
    showSnackbar(shownPrefix + text);
    // Creating and deleting pass no id: they change the list only after success, so there is
    // nothing to take back.
    if (!restoreId)
        return;
    // Writes run in order on the store's worker, so this read sees every write made
    // before it: the list shows what the store holds now.
    whenFinished(m_managers.customRouteModes().byId(*restoreId).getOneOrNone(), this,
                 [this](Outcome<std::optional<store::CustomRouteMode>> stored) {
                     // If this read fails too, or the row no longer exists, the list keeps the row
                     // it has.
                     if (stored.ok() && *stored.value)
                         replaceRow(**stored.value);
                 });
}

}  // namespace kaliro::routing
