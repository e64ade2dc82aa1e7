#pragma once

#include "app/base/localization.h"

#include <QString>

#include <optional>

namespace kaliro::frame {

// The language now in effect as the language page names it: the user's choice, else
// the system locale's language (deprecated codes mapped to their current ones); none
// when the system speaks neither Chinese nor English.
std::optional<Language> languageInEffect(std::optional<Language> chosen, const QString& systemLocale);

// "简体中文(中国)" and "English(United States)", the same in both languages.
QString languageDisplayName(Language language);

}  // namespace kaliro::frame
