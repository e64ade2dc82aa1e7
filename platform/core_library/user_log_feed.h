#pragma once

#include "platform/core_library/stream_hub.h"

#include "zuel/userlogger.pb.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace kaliro::devcore {

// The connection log of a run: its two switches (from the configuration's logger,
// changed by ToggleUserLog and ToggleLogAppId) and the records of the TCP connections
// this core opens while the log is on: a route record when one opens, a session-error
// record with its bytes when it closes. Thread-safe; its lock is its own, so a call
// that opens a connection never waits for the core's start or stop.
class UserLogFeed {
public:
    static UserLogFeed& instance();

    void startRun(StreamHub<zuel::userlogger::UserLogMessage>* hub, bool userLog, bool logAppId);
    // Before the run's streams close: nothing is recorded after.
    void endRun();
    void setUserLog(bool on);
    void setLogAppId(bool on);
    // -1 without a run; else bit 0 the log, bit 1 the app ids.
    int32_t switches() const;

    // Records a connection to `destination` ("host:port") through `outboundTag`;
    // returns its session id, 0 when nothing is logged.
    uint32_t opened(const std::string& destination, const std::string& outboundTag);
    // The end of a connection `opened` numbered; does nothing for 0.
    void closed(uint32_t sessionId, uint64_t up, uint64_t down, const std::string& error);

private:
    mutable std::mutex m_mutex;
    StreamHub<zuel::userlogger::UserLogMessage>* m_hub = nullptr;
    bool m_userLog = false;
    bool m_logAppId = false;
    uint32_t m_lastSession = 0;
};

// One logged connection: opened when made, closed with its bytes by close() or,
// failing that, with an error when it goes.
class LoggedConnection {
public:
    LoggedConnection(const std::string& destination, const std::string& outboundTag)
        : m_session(UserLogFeed::instance().opened(destination, outboundTag))
    {}
    ~LoggedConnection() { close(m_up, m_down, m_error); }
    LoggedConnection(const LoggedConnection&) = delete;
    LoggedConnection& operator=(const LoggedConnection&) = delete;

    void count(uint64_t up, uint64_t down)
    {
        m_up += up;
        m_down += down;
    }
    void fail(const std::string& error) { m_error = error; }
    void close(uint64_t up, uint64_t down, const std::string& error)
    {
        if (m_session == 0)
            return;
        UserLogFeed::instance().closed(m_session, up, down, error);
        m_session = 0;
    }

private:
    uint32_t m_session;
    uint64_t m_up = 0;
    uint64_t m_down = 0;
    std::string m_error;
};

}  // namespace kaliro::devcore
