/*
 * Ends the program in a fixed order: clean-up, a dialog if the proxy could not be removed, tray
 * icon, window, and last the promise that callers wait on. The end of a session takes a path of
 * its own through notifyShutdown, without the dialog. A process-wide pointer lets the free exitApp
 * reach the registered instance.
 */
#include "app/frame/window/app_exit.h"

#include "app/base/futures.h"

#include "app/base/localization.h"
#include "app/base/notifier.h"

#include <QCoreApplication>
#include <QPromise>

namespace kaliro::frame {
namespace {
AppExit* g_appExit = nullptr;
}

AppExit::AppExit(ExitCleanup& cleanup, WindowFrame& window, QObject* parent)
    : QObject(parent), m_cleanup(cleanup), m_window(&window)
{
}

AppExit::~AppExit()
{
    // Another instance may have been registered since; it stays.
    if (g_appExit == this)
        g_appExit = nullptr;
}

QFuture<void> AppExit::exitApp()
{
    if (m_exiting)
        return *m_exiting;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Stored before the clean-up starts, so a call made during it joins this exit and does not
    // begin a second one.
    m_exiting = promise->future();
    // The continuation runs in the application object's context, so it can outlive this object and
    // has to check for it.
    QPointer<AppExit> self(this);
    whenFinished(m_cleanup.beforeExitCleanup(), QCoreApplication::instance(), [self, promise](Outcome<ExitCleanupOutcome> ended) {
        // The clean-up reports its failures in its outcome; a failed future still lets the program end.
        const ExitCleanupOutcome outcome = ended.value.value_or(ExitCleanupOutcome());
        if (self) {
            if (outcome.proxyRemovalError && notifier() && self->m_window) {
                // The user must learn that the desktop still points at a proxy that
                // is about to go; the exit waits until the dialog is closed.
                self->m_window->showAndFocus();
                notifier()->showDialog(
                    tr2(QStringLiteral("System proxy"), QStringLiteral("系统代理")),
                    tr2(QStringLiteral("The system proxy could not be removed: %1\nTurn it off in the system's network "
                                       "settings, or the network may stay unreachable."),
                        QStringLiteral("无法移除系统代理：%1\n请在系统的网络设置中关闭它，否则可能无法上网。"))
                        .arg(*outcome.proxyRemovalError));
            }
            // Checked again because events may run while the dialog is open, and this object can
            // be destroyed in the meantime.
            if (self && self->m_removeTrayIcon)
                self->m_removeTrayIcon();
            if (self && self->m_window)
                self->m_window->close();
        }
        // Outside the check, so waiting callers are released even when this object is gone.
        promise->finish();
    });
    return *m_exiting;
}

QFuture<void> AppExit::notifyShutdown()
{
    if (m_window)
        m_window->setPreventClose(false);
    return QFuture<void>(m_cleanup.cleanUpForSessionEnd());
}

AppExit* appExit()
{
    return g_appExit;
}

void setAppExit(AppExit* exit)
{
    g_appExit = exit;
}

QFuture<void> exitApp()
{
    return g_appExit ? g_appExit->exitApp() : QtFuture::makeReadyFuture();
}

}  // namespace kaliro::frame
