#pragma once

#include "app/core_control/config/config_environment.h"
#include "app/core_control/config/config_store_reader.h"
#include "app/core_control/config/inbound_sections.h"
#include "app/core_control/config/wintun_provider.h"
#include "app/base/preference_store.h"

#include "zuel/config.pb.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>

#include <memory>
#include <optional>

namespace kaliro::core_control {

// A finished configuration and its one serialization: the bytes that were stored
// are the bytes the core is handed.
struct BuiltConfig {
    zuel::ElvoConfig message;
    QByteArray bytes;
};

// Turns the local store and the preferences into the core's configuration. Every
// build reads everything anew; builds may overlap. UI thread.
class CoreConfigBuilder : public QObject {
    Q_OBJECT
public:
    CoreConfigBuilder(std::shared_ptr<ConfigStoreReader> reader, PreferenceStore& prefs, ConfigEnvironment& environment,
                      WintunProvider& wintun, QObject* parent = nullptr);

    // Builds, serializes and stores the configuration file "config" in the support
    // directory. For a start (`running` none) a storing failure, or an unknown support
    // directory, fails the build: the privileged core starts from that file. For a
    // rebuild while a core runs, the run's ports are kept and a storing failure is
    // only logged.
    QFuture<BuiltConfig> build(const std::optional<QByteArray>& certificate,
                               const std::optional<RunningCorePorts>& running = std::nullopt);

    // The sections in their fixed order; the first failure ends the build.
    QFuture<zuel::ElvoConfig> buildConfigMessage(const std::optional<QByteArray>& certificate,
                                                 const std::optional<RunningCorePorts>& running = std::nullopt);

    // Deterministic: equal messages give equal bytes.
    static QByteArray serialize(const zuel::ElvoConfig& config);

    // Writes `directory`/config atomically, owner-only, creating missing directories
    // owner-only. Fails with std::runtime_error.
    static void storeConfig(const QString& directory, const QByteArray& bytes);

private:
    struct Run;
    void afterGather(const std::shared_ptr<Run>& run);
    void afterStaticGeo(const std::shared_ptr<Run>& run);
    void afterGeoDownloads(const std::shared_ptr<Run>& run);
    void finish(const std::shared_ptr<Run>& run);

    std::shared_ptr<ConfigStoreReader> m_reader;
    PreferenceStore& m_prefs;
    ConfigEnvironment& m_environment;
    WintunProvider& m_wintun;
};

// The global builder, set once by the start-up sequence (not owned); null clears it.
CoreConfigBuilder* coreConfigBuilder();
void setCoreConfigBuilder(CoreConfigBuilder* builder);

}  // namespace kaliro::core_control
