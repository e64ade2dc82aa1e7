/*
 * Holds the process-wide interface language and turns locale names into one of the two supported
 * languages. One mutex guards the current value, which is copied in and out, so callers never hold
 * a reference into it. Locale names are cut to their language part and then mapped to the current
 * code before they are compared; an unsupported language makes lookupAppLocalizations throw, while
 * appLanguage falls back to English.
 */
#include "app/base/localization.h"

#include <QHash>
#include <QRegularExpression>

#include <mutex>
#include <stdexcept>

namespace kaliro {
namespace {
std::mutex g_localizationMutex;
std::optional<AppLocalizations> g_current;
}  // namespace

std::optional<AppLocalizations> currentLocalizations()
{
    std::lock_guard lock(g_localizationMutex);
    return g_current;
}

void setCurrentLocalizations(std::optional<AppLocalizations> localizations)
{
    std::lock_guard lock(g_localizationMutex);
    g_current = localizations;
}

QString tr2(const QString& english, const QString& chinese)
{
    // This is a copy, so the lock is already released when the text is chosen.
    const auto current = currentLocalizations();
    return current && current->isChinese() ? chinese : english;
}

}  // namespace kaliro

namespace kaliro {
namespace {

// The language part of "zh_Hant_TW" or "en-US", lower case.
QString languageCode(const QString& locale)
{
    // The first separator of any kind ends the code, so "zh_Hant_TW" gives "zh"; a name without
    // one is taken whole, and "EN" gives "en".
    const qsizetype end = locale.indexOf(QRegularExpression(QStringLiteral("[-_.@]")));
    return (end < 0 ? locale : locale.left(end)).toLower();
}

// ISO 639 codes that were withdrawn in favour of another.
QString canonicalLanguageCode(const QString& code)
{
    static const QHash<QString, QString> replaced{
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    return replaced.value(code, code);
}

}  // namespace

AppLocalizations lookupAppLocalizations(const QString& locale)
{
    const QString code = canonicalLanguageCode(languageCode(locale));
    if (code == QStringLiteral("en"))
        return AppLocalizations{Language::english};
    if (code == QStringLiteral("zh"))
        return AppLocalizations{Language::chinese};
    // The message carries the locale as it was passed in, not the reduced code that was compared.
    throw std::invalid_argument(
        QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". Please report this as a bug.")
            .arg(locale)
            .toStdString());
}

Language appLanguage(std::optional<Language> stored, const QString& systemLocale)
{
    if (stored)
        return *stored;
    return canonicalLanguageCode(languageCode(systemLocale)) == QStringLiteral("zh") ? Language::chinese
                                                                                      : Language::english;
}

}  // namespace kaliro
