/*
 * Holds the working objects of the core controller in one struct and wires them to each other.
 * Runner status changes enter through runnerReported(), which passes them on to the restart logic,
 * the event stream and the table watches. The run supplies the certificate and port from which the
 * connector's target is made, and events and pushes share the one connection built on that
 * connector.
 */
#pragma once

// The parts of the core controller, for its own source and its tests.

#include "app/core_control/api_client/client_service_connector.h"
#include "app/core_control/controller/always_on_restart.h"
#include "app/core_control/controller/client_service_queue.h"
#include "app/core_control/controller/core_controller.h"
#include "app/core_control/controller/core_events.h"
#include "app/core_control/controller/core_store_access.h"
#include "app/core_control/controller/host_changes.h"
#include "app/core_control/controller/live_pushes.h"
#include "app/core_control/controller/run_lifecycle.h"
#include "app/core_control/controller/set_table_watches.h"

namespace kaliro::core_control {

// The parts, in the order they depend on each other; every part continues its
// futures on the controller.
struct CoreController::Parts {
    // Members are initialised in the order of their declaration, and later ones take references to
    // earlier ones, so moving a declaration can hand a constructor an object that does not exist
    // yet.
    Parts(CoreController* owner, ElvoWindowsPlatform& runner, CoreConfigBuilder& builder, PreferenceStore& prefs,
          store::AppDatabase& database, const CoreControllerOptions& options)
        : store(database),
          host(owner, options.hostApi, options.interfaceIndex),
          run(owner, runner, builder, prefs, host, {options.generateTls, options.runningAsAdmin, options.configFilePath}),
          restart(owner, prefs, run, options.restartTimer, options.restartPause, options.restartPauseLimit),
          connector([this]() -> std::optional<ClientServiceTarget> {
              // Read from the run at each request rather than copied at construction, when no run
              // has begun. Without a certificate there is no target at all; a missing port becomes
              // 0.
              if (!run.certificate())
                  return std::nullopt;
              ClientServiceTarget target;
              target.certificate = *run.certificate();
              target.port = static_cast<int>(run.grpcPort().value_or(0));
              return target;
          }),
          connection(connector),
          events(owner, run, prefs, store, connection, options.handlerUsable, options.subscriptionUpdater),
          pushes(owner, run, prefs, store, connection, events),
          watches(owner, store, [this] { pushes.pushGeo(); })
    {
    }

    // The run's client is gone: its stream and its queue with it.
    void dropClient()
    {
        events.cancel();
        pushes.reset();
    }

    // Statuses other than connected and disconnected change nothing here.
    void runnerReported(ElvoStatus status)
    {
        if (status == ElvoStatus::connected) {
            restart.runConnected();
            events.watch();
            // The run keeps a status of its own, which need not agree with the runner's report;
            // the tables are watched only when both say connected.
            if (run.status() == ZuelStatus::connected)
                watches.watch();
        } else if (status == ElvoStatus::disconnected) {
            // The old run's stream and watches end before runEnded() may schedule the next start.
            events.cancel();
            watches.cancel();
            restart.runEnded();
        }
    }

    CoreStoreAccess store;
    HostChanges host;
    RunLifecycle run;
    AlwaysOnRestart restart;
    ClientServiceConnector connector;
    ClientConnection connection;
    CoreEvents events;
    LivePushes pushes;
    SetTableWatches watches;
    // Declared last and so destroyed first, while the parts its callback reaches still exist.
    StreamSubscription subscriptionUpdaterSubscription;
};

// What the tests look at inside a controller.
class CoreControllerTestAccess {
public:
    static bool communicateOpen(const CoreController& controller) { return controller.m_parts->events.isOpen(); }
    static bool setTablesWatched(const CoreController& controller) { return controller.m_parts->watches.active(); }
};

}  // namespace kaliro::core_control
