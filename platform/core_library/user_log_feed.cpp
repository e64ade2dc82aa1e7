/*
 * Publishes connection records to the hub of the current run, under one mutex that also guards the
 * switches and the session counter. The run lends its hub between startRun and endRun, and outside
 * that span nothing is recorded. opened numbers a connection, and closed uses that number to tie
 * the final byte counts and error to it.
 */
#include "platform/core_library/user_log_feed.h"

#include <unistd.h>

#include <climits>

namespace kaliro::devcore {

namespace {

// This process's executable: the program that opened the connection.
std::string ownExecutable()
{
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the returned length alone bounds the string.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

}  // namespace

UserLogFeed& UserLogFeed::instance()
{
    static UserLogFeed* feed = new UserLogFeed;  // server threads may outlive static destruction
    return *feed;
}

// The session counter is not reset, so ids keep rising from one run to the next.
void UserLogFeed::startRun(StreamHub<zuel::userlogger::UserLogMessage>* hub, bool userLog, bool logAppId)
{
    std::lock_guard lock(m_mutex);
    m_hub = hub;
    m_userLog = userLog;
    m_logAppId = logAppId;
}

void UserLogFeed::endRun()
{
    // Publishing holds this same lock, so once endRun returns no record is still on its way into
    // the hub.
    std::lock_guard lock(m_mutex);
    m_hub = nullptr;
    m_userLog = false;
    m_logAppId = false;
}

void UserLogFeed::setUserLog(bool on)
{
    std::lock_guard lock(m_mutex);
    if (m_hub)
        m_userLog = on;
}

void UserLogFeed::setLogAppId(bool on)
{
    std::lock_guard lock(m_mutex);
    if (m_hub)
        m_logAppId = on;
}

int32_t UserLogFeed::switches() const
{
    std::lock_guard lock(m_mutex);
    if (!m_hub)
        return -1;
    return (m_userLog ? 1 : 0) | (m_logAppId ? 2 : 0);
}

uint32_t UserLogFeed::opened(const std::string& destination, const std::string& outboundTag)
{
    std::lock_guard lock(m_mutex);
    if (!m_hub || !m_userLog)
        return 0;
    // 0 means not logged, so a counter that wraps from 4294967295 to 0 steps on to 1.
    const uint32_t session = ++m_lastSession == 0 ? ++m_lastSession : m_lastSession;
    zuel::userlogger::UserLogMessage record;
    auto* route = record.mutable_routemessage();
    route->set_dst(destination);
    route->set_tag(outboundTag);
    route->set_sid(session);
    route->set_timestamp(static_cast<int64_t>(time(nullptr)));
    route->set_network("tcp");
    if (m_logAppId)
        route->set_appid(ownExecutable());
    m_hub->publish(record);
    return session;
}

void UserLogFeed::closed(uint32_t sessionId, uint64_t up, uint64_t down, const std::string& error)
{
    if (sessionId == 0)
        return;
    std::lock_guard lock(m_mutex);
    // m_userLog is not checked here: a connection logged at its opening gets its end record even
    // if the log was switched off since.
    if (!m_hub)
        return;
    zuel::userlogger::UserLogMessage record;
    auto* end = record.mutable_sessionerror();
    end->set_sid(sessionId);
    // Clamped, since a plain cast would wrap: 5368709120 bytes would show as 1073741824 instead of
    // 4294967295.
    end->set_up(static_cast<uint32_t>(std::min<uint64_t>(up, UINT32_MAX)));
    end->set_down(static_cast<uint32_t>(std::min<uint64_t>(down, UINT32_MAX)));
    end->set_message(error);
    m_hub->publish(record);
}

}  // namespace kaliro::devcore
