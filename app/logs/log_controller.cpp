/*
 * Feeds the log view: it follows the core's status, opens and closes the record stream, and turns
 * records into entries. User actions arrive through add() and publish a new state at once. Records
 * are queued by onRecords() and converted strictly in order by convertPending(), which pauses
 * while a handler name is being looked up and publishes once per run. The master buffer receives
 * the entries; the shown buffer is the master itself under the default filter and a separate
 * filtered one otherwise. The stream number tells callbacks of a stopped stream from those of the
 * current one.
 */
#include "app/logs/log_controller.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/base/preference_store.h"
#include "app/core_control/api_client/grpc_call.h"
#include "app/core_control/api_client/grpc_error.h"
#include "app/core_control/controller/core_controller.h"
#include "app/core_control/runner/elvo_windows_platform.h"

namespace kaliro::logs {

namespace {

using core_control::ElvoStatus;
using zuel::userlogger::UserLogMessage;

// The type inside an exception_ptr can only be tested by rethrowing it. Errors other than a gRPC
// cancellation count as real ones and get logged.
bool cancelled(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core_control::GrpcError& e) {
        return e.code() == grpc::StatusCode::CANCELLED;
    } catch (...) {
        return false;
    }
}

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

LogController::LogController(PreferenceStore& prefs, core_control::ElvoWindowsPlatform& runner, core_control::CoreController& core,
                             store::OutboundHandlerDao dao, LogControllerOptions options, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_runner(runner), m_core(core), m_dao(dao), m_options(std::move(options)),
      m_names(std::move(dao), this), m_master(std::make_shared<LogBuffer>())
{
    m_state.enableLog = m_prefs.enableLog();
    m_state.buffer = m_master;
    m_state.showApp = m_prefs.showApp();
    m_state.showHandler = m_prefs.showHandler();
    m_stream.publish(m_state);
    m_searchTimer = m_options.makeSearchTimer ? m_options.makeSearchTimer() : std::make_unique<QtSingleShotTimer>();
    // Starts from the filter as it is when the timer fires, so a toggle made during the debounce
    // is kept and only the search text changes.
    m_searchTimer->setOnTimeout([this] {
        LogFilter filter = m_state.filter;
        filter.search = m_pendingSearch;
        applyFilter(filter);
    });
    m_batchTimer = std::make_unique<QtSingleShotTimer>();
    add(LogWatchStatusEvent{});
}

LogController::~LogController() { close(); }

// The flag is set first, so events added from here on are ignored and name lookups or core calls
// that finish late have no effect. Repeated calls do no harm; the destructor makes one as well.
void LogController::close()
{
    m_closed = true;
    m_status.cancel();
    m_searchTimer->stop();
    stopStream();
}

void LogController::add(LogEvent event)
{
    if (m_closed)
        return;
    std::visit(
        [this](auto&& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, LogWatchStatusEvent>) {
                watchCoreStatus();
            } else if constexpr (std::is_same_v<E, LogStartStreamEvent>) {
                startStream();
            } else if constexpr (std::is_same_v<E, LogEnableChangedEvent>) {
                enableChanged(e.enable);
            } else if constexpr (std::is_same_v<E, LogSearchChangedEvent>) {
                // Handled once no further search came for the debounce's time.
                m_pendingSearch = e.text;
                m_searchTimer->start(m_options.searchDebounce);
            } else if constexpr (std::is_same_v<E, LogDirectToggledEvent>) {
                toggleFilter(&LogFilter::showDirect);
            } else if constexpr (std::is_same_v<E, LogProxyToggledEvent>) {
                toggleFilter(&LogFilter::showProxy);
            } else if constexpr (std::is_same_v<E, LogRejectToggledEvent>) {
                toggleFilter(&LogFilter::showReject);
            } else if constexpr (std::is_same_v<E, LogAbnormalToggledEvent>) {
                toggleFilter(&LogFilter::onlyAbnormal);
            } else if constexpr (std::is_same_v<E, LogShowAppChangedEvent>) {
                m_prefs.setShowApp(e.show);
                LogState next = m_state;
                next.showApp = e.show;
                emitState(std::move(next));
                (void)m_core.toggleLogAppId(e.show);
            } else if constexpr (std::is_same_v<E, LogShowHandlerChangedEvent>) {
                m_prefs.setShowHandler(e.show);
                LogState next = m_state;
                next.showHandler = e.show;
                emitState(std::move(next));
            }
        },
        event);
}

// Works on a copy and goes through applyFilter(), so the shown buffer and the filter change
// together in one published state.
void LogController::toggleFilter(bool LogFilter::*field)
{
    LogFilter filter = m_state.filter;
    filter.*field = !(filter.*field);
    applyFilter(filter);
}

void LogController::watchCoreStatus()
{
    m_status = m_runner.statusStream().subscribe(this, [this](const core_control::ElvoStatusUpdate& update) {
        // A status reported twice in a row is handled once; otherwise each repeat would add
        // another status line to the log.
        if (m_lastStatus == update.status)
            return;
        m_lastStatus = update.status;
        onCoreStatus(update.status);
    });
}

void LogController::onCoreStatus(ElvoStatus status)
{
    // Losing the connection stops the stream and connecting leaves it alone, and both add a status
    // line. Reconnecting and unknown return early: the stream stays as it is and no line is
    // written.
    switch (status) {
    case ElvoStatus::disconnected:
    case ElvoStatus::disconnecting: stopStream(); break;
    case ElvoStatus::connected:
        // With the log disabled no stream is opened here; enableChanged() opens it if the user
        // turns the log on while connected.
        if (m_state.enableLog)
            add(LogStartStreamEvent{});
        break;
    case ElvoStatus::reconnecting:
    case ElvoStatus::unknown: return;
    case ElvoStatus::connecting: break;
    }
    m_master->add(std::make_shared<const StatusLogEntry>(QDateTime::currentDateTime(), core_control::zuelStatusOf(status)));
    emitState(m_state);
}

// At most one stream is open at a time, so a second start event does nothing.
void LogController::startStream()
{
    if (m_logStream)
        return;
    // The callbacks below keep this number. If this stream is 4, stopping makes it 5 and the next
    // start 6, so a late error or end of stream 4 no longer matches and cannot stop stream 6.
    const quint64 number = ++m_streamNumber;
    m_logStream = m_core.userLogStream(
        this,
        core_control::BatchedStreamHandlers<UserLogMessage>{
            .onMessages = [this](QList<UserLogMessage> records) { onRecords(std::move(records)); },
            .onError =
                [this, number](const std::exception_ptr& error) {
                    // stopStream() cancels the call itself, so a cancellation is an expected end
                    // and is not logged as an error.
                    if (!cancelled(error))
                        appLogger().error(QStringLiteral("log stream error: ") + errorText(error));
                    if (number == m_streamNumber)
                        stopStream();
                },
            .onDone =
                [this, number] {
                    appLogger().debug(QStringLiteral("log stream done"));
                    if (number == m_streamNumber)
                        stopStream();
                },
        },
        core_control::StreamPace{*m_batchTimer, m_options.batchTick});
    appLogger().debug(QStringLiteral("log stream connected"));
}

// Also discards records that were received but not yet converted. Raising the number makes a
// running name lookup drop its result. m_waitingForName is left alone on purpose of order: that
// lookup still clears it when it ends and then resumes whatever a newer stream has queued.
void LogController::stopStream()
{
    if (m_logStream)
        m_logStream->cancel();
    m_logStream.reset();
    m_batchTimer->stop();
    ++m_streamNumber;
    m_pending.clear();
}

void LogController::enableChanged(bool enable)
{
    m_prefs.setEnableLog(enable);
    // Switching either way starts with an empty log. Under a filter the shown buffer is a separate
    // object, so it is replaced by an empty one below.
    m_master->clear();
    LogState next = m_state;
    next.enableLog = enable;
    next.buffer = m_state.filter.isDefault() ? m_master : std::make_shared<LogBuffer>();
    emitState(std::move(next));
    // Without a connection the stored setting is enough: onCoreStatus() reads it when the core
    // connects.
    if (m_runner.status() != ElvoStatus::connected)
        return;
    if (enable) {
        // A core started with its log off sends nothing until told, so the switch
        // goes first; the stream opens once it is on its way.
        whenFinished(m_core.enableUserLog(), this, [this](Outcome<void>) {
            // Checked again because the user may have switched the log off, or the controller may
            // have closed, while the call was running. The outcome of the call is not looked at.
            if (m_state.enableLog && !m_closed)
                add(LogStartStreamEvent{});
        });
    } else {
        stopStream();
        (void)m_core.disableUserLog();
    }
}

void LogController::applyFilter(const LogFilter& filter)
{
    LogState next = m_state;
    next.filter = filter;
    next.buffer = shownBuffer(filter);
    emitState(std::move(next));
}

// Under the default filter this returns the master itself, not a copy. Code that adds or replaces
// entries relies on that and touches the shown buffer separately only when a filter is set; doing
// both by default would add entries twice.
std::shared_ptr<LogBuffer> LogController::shownBuffer(const LogFilter& filter) const
{
    return filter.isDefault() ? m_master : filteredBuffer(*m_master, filter);
}

void LogController::onRecords(QList<UserLogMessage> records)
{
    // One arrival time serves the whole delivery, so its connections carry the same time.
    const QDateTime now = QDateTime::currentDateTime();
    for (UserLogMessage& record : records) {
        PendingRecord pending{std::move(record), now, m_streamNumber, std::nullopt};
        // The names of a delivery are asked for together as it arrives: the lookups
        // overlap (one read for a tag that many records name) while each record still
        // waits for its own in turn. A tag without a node is kept nowhere, so one
        // record after another would otherwise wait for the store.
        if (m_state.showHandler && pending.message.has_routemessage())
            pending.name = m_names.get(text(pending.message.routemessage().tag()));
        m_pending.push_back(std::move(pending));
    }
    convertPending();
}

// Stops at the first record that has to wait for its name, and the ones behind it stay queued. A
// later session error therefore cannot overtake the connection it belongs to. The continuation in
// withName() calls this again to go on.
void LogController::convertPending()
{
    // One state for all that converts without waiting; the view draws the latest anyway.
    m_converting = true;
    while (!m_waitingForName && !m_pending.empty()) {
        const PendingRecord record = std::move(m_pending.front());
        m_pending.pop_front();
        onUserLogMessage(record);
    }
    m_converting = false;
    // Also reached when the loop had nothing to do, which is how a change applied by a finished
    // name lookup gets published.
    if (m_changed) {
        m_changed = false;
        m_stream.publish(m_state);
    }
}

// Calls apply at once when the name is there, otherwise after the lookup, and then only if the
// stream that delivered the record is still the current one. A cancelled lookup passes no name
// instead of dropping the record.
void LogController::withName(QFuture<QString> name, quint64 streamNumber, std::function<void(std::optional<QString>)> apply)
{
    if (name.isFinished()) {
        apply(name.isCanceled() ? std::nullopt : std::optional<QString>(name.result()));
        return;
    }
    // A lookup that ends before its continuation is attached continues at once, inside
    // whenFinished: the wait is marked before, and only a continuation that comes later
    // resumes the records (else the loop would mark a wait that nothing ends, and the
    // log would stop).
    m_waitingForName = true;
    whenFinished(name, this, [this, streamNumber, apply = std::move(apply)](Outcome<QString> outcome) {
        m_waitingForName = false;
        if (streamNumber == m_streamNumber && !m_closed)
            apply(std::move(outcome.value));
        // When the continuation runs inside the conversion loop, that loop carries on by itself;
        // starting a second one here would nest them.
        if (!m_converting)
            convertPending();
    });
}

void LogController::onUserLogMessage(const PendingRecord& record)
{
    const UserLogMessage& message = record.message;
    switch (message.message_case()) {
    case UserLogMessage::kRouteMessage: {
        if (!m_state.showHandler) {
            addConnection(record, std::nullopt);
            return;
        }
        // The name was normally requested on arrival. It is missing when handler names were
        // switched on while the record was queued, and is then requested now. The lambda copies
        // the record, because the caller's is gone by the time a lookup ends.
        withName(record.name ? *record.name : m_names.get(text(message.routemessage().tag())), record.streamNumber,
                 [this, record](std::optional<QString> name) { addConnection(record, std::move(name)); });
        return;
    }
    case UserLogMessage::kSessionError: {
        const auto& error = message.sessionerror();
        // An error report adds no line of its own: it completes the connection entry with the same
        // session id, and is ignored if there is none.
        replaceBySession(error.sid(), [&error](ConnectionLogEntry& entry) {
            entry.up = error.up();
            entry.down = error.down();
            entry.dns = text(error.dns());
            entry.error = text(error.message());
        });
        return;
    }
    case UserLogMessage::kRejectMessage: {
        const auto& reject = message.rejectmessage();
        // The timestamp is in seconds and Qt wants milliseconds: 1,700,000,000 becomes
        // 1,700,000,000,000.
        auto entry = std::make_shared<RejectLogEntry>(QDateTime::fromMSecsSinceEpoch(reject.timestamp() * 1000));
        entry->destination = text(reject.dst());
        entry->domain = text(reject.domain());
        entry->appId = text(reject.appid());
        entry->reason = text(reject.reason());
        addEntry(std::shared_ptr<const RejectLogEntry>(std::move(entry)));
        return;
    }
    case UserLogMessage::kFallback: {
        const quint32 sessionId = message.fallback().sid();
        // Tested before the name is requested, so a fallback for an unknown session costs no store
        // read. replaceBySession() searches again later, since the buffer may have changed during
        // the wait.
        if (m_master->lastIndexWhere([sessionId](const LogEntryRef& e) {
                const ConnectionLogEntry* c = e.connection();
                return c && c->sessionId == sessionId;
            }) < 0)
            return;
        const QString tag = text(message.fallback().tag());
        // Captures by value because it may run after this method has returned.
        auto apply = [this, sessionId, tag](std::optional<QString> name) {
            replaceBySession(sessionId, [&](ConnectionLogEntry& entry) {
                entry.fallbackTag = tag;
                entry.fallbackHandlerName = name.value_or(QString());
            });
        };
        withName(m_names.get(tag), record.streamNumber, std::move(apply));
        return;
    }
    case UserLogMessage::kErrorMessage:
    case UserLogMessage::MESSAGE_NOT_SET: return;
    }
}

void LogController::addConnection(const PendingRecord& record, std::optional<QString> handlerName)
{
    const auto& route = record.message.routemessage();
    auto entry = std::make_shared<ConnectionLogEntry>(record.arrived);
    entry->outboundTag = text(route.tag());
    entry->handlerName = std::move(handlerName);
    entry->destination = text(route.dst());
    entry->appId = text(route.appid());
    entry->sniffDomain = text(route.sniffdomain());
    entry->ipToDomain = text(route.iptodomain());
    entry->sessionId = route.sid();
    entry->selectorTag = text(route.selectortag());
    entry->matchedRule = text(route.matchedrule());
    entry->inboundTag = text(route.inboundtag());
    entry->network = text(route.network());
    entry->sniffProtocol = text(route.sniffprotofol());
    entry->source = text(route.source());
    // A repeat of the newest shown connection (same destination and outbound) adds nothing.
    if (const std::optional<LogEntryRef> newest = m_state.buffer->last()) {
        const ConnectionLogEntry* last = newest->connection();
        // Destinations A, A give one entry, while A, B, A give three, as only the newest is
        // compared. An entry of another kind in between also ends the run, since its connection()
        // is null.
        if (last && last->destination == entry->destination && last->outboundTag == entry->outboundTag)
            return;
    }
    addEntry(std::shared_ptr<const ConnectionLogEntry>(std::move(entry)));
}

// Entries are shared and immutable, so the change is made on a copy that takes the old one's
// place; a holder of the old entry sees no change. The search runs from the newest end, so with a
// repeated session id the latest connection is changed.
void LogController::replaceBySession(quint32 sessionId, const std::function<void(ConnectionLogEntry&)>& change)
{
    const int index = m_master->lastIndexWhere([sessionId](const LogEntryRef& e) {
        const ConnectionLogEntry* c = e.connection();
        return c && c->sessionId == sessionId;
    });
    if (index < 0)
        return;
    const LogEntryRef old = *m_master->at(index);
    auto copy = std::make_shared<ConnectionLogEntry>(*old.connection());
    change(*copy);
    const LogEntryRef replaced = std::shared_ptr<const ConnectionLogEntry>(std::move(copy));
    m_master->set(index, replaced);
    if (!m_state.filter.isDefault()) {
        // Both versions are tested, because the change itself can alter whether the filter accepts
        // the entry. An entry that enters needs its place among its neighbours, which only the
        // master's order gives, hence the rebuild.
        const bool wasShown = m_state.filter.matches(*old);
        const bool shown = m_state.filter.matches(*replaced);
        if (wasShown != shown) {
            // The entry now enters or leaves the view: it is made anew.
            m_state.buffer = shownBuffer(m_state.filter);
        } else if (!shown) {
            // Hidden before and after: the master is up to date and the view has nothing to
            // redraw, so no change is marked.
            return;
        } else {
            m_state.buffer->set(m_state.buffer->lastIndexOf(replaced), replaced);
        }
    }
    markChanged();
}

void LogController::addEntry(const LogEntryRef& entry)
{
    m_master->add(entry);
    if (m_state.filter.isDefault()) {
        // The master is also the shown buffer here, so the single add above is enough.
        markChanged();
    } else if (m_state.filter.matches(*entry)) {
        m_state.buffer->add(entry);
        markChanged();
    }
}

// Only sets a flag; convertPending() publishes, so a burst of records leads to one redraw instead
// of one per record.
void LogController::markChanged() { m_changed = true; }

// Publishes at once, unlike markChanged(). The state is stored first, so later changes build on
// the one that was published.
void LogController::emitState(LogState state)
{
    m_state = std::move(state);
    m_stream.publish(m_state);
}

}  // namespace kaliro::logs
