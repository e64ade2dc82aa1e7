#include "app/logs/log_sharing.h"

#include "app/base/app_logger.h"
#include "app/base/preference_store.h"

#include <atomic>
#include <stdexcept>

namespace kaliro::logs {
namespace {

std::atomic<bool> g_sharing{false};

PreferenceStore& preferences()
{
    PreferenceStore* prefs = preferenceStore();
    if (!prefs)
        throw std::logic_error("log sharing needs the preferences, which are not initialised");
    return *prefs;
}

void applySharing(bool enable)
{
    g_sharing = enable;
    appLogger().debug(enable ? QStringLiteral("log sharing enabled") : QStringLiteral("log sharing disabled"));
}

template <typename Body>
QFuture<void> asFuture(Body body)
{
    try {
        body();
        return QtFuture::makeReadyFuture();
    } catch (...) {
        return QtFuture::makeExceptionalFuture(std::current_exception());
    }
}

}  // namespace

QFuture<void> initLogSharing()
{
    return asFuture([] { applySharing(preferences().shareLog()); });
}

QFuture<void> setLogSharing(bool enable)
{
    return asFuture([enable] {
        preferences().setShareLog(enable);
        applySharing(enable);
    });
}

bool logSharingEnabled() { return g_sharing; }

}  // namespace kaliro::logs
