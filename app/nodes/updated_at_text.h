#pragma once

#include "app/base/localization.h"

#include <QString>

namespace kaliro::nodes {

// "Updated at Monday, 14:05" ("更新于星期一, 14:05"): the last successful refresh
// as a local weekday and 24-hour time in the active language. Empty while it is 0
// (never refreshed), where a weekday of 1970 would mislead.
QString updatedAtText(qint64 lastSuccessUpdateMs, const AppLocalizations& localizations);

// "Update failed at Monday, 14:10" ("更新失败于 星期一, 14:10") when the last refresh
// failed: the core writes `last_update` on every attempt and `last_success_update`
// only on success, so an attempt after the last success is a failure. Empty otherwise.
QString updateFailedAtText(qint64 lastUpdateMs, qint64 lastSuccessUpdateMs, const AppLocalizations& localizations);

}  // namespace kaliro::nodes
