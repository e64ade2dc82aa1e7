/*
 * Keeps the consent value and switches log sharing to match it asynchronously. set() shows the new
 * value, starts the switch and reacts only if the outcome is a failure.
 */
#include "app/frame/settings/log_sharing_consent.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/base/localization.h"

namespace kaliro::frame {

LogSharingConsent::LogSharingConsent(bool initial, SetLogSharing setLogSharing, std::function<void(bool)> setShareLog,
    QObject* parent)
    : QObject(parent), m_value(initial), m_setLogSharing(std::move(setLogSharing)), m_setShareLog(std::move(setShareLog))
{
}

void LogSharingConsent::set(bool enable)
{
    show(enable);
    QFuture<void> switched;
    // A setter that throws before returning a future is turned into a failed future, so both kinds
    // of failure reach the same handler.
    try {
        switched = m_setLogSharing(enable);
    } catch (...) {
        switched = failedFuture(std::current_exception());
    }
    whenFinished(switched, this, [this, enable](const Outcome<void>& outcome) {
        if (outcome.ok())
            return;
        const QString reason = errorText(outcome.error);
        appLogger().error(QStringLiteral("setLogSharing"), reason);
        if (enable)
            m_setShareLog(false);
        show(false);
        emit failed(tr2(QStringLiteral("Could not change log sharing: "), QStringLiteral("无法更改日志分享：")) + reason);
    });
}

void LogSharingConsent::show(bool value)
{
    // After a failed turn-off the value is already false, so the handler's show(false) emits
    // nothing and only failed() is sent.
    if (m_value == value)
        return;
    m_value = value;
    emit valueChanged(value);
}

}  // namespace kaliro::frame
