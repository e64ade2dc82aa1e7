/*
 * Covers the diagnostic log from the bytes of one printed entry up to the process-wide logger. The
 * printer tests compare whole framed entries, built here by small helpers, with what the printer
 * returns. The file tests run a logger over a temporary directory with a clock set by the test,
 * and watch how latest.txt is moved aside and how entries from two threads land in it. The hook
 * tests send errors through the global logger and read latest.txt back, which needs a flush first.
 * Each hook test starts from a fresh support directory and leaves the global logger switched off.
 */
#include "app/base/framework_errors.h"
#include "app/base/report_error.h"
#include "app/logs/diagnostics/diagnostic_entry.h"
#include "app/logs/diagnostics/diagnostic_hooks.h"
#include "app/logs/diagnostics/diagnostic_logger.h"
#include "app/logs/diagnostics/rotating_log_file.h"
#include "tests/support/log_recorder.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <mutex>
#include <thread>

namespace kaliro::logs {
namespace {

// Each printed line carries its own colour start and reset. The hook tests rely on this: a search
// for text followed by \x1b matches only where the line ends right after that text.
const QByteArray kRed = "\x1b[38;5;196m";
const QByteArray kReset = "\x1b[0m";

// Lines are joined by CR LF, but the entry as a whole ends with a bare LF. The separator stands
// outside the colour codes, so a colour never runs over a line break.
QByteArray framed(const QList<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& line : lines)
        out += (out.isEmpty() ? QByteArray() : QByteArray("\r\n")) + kRed + line + kReset;
    return out + '\n';
}

// The box-drawing characters take three bytes each in UTF-8, so QByteArray's fill constructor,
// which repeats a single byte, cannot build these rules.
QByteArray repeated(const char* utf8, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += utf8;
    return out;
}

// One corner and 119 dashes make 120 characters, which is 360 bytes in UTF-8.
const QByteArray kTop = "┌" + repeated("─", 119);
const QByteArray kBetween = "├" + repeated("┄", 119);
const QByteArray kBottom = "└" + repeated("─", 119);

// A file that cannot be opened reads as empty, so a missing file shows up in the callers as a
// wrong size or missing text.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(DiagnosticPrinter, FramesEachSectionByteForByte)
{
    // The 42 milliseconds are chosen to show the padding: they print as .042, and the hour 9
    // prints as 09.
    const QDateTime at(QDate(2025, 6, 3), QTime(9, 5, 7, 42));
    struct Case {
        const char* name;
        DiagnosticEntry entry;
        QByteArray expected;
    };
    // The sections come in the order error, stack, time, message, and one without content is left
    // out together with its divider. The elapsed value is in milliseconds: 3,723,004 is 3,600,000
    // + 120,000 + 3,000 + 4, hence +1:02:03.004. In the last case the error is present but empty,
    // which still prints a section with a bare bar, unlike std::nullopt in the first case.
    const Case cases[] = {
        {"message only",
         {QStringLiteral("init database"), std::nullopt, {}, at, 0},
         framed({kTop, "│ 09:05:07.042 (+0:00:00.000)", kBetween, "│ ⛔ init database", kBottom})},
        {"error, two frames, two message lines, elapsed time",
         {QStringLiteral("stop error\nsecond line"),
          QStringLiteral("the core did not answer"),
          {QStringLiteral("f0"), QStringLiteral("f1")},
          at,
          3'723'004},
         framed({kTop, "│ the core did not answer", kBetween, "│ #0   f0", "│ #1   f1", kBetween, "│ 09:05:07.042 (+1:02:03.004)", kBetween,
                 "│ ⛔ stop error", "│ ⛔ second line", kBottom})},
        {"non-ASCII kept, CR of a CR LF message dropped",
         {QStringLiteral("错误 😀\r\nnext"), QString(), {}, at, 5},
         framed({kTop, "│ ", kBetween, "│ 09:05:07.042 (+0:00:00.005)", kBetween, "│ ⛔ 错误 😀", "│ ⛔ next", kBottom})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(framedDiagnosticEntry(c.entry), c.expected) << c.name;
}

TEST(DiagnosticPrinter, StackTextAndNamesOfRotatedFiles)
{
    // Blank lines are skipped before the limit counts and indentation is trimmed, so with a limit
    // of 2 the result is a and b, and c is cut off.
    EXPECT_EQ(framesOfStackText(QStringLiteral("\n  a\n\nb\nc\n"), 2), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Month and day are not padded, so the names do not sort by date: 2025-12-31.txt comes before
    // 2025-6-3.txt as text.
    EXPECT_EQ(logFileName(QDate(2025, 6, 3)), QStringLiteral("2025-6-3.txt"));
    EXPECT_EQ(logFileName(QDate(2025, 12, 31)), QStringLiteral("2025-12-31.txt"));
    // What the frames say depends on the build, so only their number is checked.
    EXPECT_EQ(callerFrames(2, 0).size(), 2);
}

// A file logger over a temporary directory with a clock the test sets.
class DiagnosticLoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        directory = m_dir.path();
    }
    // The defaults keep the periodic rotation out of a short test: one minute between checks, with
    // a limit of 100 bytes. The clock captures the fixture, so a logger made with these options
    // must not outlive it; the lock lets the logger read the time on another thread while setNow
    // changes it.
    DiagnosticLoggerOptions options(std::chrono::milliseconds interval = std::chrono::minutes(1), qint64 limit = 100)
    {
        DiagnosticLoggerOptions o;
        o.now = [this] {
            std::lock_guard lock(m_clockMutex);
            return m_now;
        };
        o.rotationInterval = interval;
        o.rotationLimit = limit;
        return o;
    }
    void setNow(const QDateTime& now)
    {
        std::lock_guard lock(m_clockMutex);
        m_now = now;
    }
    QString path(const char* name) const { return QDir(directory).filePath(QString::fromLatin1(name)); }
    // Appends, so on latest.txt the bytes add to whatever the logger has already written there.
    void writeBytes(const char* name, qint64 size)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(QByteArray(size, 'x'));
    }

    QString directory;

private:
    QTemporaryDir m_dir;
    std::mutex m_clockMutex;
    QDateTime m_now{QDate(2025, 6, 3), QTime(10, 0)};
};

TEST_F(DiagnosticLoggerTest, RotatesAtOpenAndOnItsPeriodWithoutOverwritingTheSameDay)
{
    // One byte above the limit of 100, so opening the logger is enough to move the file aside
    // under the clock's date and start an empty latest.txt.
    writeBytes("latest.txt", 101);
    auto logger = DiagnosticLogger::toFiles(directory, options(std::chrono::milliseconds(20)));
    EXPECT_EQ(readAll(path("2025-6-3.txt")).size(), 101);
    EXPECT_EQ(QFileInfo(path("latest.txt")).size(), 0);

    // Exactly at the limit nothing moves; above it the next test moves it aside.
    writeBytes("latest.txt", 100);
    // Four periods of 20 ms give the rotation a chance to act wrongly on a file of exactly 100
    // bytes.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_FALSE(QFile::exists(path("2025-6-3-1.txt")));
    // This entry pushes latest.txt over 100 bytes. The name 2025-6-3.txt is taken by then, so the
    // file goes to 2025-6-3-1.txt.
    logger->error(QStringLiteral("tag"), QStringLiteral("error"), {});
    EXPECT_TRUE(testenv::waitUntil([&] { return QFile::exists(path("2025-6-3-1.txt")); }));
    // Still the 101 bytes from the opening, so the second rotation of the day left the first file
    // alone.
    EXPECT_EQ(readAll(path("2025-6-3.txt")).size(), 101);

    // On a new date the plain name is free again, so no number is added.
    setNow(QDateTime(QDate(2025, 6, 4), QTime(0, 1)));
    writeBytes("latest.txt", 101);
    EXPECT_TRUE(testenv::waitUntil([&] { return QFile::exists(path("2025-6-4.txt")); }));
    logger->close();
}

TEST_F(DiagnosticLoggerTest, EntriesFromTwoThreadsAreWholeAndInOrderAndDroppedOnceClosed)
{
    // The huge limit rules out rotation, so all 100 entries must be found in the one latest.txt.
    auto logger = DiagnosticLogger::toFiles(directory, options(std::chrono::minutes(1), 1 << 30));
    std::thread other([&] {
        for (int i = 0; i < 50; ++i)
            logger->error(QStringLiteral("other %1").arg(i), std::nullopt, {});
    });
    for (int i = 0; i < 50; ++i)
        logger->error(QStringLiteral("ui %1").arg(i), std::nullopt, {});
    other.join();
    logger->flush();
    logger->close();
    EXPECT_FALSE(logger->isOpen());
    logger->error(QStringLiteral("after close"), std::nullopt, {});

    const QString text = QString::fromUtf8(readAll(path("latest.txt")));
    // Each entry has one top and one bottom corner, so two threads with 50 entries each give 100
    // of both.
    EXPECT_EQ(text.count(QStringLiteral("┌")), 100);
    EXPECT_EQ(text.count(QStringLiteral("└")), 100);
    EXPECT_FALSE(text.contains(QStringLiteral("after close")));
    qsizetype last = -1;
    for (int i = 0; i < 50; ++i) {
        // The \x1b that ends the line keeps "other 1" from matching "other 10".
        const qsizetype at = text.indexOf(QStringLiteral("⛔ other %1\x1b").arg(i));
        // A missing entry fails here too: indexOf returns -1, and last starts at -1. Only the
        // order within one thread is checked, since the two threads may interleave freely.
        ASSERT_GT(at, last) << i;
        last = at;
    }
}

// reportError and both hooks, through the global logger over "app_logs" of a
// temporary support directory.
class DiagnosticHooksTest : public ::testing::Test {
protected:
    // The data directory has to be redirected before the logger asks for its path, because Qt
    // derives that path from XDG_DATA_HOME on Linux. The hooks are requested before each test, so
    // a repeated call must do no harm.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
        installDiagnosticHooks();
    }
    // Runs before m_home deletes its directory, and leaves no open logger behind for the next
    // test.
    void TearDown() override { switchDiagnosticLoggerOff(); }
    // Flushes first, since entries may still be waiting to be written. Needs the global logger
    // switched on.
    QString latest()
    {
        diagnosticLogger()->flush();
        return QString::fromUtf8(readAll(QDir(appLogsDirectory()).filePath(QStringLiteral("latest.txt"))));
    }

private:
    QTemporaryDir m_home;
};

