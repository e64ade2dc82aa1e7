#pragma once

#include <QString>

#include <optional>

namespace kaliro {

enum class Language { english, chinese };

// The active localizations of the root view. None before the first frame; the
// frame sets it when it builds its views and again when the user changes language.
struct AppLocalizations {
    Language language = Language::english;
    bool isChinese() const { return language == Language::chinese; }
};

std::optional<AppLocalizations> currentLocalizations();
void setCurrentLocalizations(std::optional<AppLocalizations> localizations);

// Picks the English or the Chinese text of a pair by the active language
// (English when none is active yet).
QString tr2(const QString& english, const QString& chinese);

}  // namespace kaliro
