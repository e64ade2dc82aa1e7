/*
 * Runs the URL scheme registration on a worker thread, and works out the elevation that the
 * program acts on.
 */
#include "app/frame/deep_link/register_url_scheme.h"

#include "app/base/app_logger.h"
#include "app/frame/deep_link/url_scheme_registration.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

namespace kaliro::frame {

QFuture<void> registerUrlScheme()
{
    // Read on the calling thread and copied into the job, which then shares nothing with its
    // caller.
    const std::string executable = QCoreApplication::applicationFilePath().toStdString();
    return QtConcurrent::run([executable] {
        try {
            writeUrlSchemeRegistration(executable);
        } catch (const std::exception& e) {
            appLogger().debug(QStringLiteral("Error registering the URL scheme: ") + QString::fromUtf8(e.what()));
        }
    });
}

bool treatedAsElevated(bool reported)
{
    // The setting can only lower the result: a reported false stays false, and a value other than
    // "1" changes nothing.
    return reported && qEnvironmentVariable("KALIRO_TREAT_AS_NOT_ELEVATED") != QStringLiteral("1");
}

}  // namespace kaliro::frame