TEST_F(DiagnosticHooksTest, ReportErrorWritesOnlyWhileTheFileLoggerIsOpen)
{
    switchDiagnosticLoggerOff();
    reportError(QStringLiteral("while off"), QStringLiteral("e0"));
    EXPECT_FALSE(QFile::exists(QDir(appLogsDirectory()).filePath(QStringLiteral("latest.txt"))));

    ASSERT_EQ(testenv::failureOf(createDiagnosticLogger()), QString());
    // Reported from another thread, and joined before the file is read so that the entry has been
    // handed over by then.
    std::thread([] { reportError(QStringLiteral("init database"), QStringLiteral("disk full")); }).join();
    const QString written = latest();
    EXPECT_TRUE(written.contains(QStringLiteral("│ disk full\x1b")));
    EXPECT_TRUE(written.contains(QStringLiteral("│ ⛔ init database\x1b")));
    // No stack was passed in, so these frames were collected by reportError itself.
    EXPECT_TRUE(written.contains(QStringLiteral("│ #0   ")));

    closeDiagnosticLogger();
    // An error reported between closing and recreating is lost, not kept for the new logger.
    reportError(QStringLiteral("while closed"), QStringLiteral("e1"));
    ASSERT_EQ(testenv::failureOf(recreateDiagnosticLogger()), QString());
    reportError(QStringLiteral("after reopening"), QStringLiteral("e2"));
    const QString after = latest();
    EXPECT_FALSE(after.contains(QStringLiteral("while closed")));
    EXPECT_TRUE(after.contains(QStringLiteral("after reopening")));
}

