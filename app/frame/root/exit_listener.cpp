#include "app/frame/root/exit_listener.h"

#include "app/base/app_logger.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace kaliro::frame {

ExitListener::ExitListener(QObject* parent) : QObject(parent)
{
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &ExitListener::onCommitData);
}

bool ExitListener::exitRequested()
{
    appLogger().debug(QStringLiteral("exit requested"));
    return true;
}

void ExitListener::onCommitData(QSessionManager&)
{
    // The session ends unless the manager is told to cancel, which an allowed exit never does.
    exitRequested();
}

}  // namespace kaliro::frame
