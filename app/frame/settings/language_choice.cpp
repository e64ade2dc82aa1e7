/*
 * Decides which of the two supported languages applies and gives each its display name.
 */
#include "app/frame/settings/language_choice.h"

#include <stdexcept>

namespace kaliro::frame {

std::optional<Language> languageInEffect(std::optional<Language> chosen, const QString& systemLocale)
{
    if (chosen)
        return chosen;
    // The lookup reports an unsupported locale by throwing, which becomes an empty result here:
    // "de_DE" gives none, "en_GB" gives English.
    try {
        return lookupAppLocalizations(systemLocale).language;
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

QString languageDisplayName(Language language)
{
    return language == Language::chinese ? QStringLiteral("简体中文(中国)") : QStringLiteral("English(United States)");
}

}  // namespace kaliro::frame