TEST_F(DiagnosticHooksTest, FrameworkAndUncaughtErrorsAndQtCriticalMessages)
{
    testenv::LogRecorder recorder;
    ASSERT_EQ(testenv::failureOf(createDiagnosticLogger()), QString());
    reportFrameworkError({QStringLiteral("E"), QStringLiteral("L"), QStringLiteral("S"), QStringLiteral("frame a\nframe b")});
    logUncaughtError({QStringLiteral("worker failed"), std::nullopt});
    logUncaughtError({QStringLiteral("with stack"), QStringLiteral("w0\nw1")});
    // Qt's message handler turns a critical message into a framework error whose line is the
    // logging category, here Qt's own "default". Warnings are left out of the file.
    qCritical("a critical message");
    qWarning("a warning only");

    const QString written = latest();
    EXPECT_TRUE(written.contains(QStringLiteral("⛔ FrameworkError: E. line: L. summary: S.\x1b")));
    EXPECT_TRUE(written.contains(QStringLiteral("│ #0   frame a\x1b")));
    EXPECT_TRUE(written.contains(QStringLiteral("⛔ FrameworkError: a critical message. line: default. summary: Qt critical message.")));
    EXPECT_FALSE(written.contains(QStringLiteral("a warning only")));
    const QByteArray bytes = written.toUtf8();
    // Cuts out the first uncaught error's entry from its error line to its title line. The stack
    // would be printed between the two, so a #0 in this slice would mean an invented stack.
    const QByteArray worker =
        bytes.mid(bytes.indexOf("│ worker failed"), bytes.indexOf("⛔ workerErrorListener") - bytes.indexOf("│ worker failed"));
    EXPECT_FALSE(worker.contains("#0")) << "a report without a stack has no stack section";
    EXPECT_TRUE(written.contains(QStringLiteral("│ #1   w1\x1b")));
    // The uncaught errors are written to the file but do not reach the recorder at error level.
    ASSERT_EQ(recorder.entries(LogLevel::error).size(), 2u);  // the framework error and the critical message
    EXPECT_EQ(recorder.entries(LogLevel::error)[0].message, QStringLiteral("FrameworkError: E. line: L. summary: S."));
}

}  // namespace
}  // namespace kaliro::logs
