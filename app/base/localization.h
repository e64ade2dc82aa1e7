#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kaliro {

enum class Language { english, chinese };

// The language object of the application: English ("en") or Chinese ("zh"). None
// before the first frame; the frame sets it when it builds its views and again when
// the user changes language.
struct AppLocalizations {
    Language language = Language::english;
    bool isChinese() const { return language == Language::chinese; }
    // The canonical locale name, "en" or "zh".
    QString localeName() const { return isChinese() ? QStringLiteral("zh") : QStringLiteral("en"); }
    // A count in the language's compact-short notation, for message texts ("1.2K", "1.2万").
    QString compactCount(std::int64_t count) const;
    bool operator==(const AppLocalizations&) const = default;
};

std::optional<AppLocalizations> currentLocalizations();
void setCurrentLocalizations(std::optional<AppLocalizations> localizations);

// Picks the English or the Chinese text of a pair by the active language
// (English when none is active yet).
QString tr2(const QString& english, const QString& chinese);

// The localizations of a locale name ("zh_TW", "en-US", "iw"): its language code,
// with deprecated ISO 639 codes replaced by their current ones, must be "en" or "zh".
// Throws std::invalid_argument with the loader's text for any other language.
AppLocalizations lookupAppLocalizations(const QString& locale);

// The application's language: the stored choice, or else the system's language
// (Chinese in any region gives Chinese, anything else English).
Language appLanguage(std::optional<Language> stored, const QString& systemLocale);

}  // namespace kaliro
