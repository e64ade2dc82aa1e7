#pragma once

#include "app/core_control/library/core_library_bindings.h"
#include "app/core_control/runner/core_runner.h"
#include "app/core_control/runner/elvo_windows_platform.h"

#include <QObject>

#include <functional>
#include <memory>

namespace kaliro::embedding {
class BinaryMessenger;
}

namespace kaliro::core_control {

// The registered ElvoWindowsPlatform. Chooses the runner of each start: the core
// worker of this process, or the library's privileged service when the
// configuration has a TUN block and the process is not elevated. Lives on the main
// thread, for the life of the process.
class ElvoWindowsImpl : public QObject, public ElvoWindowsPlatform {
public:
    // Asks whether the process runs elevated (the ElvoWindowsApi channel in the
    // application; tests answer themselves, since CI runs as root).
    using ElevationQuery = std::function<QFuture<bool>()>;

    // `bindings` is null when the core library could not be opened; `loadError` then
    // says why, the status reads disconnected and every start fails with it.
    ElvoWindowsImpl(std::shared_ptr<CoreLibraryBindings> bindings, ElevationQuery isAdmin, QString loadError = {});
    ~ElvoWindowsImpl() override;

    // The registration at process start: opens the library at coreLibraryPath(),
    // registers the instance as ElvoWindowsPlatform's and polls once. A library that
    // cannot be opened is printed on the console, naming the plugin.
    static ElvoWindowsImpl* registerInstance(ElevationQuery isAdmin);
    // The same, asking the elevation through the ElvoWindowsApi channel client on
    // `messenger` (which must outlive the process's use of the runner).
    static ElvoWindowsImpl* registerInstance(embedding::BinaryMessenger& messenger);

    QFuture<void> start(const std::optional<zuel::ElvoConfig>& config, const std::optional<QString>& configPath) override;
    QFuture<void> stop() override;
    void pollStatus() override;
    ElvoStatus status() override;
    const ReplayStream<ElvoStatusUpdate>& statusStream() const override { return m_statusStream; }
    // A kept answer is returned at once; a failed question is asked again next time.
    QFuture<bool> isRunningAsAdmin() override;

    // The status as last set, without polling.
    ElvoStatus currentStatus() const { return m_status; }
    CoreRunner* runner() const { return m_runner.get(); }
    // The first poll of the registration; later calls do nothing.
    void pollOnce();

private:
    void setStatus(ElvoStatus status);

    std::shared_ptr<CoreLibraryBindings> m_bindings;
    ElevationQuery m_isAdminQuery;
    QString m_loadError;
    ElvoStatus m_status = ElvoStatus::unknown;
    ReplayStream<ElvoStatusUpdate> m_statusStream{ElvoStatusUpdate{ElvoStatus::unknown}};
    std::unique_ptr<CoreRunner> m_runner;
    std::optional<bool> m_isAdmin;
    bool m_polledOnce = false;
    // Starts and stops of this process still running: until they end they decide
    // the status, and a poll neither drops nor replaces the runner.
    int m_operations = 0;
};

}  // namespace kaliro::core_control
