#include "app/frame/startup/app_main.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/store/init_database.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace kaliro::frame {

MainHooks MainHooks::forProgram(std::function<void()> runRootApp)
{
    MainHooks hooks;
    hooks.runRootApp = std::move(runRootApp);
    hooks.showFatalError = [](const QString& reason) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Kaliro"), QString(), QMessageBox::Ok);
        // The reason comes from outside (file system, store, host): never rich text.
        box.setTextFormat(Qt::PlainText);
        box.setText(startupFailureText(reason));
        box.exec();
    };
    // The host's event loop returns this code, and the host ends with it.
    hooks.exitProgram = [](int code) { QCoreApplication::exit(code); };
    return hooks;
}

QString startupFailureText(const QString& reason)
{
    return tr2(QStringLiteral("Kaliro could not start: "), QStringLiteral("Kaliro 无法启动: ")) + reason;
}

namespace {

void endStartUp(MainHooks& hooks, const std::exception_ptr& failure)
{
    const QString reason = errorText(failure);
    appLogger().error(QStringLiteral("Start-up failed"), reason);
    hooks.showFatalError(reason);
    hooks.exitProgram(1);
}

}  // namespace

QFuture<void> main(AppServices& services, StartupEnvironment environment, MainHooks hooks)
{
    auto shared = std::make_shared<MainHooks>(std::move(hooks));
    QObject* context = QCoreApplication::instance();
    Completer<void> done;
    whenFinished(initApp(services, std::move(environment)), context, [shared, done, context](Outcome<void> started) {
        std::exception_ptr failure = started.error;
        if (!failure) {
            try {
                shared->runRootApp();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (failure) {
            endStartUp(*shared, failure);
            done.succeed();
            return;
        }
        // The store checks its file's pages after the start-up's first read: a file it
        // refuses then (damaged) ends the program as a failed start-up does.
        whenFinished(store::appDatabase().run([](store::Connection&) {}), context, [shared, done](Outcome<void> checked) {
            if (checked.error)
                endStartUp(*shared, checked.error);
            done.succeed();
        });
    });
    return done.future();
}

void applyTestLogLevel()
{
    const QString wanted = qEnvironmentVariable("KALIRO_TEST_LOG_LEVEL");
    if (wanted.isEmpty())
        return;
    for (int level = static_cast<int>(LogLevel::all); level <= static_cast<int>(LogLevel::off); ++level) {
        if (logLevelName(static_cast<LogLevel>(level)) == wanted)
            appLogger().setFilter(static_cast<LogLevel>(level));
    }
}

}  // namespace kaliro::frame
