/*
 * Queues error entries from calling threads and has one background thread write them to a rotating
 * file. error() stamps an entry and pushes it under the mutex; run() swaps the whole queue out,
 * writes it unlocked, then raises the done count that flush() waits on. close() sets the closing
 * flag and joins the thread, which drains what is left first. A process-wide pointer under its own
 * mutex names the current logger, and the free functions swap it between a file logger and one
 * that discards everything.
 */
#include "app/logs/diagnostics/diagnostic_logger.h"

#include "app/base/app_directories.h"
#include "app/logs/diagnostics/diagnostic_entry.h"
#include "app/logs/diagnostics/rotating_log_file.h"

#include <QDir>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kaliro::logs {
namespace {

class OffLogger final : public DiagnosticLogger {
public:
    bool isOpen() const override { return false; }
    void error(const QString&, const std::optional<QString>&, const QStringList&) override {}
    void flush() override {}
    void close() override {}
};

class FileLogger final : public DiagnosticLogger {
public:
    // m_file takes its clock and limit from m_options, not from the moved-from parameter, so
    // m_options has to stay declared before m_file.
    FileLogger(const QString& directory, DiagnosticLoggerOptions options)
        : m_options(std::move(options)), m_file(directory, m_options.now, m_options.rotationLimit)
    {
        // The file is opened here before the thread exists; from the next line on only run()
        // touches it, which is why m_file needs no lock.
        m_file.open();
        m_thread = std::thread([this] { run(); });
    }
    ~FileLogger() override { close(); }

    bool isOpen() const override
    {
        std::lock_guard lock(m_mutex);
        return !m_closing;
    }

    void error(const QString& message, const std::optional<QString>& error, const QStringList& stack) override
    {
        const QDateTime now = m_options.now();
        std::lock_guard lock(m_mutex);
        if (m_closing)
            return;
        // The first entry fixes the reference time, so its elapsed value is 0; an entry stamped
        // 1.5 seconds later gets 1500.
        if (!m_firstUse.isValid())
            m_firstUse = now;
        m_queue.push_back(DiagnosticEntry{message, error, stack, now, m_firstUse.msecsTo(now)});
        ++m_queued;
        m_wake.notify_all();
    }

    // Waits for the count reached at the time of the call, so entries queued later by other
    // threads do not prolong it: with 7 queued and 5 done it returns at 7, even if an eighth has
    // arrived. Entries whose write failed count as done too, and m_stopped releases a caller once
    // the thread has ended.
    void flush() override
    {
        std::unique_lock lock(m_mutex);
        const quint64 target = m_queued;
        m_written.wait(lock, [&] { return m_done >= target || m_stopped; });
    }

    void close() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
            m_wake.notify_all();
        }
        // After a first close() the thread is no longer joinable, so a later call, such as the
        // destructor's, passes straight through.
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // Wakes for new entries, for closing, or when the rotation time comes, in which case the batch
    // may be empty.
    void run()
    {
        auto nextRotation = std::chrono::steady_clock::now() + m_options.rotationInterval;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait_until(lock, nextRotation, [&] { return !m_queue.empty() || m_closing; });
            std::deque<DiagnosticEntry> batch;
            batch.swap(m_queue);
            // Read under the same lock as the swap: error() drops entries once m_closing is set,
            // so a batch taken with closing true is the last one and the file can be closed after
            // it.
            const bool closing = m_closing;
            // Disk writes happen unlocked, so a slow disk does not hold up threads that call
            // error().
            lock.unlock();
            for (const DiagnosticEntry& entry : batch)
                writeOne(entry);
            if (std::chrono::steady_clock::now() >= nextRotation) {
                m_file.rotateIfLarge();
                nextRotation = std::chrono::steady_clock::now() + m_options.rotationInterval;
            }
            if (closing)
                m_file.close();
            lock.lock();
            m_done += batch.size();
            m_written.notify_all();
            if (closing && m_queue.empty())
                break;
        }
        m_stopped = true;
        m_written.notify_all();
    }

    void writeOne(const DiagnosticEntry& entry)
    {
        // An exception leaving the thread's function would end the process, so a failing entry is
        // reported and the rest of the batch goes on.
        try {
            m_file.write(framedDiagnosticEntry(entry));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "diagnostic log: an entry is lost: %s\n", error.what());
        }
    }

    DiagnosticLoggerOptions m_options;
    RotatingLogFile m_file;  // the logger's thread only
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    std::deque<DiagnosticEntry> m_queue;
    QDateTime m_firstUse;
    quint64 m_queued = 0;
    quint64 m_done = 0;
    bool m_closing = false;
    bool m_stopped = false;
    std::thread m_thread;
};

std::mutex g_loggerMutex;
std::shared_ptr<DiagnosticLogger> g_logger = std::make_shared<OffLogger>();
DiagnosticLoggerOptions g_options;

DiagnosticLoggerOptions currentOptions()
{
    std::lock_guard lock(g_loggerMutex);
    return g_options;
}

}  // namespace

std::shared_ptr<DiagnosticLogger> DiagnosticLogger::off() { return std::make_shared<OffLogger>(); }

std::shared_ptr<DiagnosticLogger> DiagnosticLogger::toFiles(const QString& directory, DiagnosticLoggerOptions options)
{
    return std::make_shared<FileLogger>(directory, std::move(options));
}

std::shared_ptr<DiagnosticLogger> diagnosticLogger()
{
    std::lock_guard lock(g_loggerMutex);
    return g_logger;
}

// The previous logger is handed back instead of being released here, so its close(), which waits
// for a thread, can run outside the global lock.
std::shared_ptr<DiagnosticLogger> setDiagnosticLogger(std::shared_ptr<DiagnosticLogger> logger)
{
    std::lock_guard lock(g_loggerMutex);
    std::swap(g_logger, logger);
    return logger;
}

QString appLogsDirectory()
{
    const QString path = QDir(platformSupportDirectory()).filePath(QStringLiteral("app_logs"));
    QDir().mkpath(path);
    return path;
}

void setDiagnosticLoggerOptions(DiagnosticLoggerOptions options)
{
    std::lock_guard lock(g_loggerMutex);
    g_options = std::move(options);
}

QFuture<void> createDiagnosticLogger()
{
    // The previous file logger lets go of "latest.txt" before the new one opens it.
    setDiagnosticLogger(DiagnosticLogger::off())->close();
    setDiagnosticLogger(DiagnosticLogger::toFiles(appLogsDirectory(), currentOptions()));
    return QtFuture::makeReadyFuture();
}

QFuture<void> closeDiagnosticLogger()
{
    // The closed logger stays the current one and drops entries until another replaces it.
    diagnosticLogger()->close();
    return QtFuture::makeReadyFuture();
}

QFuture<void> recreateDiagnosticLogger() { return createDiagnosticLogger(); }

void recreateDiagnosticLoggerIfStill(const std::shared_ptr<DiagnosticLogger>& closed)
{
    // Both values are fetched before locking, because currentOptions() takes the same
    // non-recursive mutex. The comparison and the replacement then share one lock, so a switch to
    // another logger cannot slip in between.
    const DiagnosticLoggerOptions options = currentOptions();
    const QString directory = appLogsDirectory();
    std::lock_guard lock(g_loggerMutex);
    if (g_logger == closed)
        g_logger = DiagnosticLogger::toFiles(directory, options);
}

void switchDiagnosticLoggerOff() { setDiagnosticLogger(DiagnosticLogger::off())->close(); }

}  // namespace kaliro::logs
