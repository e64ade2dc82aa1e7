#pragma once

#include "app/base/default_route_mode.h"
#include "app/base/replay_stream.h"
#include "app/core_control/proxy_state/proxy_state_events.h"
#include "app/store/dao/database_managers.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace kaliro::routing {

// A change of a custom mode's rules, made on the row where it is kept.
using ModeChange = std::function<void(store::CustomRouteMode& row)>;

// The mode the Mode section shows: a built-in mode, or a custom mode by its row id.
using ShownRouteMode = std::variant<DefaultRouteMode, qint64>;

struct RouteModesState {
    bool loading = true;
    // The failed first read, in place of the list.
    std::optional<QString> loadError;
    // In the order the store returned them, new ones appended.
    QList<store::CustomRouteMode> customModes;
    ShownRouteMode shown = DefaultRouteMode::black;

    // The shown custom mode's row, none for a built-in mode.
    const store::CustomRouteMode* shownCustomMode() const;
    // The listed custom mode of that id, or none.
    const store::CustomRouteMode* customMode(qint64 id) const;
};

// The custom routing modes of the routing page's Mode section: reads them once,
// creates (empty or as a copy of a built-in mode), saves and deletes them in the
// store, and tells the proxy state only after a write went through, so that the
// routing mode in use is never re-applied from a row the store does not hold. A
// failed write is logged and shown, and the list goes back to what is stored. UI
// thread.
class RouteModesModel : public QObject {
    Q_OBJECT
public:
    using SendEvent = std::function<void(const core_control::ProxyStateEvent&)>;

    // Starts the read of all custom modes.
    RouteModesModel(store::DatabaseManagers managers, SendEvent sendEvent, QObject* parent = nullptr);

    const RouteModesState& state() const { return m_state; }
    // Replay-latest.
    const ReplayStream<RouteModesState>& stateStream() const { return m_stream; }

    void showMode(ShownRouteMode mode);
    // Inserts a mode of that name unless one exists (then nothing changes); with
    // `copyOf`, its rules are that built-in mode's router and DNS rules. Finishes
    // once the list shows the outcome.
    QFuture<void> createCustomMode(const QString& name, std::optional<DefaultRouteMode> copyOf);
    // Writes the row's router and DNS rules over the stored row with its id; finishes
    // once stored (and the proxy state told), fails with the error's text when not.
    QFuture<void> saveCustomMode(const store::CustomRouteMode& row);
    // Changes the listed mode of that id and saves it as saveCustomMode does. The change
    // is made on the list's own row, in place when nothing else holds its rules (a drag
    // in a mode of thousands of rules copies none), so callers that show the mode read
    // it from state() rather than keep a row of their own. A mode no longer listed
    // fails at once.
    QFuture<void> changeCustomMode(qint64 id, const ModeChange& change);
    // Deletes the modes of the row's name; the shown mode becomes `black`.
    QFuture<void> deleteCustomMode(const store::CustomRouteMode& row);

private:
    void load();
    void publish();
    // Logs and shows a failed write; the list entry of `restoreId` goes back to the
    // stored row.
    void writeFailed(const QString& logTag, const QString& shownPrefix, const std::exception_ptr& error, std::optional<qint64> restoreId);
    void replaceRow(const store::CustomRouteMode& row);
    // Writes both blobs of the row over the stored row with its id.
    QFuture<void> write(const store::CustomRouteMode& row);

    store::DatabaseManagers m_managers;
    SendEvent m_sendEvent;
    RouteModesState m_state;
    ReplayStream<RouteModesState> m_stream;
};

}  // namespace kaliro::routing
