#include "app/base/localization.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

namespace kaliro {

QString AppLocalizations::compactCount(std::int64_t count) const
{
    // Compact-short notation abbreviates by magnitude: 1234 is "1.2K" in English and
    // "1234" in Chinese, 12345 is "12K" and "1.2万".
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(isChinese() ? "zh" : "en");
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(locale)
                                        .notation(icu::number::Notation::compactShort())
                                        .formatInt(count, status)
                                        .toString(status);
    if (U_FAILURE(status))
        return QString::number(count);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace kaliro
