// "stall_ms" is the longest time the UI thread's event loop went without running a
// 1 ms timer while the work went on: the figure the 16 ms goal is about.
#include "app/base/app_directories.h"
#include "app/base/report_error.h"
#include "app/logs/diagnostics/diagnostic_hooks.h"
#include "app/logs/diagnostics/diagnostic_logger.h"
#include "app/logs/upload/log_archive.h"
#include "app/logs/upload/log_upload_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace kaliro::logs {
namespace {

// Runs the event loop until `done` holds, with a 1 ms timer whose longest gap it returns (ms).
double longestStall(const std::function<bool()>& done, const std::function<void()>& eachTick = {})
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 worst = 0;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
        if (eachTick)
            eachTick();
        if (done())
            loop.quit();
    });
    tick.start(1);
    loop.exec();
    return static_cast<double>(worst) / 1e6;
}

// Log-like text: lines of words from a small vocabulary with a marker now and then.
QByteArray logText(qint64 size, const QByteArray& marker, quint32 seed)
{
    static const char* const words[] = {"connect", "tcp", "127.0.0.1:443", "timeout", "dns", "query", "handler", "proxy", "closed", "ok"};
    QRandomGenerator random(seed);
    QByteArray text;
    text.reserve(size + 200);
    while (text.size() < size) {
        text += QByteArray::number(random.bounded(100000)) + ' ';
        for (int i = 0; i < 8; ++i)
            text += QByteArray(words[random.bounded(10)]) + ' ';
        if (random.bounded(20) == 0)
            text += marker;
        text += '\n';
    }
    text.truncate(size);
    return text;
}

void fill(const QString& directory, const QByteArray& marker, quint32 seed)
{
    QDir().mkpath(directory);
    for (int i = 0; i < 3; ++i) {
        QFile file(QDir(directory).filePath(QStringLiteral("%1.txt").arg(i)));
        file.open(QIODevice::WriteOnly);
        file.write(logText(1'500'000, marker, seed + quint32(i)));
    }
}

// 1,000 reportError calls a second for 10 s from the UI thread, the rotation tested every
// second (entries of about 2 KB fill 1 MB in half a second).
void BM_ReportErrorThousandPerSecond(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    installDiagnosticHooks();
    DiagnosticLoggerOptions options;
    options.rotationInterval = std::chrono::seconds(1);
    setDiagnosticLoggerOptions(options);
    createDiagnosticLogger();
    double worst = 0;
    int entries = 0;
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        worst = std::max(worst, longestStall([&] { return elapsed.elapsed() >= 10'000; },
                                             [&] {
                                                 const qint64 due = elapsed.elapsed();
                                                 while (entries < due) {
                                                     reportError(QStringLiteral("init database"),
                                                                 QStringLiteral("disk I/O error %1").arg(entries));
                                                     ++entries;
                                                 }
                                             }));
        diagnosticLogger()->flush();
    }
    const int files = int(QDir(appLogsDirectory()).entryList(QDir::Files).size());
    switchDiagnosticLoggerOff();
    state.counters["stall_ms"] = worst;
    state.counters["entries"] = entries;
    state.counters["files"] = files;
}
BENCHMARK(BM_ReportErrorThousandPerSecond)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Collecting 4.5 MB of application logs and 4.5 MB of core logs: packing, base64url and
// the signed body, as one upload run does them (the send itself is left out).
void BM_CollectAndSignNineMegabytes(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QString appLogs = QDir(platformSupportDirectory()).filePath(QStringLiteral("app_logs"));
    const QString tunnelLogs = QDir(platformSupportDirectory()).filePath(QStringLiteral("tunnel_logs"));
    double worst = 0;
    qint64 bodyBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill(appLogs, QStringLiteral("│ ⛔ tag").toUtf8(), 1);
        fill(tunnelLogs, "ERR x", 11);
        LogUploadEnvironment env;
        env.upload = [&](const LogUploadRequest& request) {
            bodyBytes = request.body.size();
            return QtFuture::makeReadyFuture();
        };
        LogUploadService service(appLogs, tunnelLogs, {QStringLiteral("https://backend.invalid/api/upload-logs"), "k", {}}, env);
        state.ResumeTiming();
        QFuture<void> run = service.uploadNow();
        worst = std::max(worst, longestStall([&] { return run.isFinished(); }));
        state.PauseTiming();
        QDir(appLogs).removeRecursively();
        QDir(tunnelLogs).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = worst;
    state.counters["body_MB"] = double(bodyBytes) / 1e6;
}
BENCHMARK(BM_CollectAndSignNineMegabytes)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same files packed by QuaZip and encoded alone, on one thread: the baseline.
void BM_QuaZipAndBase64Alone(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString appLogs = dir.filePath(QStringLiteral("app_logs"));
    const QString tunnelLogs = dir.filePath(QStringLiteral("tunnel_logs"));
    fill(appLogs, QStringLiteral("│ ⛔ tag").toUtf8(), 1);
    fill(tunnelLogs, "ERR x", 11);
    for (auto _ : state) {
        for (const QString& directory : {appLogs, tunnelLogs}) {
            QStringList paths;
            for (const QString& name : QDir(directory).entryList(QDir::Files))
                paths << QDir(directory).filePath(name);
            const QString zip = dir.filePath(QStringLiteral("out.zip"));
            writeZipArchive(paths, zip);
            QFile archive(zip);
            archive.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(base64Url(archive.readAll()));
            archive.close();
            QFile::remove(zip);
        }
    }
}
BENCHMARK(BM_QuaZipAndBase64Alone)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace kaliro::logs
