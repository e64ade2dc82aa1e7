#include "app/base/localization.h"

#include <mutex>

namespace kaliro {
namespace {
std::mutex g_mutex;
std::optional<AppLocalizations> g_current;
}  // namespace

std::optional<AppLocalizations> currentLocalizations()
{
    std::lock_guard lock(g_mutex);
    return g_current;
}

void setCurrentLocalizations(std::optional<AppLocalizations> localizations)
{
    std::lock_guard lock(g_mutex);
    g_current = localizations;
}

QString tr2(const QString& english, const QString& chinese)
{
    const auto current = currentLocalizations();
    return current && current->isChinese() ? chinese : english;
}

}  // namespace kaliro
