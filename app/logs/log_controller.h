#pragma once

#include "app/base/replay_stream.h"
#include "app/base/single_shot_timer.h"
#include "app/logs/handler_names.h"
#include "app/logs/log_source.h"
#include "zuel/userlogger.pb.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace kaliro {
class PreferenceStore;
}
namespace kaliro::core_control {
class CoreController;
class ElvoWindowsPlatform;
enum class ElvoStatus;
template <typename Response>
class ServerStream;
}  // namespace kaliro::core_control

namespace kaliro::logs {

struct LogControllerOptions {
    // The search's debounce timer; a QTimer when empty.
    std::function<std::unique_ptr<SingleShotTimer>()> makeSearchTimer;
    std::chrono::milliseconds searchDebounce{500};
    // The records that arrive within one tick are handed over and converted together,
    // with one new state: the UI thread wakes once per tick, not once per read.
    std::chrono::milliseconds batchTick{16};
};

// The connection log: follows the core's status, opens and closes the core's log
// stream, turns its records into entries in a 1000-entry master buffer (with a
// filtered view of it while a filter is in force), merges late session errors and
// fallbacks into their entry, and names outbound tags. The root makes it at once and
// keeps it until the process ends. UI thread.
class LogController : public QObject, public LogSource {
public:
    LogController(PreferenceStore& prefs, core_control::ElvoWindowsPlatform& runner, core_control::CoreController& core,
                  store::OutboundHandlerDao dao, LogControllerOptions options = {}, QObject* parent = nullptr);
    ~LogController() override;

    void add(LogEvent event) override;
    const LogState& state() const override { return m_state; }
    const ReplayStream<LogState>& stream() const override { return m_stream; }
    // Stops following the status and closes the stream; later events do nothing.
    void close();

    QFuture<QString> getHandlerName(const QString& tag) override { return m_names.get(tag); }
    std::optional<QString> knownHandlerName(const QString& tag) override { return m_names.known(tag); }
    QFuture<QString> nodeText(const QString& outboundTag, const std::optional<QString>& handlerName) override
    {
        return connectionNodeText(m_dao, this, outboundTag, handlerName);
    }

    // Whether the core's log stream is open (tests).
    bool streamOpen() const { return m_logStream != nullptr; }

private:
    struct PendingRecord {
        zuel::userlogger::UserLogMessage message;
        QDateTime arrived;
        quint64 streamNumber = 0;
        // A route's handler name, asked for when it arrived with handler names shown.
        std::optional<QFuture<QString>> name;
    };

    void watchCoreStatus();
    void onCoreStatus(core_control::ElvoStatus status);
    void startStream();
    void stopStream();
    void enableChanged(bool enable);
    void applyFilter(const LogFilter& filter);
    void toggleFilter(bool LogFilter::*field);
    void onRecords(QList<zuel::userlogger::UserLogMessage> records);
    void convertPending();
    // Handles one record; a record that waits for a name holds the ones after it.
    void onUserLogMessage(const PendingRecord& record);
    // Calls `apply` with the name, at once when it is there, else once it has arrived.
    void withName(QFuture<QString> name, quint64 streamNumber, std::function<void(std::optional<QString>)> apply);
    void addConnection(const PendingRecord& record, std::optional<QString> handlerName);
    void replaceBySession(quint32 sessionId, const std::function<void(ConnectionLogEntry&)>& change);
    void addEntry(const LogEntryRef& entry);
    std::shared_ptr<LogBuffer> shownBuffer(const LogFilter& filter) const;
    void emitState(LogState state);
    void markChanged();

    PreferenceStore& m_prefs;
    core_control::ElvoWindowsPlatform& m_runner;
    core_control::CoreController& m_core;
    store::OutboundHandlerDao m_dao;
    LogControllerOptions m_options;
    HandlerNames m_names;
    std::shared_ptr<LogBuffer> m_master;
    LogState m_state;
    ReplayStream<LogState> m_stream;
    StreamSubscription m_status;
    std::optional<core_control::ElvoStatus> m_lastStatus;
    std::unique_ptr<SingleShotTimer> m_searchTimer;
    QString m_pendingSearch;
    std::unique_ptr<SingleShotTimer> m_batchTimer;
    std::shared_ptr<core_control::ServerStream<zuel::userlogger::UserLogMessage>> m_logStream;
    // Each opened stream has its own number; records of a closed one are dropped.
    quint64 m_streamNumber = 0;
    std::deque<PendingRecord> m_pending;
    bool m_waitingForName = false;
    bool m_converting = false;
    bool m_changed = false;
    bool m_closed = false;
};

}  // namespace kaliro::logs
