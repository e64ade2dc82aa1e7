#include "app/core_control/config/core_config_builder.h"

#include "app/base/whole_file.h"
#include "app/core_control/config/config_exception.h"
#include "app/core_control/config/config_sources.h"
#include "app/core_control/config/dns_section.h"
#include "app/core_control/config/outbound_sections.h"
#include "app/core_control/config/router_geo_section.h"
#include "app/core_control/config/small_sections.h"
#include "app/base/app_logger.h"
#include "app/base/future_steps.h"
#include "app/base/futures.h"
#include "app/base/long_tasks.h"
#include "app/core_control/api_client/geo_data_downloader.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <atomic>
#include <stdexcept>

namespace kaliro::core_control {
namespace {

std::atomic<CoreConfigBuilder*> g_builder{nullptr};

// Creates the missing directories of `path` readable by the owner only.
void makeOwnerOnlyPath(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    for (QString dir = absolute; !QFileInfo::exists(dir); dir = QFileInfo(dir).absolutePath()) {
        missing.prepend(dir);
        if (QFileInfo(dir).absolutePath() == dir)
            break;
    }
    for (const QString& dir : missing)
        if (!QDir().mkdir(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            throw std::runtime_error(("cannot create the directory " + dir).toStdString());
}

// Thrown into a build whose builder went away before the build finished.
std::runtime_error builderGone() { return std::runtime_error("the configuration builder is gone"); }

// Runs `step` on `context`'s thread once `future` has finished, successful or not;
// anything `step` throws (the future's own failure included) fails the build, and so
// does the context's going away first. The wait lives on the application object, so
// that it still fails the build then. A future cancelled without an error is not
// continued.
template <typename T, typename Run, typename Step>
void whenDone(QFuture<T> future, QObject* context, const std::shared_ptr<Run>& run, Step step)
{
    onceFinished(future, QCoreApplication::instance(), [run, step, guard = QPointer<QObject>(context)](QFuture<T> done) {
        if (cancelledWithoutError(done))
            return;
        try {
            if (!guard)
                throw builderGone();
            step(done);
        } catch (...) {
            run->fail(std::current_exception());
        }
    });
}

}  // namespace

struct CoreConfigBuilder::Run {
    QPromise<zuel::ElvoConfig> promise;
    std::optional<QByteArray> certificate;
    std::optional<RunningCorePorts> running;
    ConfigSources sources;
    zuel::ElvoConfig config;
    GeoResolution geo;

    void fail(const std::exception_ptr& error)
    {
        promise.setException(error);
        promise.finish();
    }
};

CoreConfigBuilder::CoreConfigBuilder(std::shared_ptr<ConfigStoreReader> reader, PreferenceStore& prefs, ConfigEnvironment& environment,
                                     WintunProvider& wintun, QObject* parent)
    : QObject(parent), m_reader(std::move(reader)), m_prefs(prefs), m_environment(environment), m_wintun(wintun)
{}

QFuture<zuel::ElvoConfig> CoreConfigBuilder::buildConfigMessage(const std::optional<QByteArray>& certificate,
                                                                const std::optional<RunningCorePorts>& running)
{
    auto run = std::make_shared<Run>();
    run->certificate = certificate;
    run->running = running;
    run->promise.start();
    QFuture<zuel::ElvoConfig> result = run->promise.future();

    // The store is read off the UI thread, in one step; every section after it is a
    // pure function of what was read, the preferences and the sections before it.
    // The sources go straight into a place both threads know (a future's result would
    // be copied out of it): the UI thread reads them only once the gathering finished.
    auto sources = std::make_shared<ConfigSources>();
    auto gathering = std::make_shared<QPromise<void>>();
    QFuture<void> gathered = gathering->future();
    gathering->start();
    QThreadPool::globalInstance()->start(
        [gathering, sources, reader = m_reader, mode = m_prefs.routingMode(), land = m_prefs.proxySelectorManualLandHandlers()] {
            try {
                *sources = gatherConfigSources(*reader, mode, land);
            } catch (...) {
                gathering->setException(std::current_exception());
            }
            gathering->finish();
        });
    whenDone(gathered, this, run, [this, run, sources](QFuture<void> done) {
        done.waitForFinished();  // rethrows the gathering's failure
        run->sources = std::move(*sources);
        afterGather(run);
    });
    return result;
}

void CoreConfigBuilder::afterGather(const std::shared_ptr<Run>& run)
{
    *run->config.mutable_inboundmanager() = buildInbounds(m_prefs, m_environment, run->running);
    *run->config.mutable_dns() = buildDns(m_prefs, run->sources);
    *run->config.mutable_router() = buildRouter(run->sources);
    if (!QFileInfo::exists(m_environment.simplifiedGeositeFilePath()) || !QFileInfo::exists(m_environment.simplifiedGeoipFilePath())) {
        whenDone(m_environment.writeStaticGeo(), this, run, [this, run](QFuture<void> done) {
            done.waitForFinished();
            afterStaticGeo(run);
        });
        return;
    }
    afterStaticGeo(run);
}

void CoreConfigBuilder::afterStaticGeo(const std::shared_ptr<Run>& run)
{
    run->geo = resolveGeo(run->sources, run->config.router(), run->config.dns(), m_environment);
    *run->config.mutable_geo() = std::move(run->geo.geo);

    QList<QFuture<void>> downloads;
    if (run->geo.needsFullGeosite || run->geo.needsFullGeoip) {
        if (!QFileInfo::exists(m_environment.geositeFilePath()) || !QFileInfo::exists(m_environment.geoipFilePath())) {
            // Without a source nothing is attempted: the build says so at once.
            if (!m_environment.hasGeoDownloadSource())
                throw ConfigException(QStringLiteral("Failed to download geo files: ") + GeoDataUnavailable().text());
            downloads << m_environment.downloadAndProcessGeo().result();
        }
        for (const QString& url : run->geo.clashRuleUrls) {
            const QString destination = m_environment.clashRuleFilePath(url);
            if (!QFileInfo::exists(destination))
                downloads << m_environment.download(url, destination);
        }
    }
    if (downloads.isEmpty()) {
        afterGeoDownloads(run);
        return;
    }
    // One task for all the downloads, so that its message stays up until the last has
    // ended, also when only rule files are missing; it fails with the first failure.
    const Task<void> geoFiles(this, [this, downloads](const TaskControl&) { return allSucceeded(this, downloads); });
    // Announced before it starts, so that its message is up before it can end.
    longTasks().announce({LongTaskPurpose::geoFilesForConfiguration, geoFiles.handle()});
    geoFiles.start();
    whenDone(geoFiles.result(), this, run, [this, run](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (...) {
            throw ConfigException(QStringLiteral("Failed to download geo files: ") + errorText(std::current_exception()));
        }
        afterGeoDownloads(run);
    });
}

void CoreConfigBuilder::afterGeoDownloads(const std::shared_ptr<Run>& run)
{
    *run->config.mutable_outbound() = buildOutbounds(run->config.router(), run->sources);
    if (!wantsTun(m_prefs)) {
        finish(run);
        return;
    }
    whenDone(m_wintun.ensureWintun(), this, run, [this, run](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (...) {
            throw ConfigException(QStringLiteral("Wintun.dll download failed: ") + errorText(std::current_exception()));
        }
        *run->config.mutable_tun() = *buildTunSection(m_prefs, m_wintun.wintunDirectory());
        finish(run);
    });
}

void CoreConfigBuilder::finish(const std::shared_ptr<Run>& run)
{
    zuel::ElvoConfig& config = run->config;
    if (auto wfp = buildWfp(m_prefs))
        *config.mutable_wfp() = *wfp;
    *config.mutable_policy() = buildPolicy();
    *config.mutable_selectors() = buildSelectors(config.router(), m_prefs, run->sources);
    *config.mutable_log() = buildLogger(m_prefs, m_environment);
    const quint32 grpcPort = run->running ? run->running->grpcPort : static_cast<quint32>(m_environment.freeLoopbackPort());
    *config.mutable_grpc() = buildGrpc(run->certificate, grpcPort);
    *config.mutable_dispatcher() = buildDispatcher(m_prefs);
    *config.mutable_subscription() = buildSubscription(m_prefs);
    config.set_dbpath(m_environment.databaseFilePath().toStdString());
    config.set_defaultnicmonitor(true);
    config.set_hysteria2rejectquic(m_prefs.rejectQuicHysteria());
    config.set_usereallatency(m_prefs.pingMode() == PingMode::Real);
    if (m_prefs.shareLog())
        config.set_redirectstderr(QDir(m_environment.tunnelLogsDirectory()).filePath(m_environment.coreLogFileName()).toStdString());
    run->promise.addResult(std::move(config));
    run->promise.finish();
}

QFuture<BuiltConfig> CoreConfigBuilder::build(const std::optional<QByteArray>& certificate, const std::optional<RunningCorePorts>& running)
{
    const bool forStart = !running;
    return buildConfigMessage(certificate, running)
        .then(QCoreApplication::instance(), [this, guard = QPointer<QObject>(this), forStart](zuel::ElvoConfig message) {
            if (!guard)
                throw builderGone();
            QByteArray bytes = serialize(message);
            BuiltConfig built{std::move(message), std::move(bytes)};
            try {
                const QString directory = m_environment.supportDirectory();
                if (directory.isEmpty())
                    throw std::runtime_error("the application support directory is not known yet");
                storeConfig(directory, built.bytes);
            } catch (const std::exception& e) {
                appLogger().error(QStringLiteral("storeConfig"), e);
                // A start must not go on from a stale file: the privileged core reads it.
                if (forStart)
                    throw;
            }
            return built;
        });
}

QByteArray CoreConfigBuilder::serialize(const zuel::ElvoConfig& config)
{
    std::string bytes;
    {
        google::protobuf::io::StringOutputStream stream(&bytes);
        google::protobuf::io::CodedOutputStream coded(&stream);
        coded.SetSerializationDeterministic(true);
        config.SerializeToCodedStream(&coded);
    }
    return QByteArray::fromStdString(bytes);
}

void CoreConfigBuilder::storeConfig(const QString& directory, const QByteArray& bytes)
{
    makeOwnerOnlyPath(directory);
    writeWholeFile(QDir(directory).filePath(QStringLiteral("config")), bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

CoreConfigBuilder* coreConfigBuilder() { return g_builder.load(); }

void setCoreConfigBuilder(CoreConfigBuilder* builder)
{
    // Null: its owner lets it go (the end of a start-up's instances).
    if (!builder) {
        g_builder = nullptr;
        return;
    }
    CoreConfigBuilder* expected = nullptr;
    if (!g_builder.compare_exchange_strong(expected, builder))
        throw std::logic_error("the core configuration builder is already set");
}

}  // namespace kaliro::core_control
