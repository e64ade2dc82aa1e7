/*
 * Checks how the interface language is chosen and how texts and counts come out in English and
 * Chinese. The current localizations are one global setting that tr2 follows from call to call, so
 * the test that changes it clears it again before it ends.
 */
#include "app/base/localization.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kaliro {
namespace {

TEST(Localization, LanguageFromStoredChoiceAndSystemLocale)
{
    struct Case {
        std::optional<Language> stored;
        const char* system;
        Language expected;
    };
    // The last two rows hold a stored choice that contradicts the system locale, so they show that
    // the choice wins. In the others, any zh spelling gives Chinese and the rest, even an empty
    // name, fall back to English.
    const Case cases[] = {
        {std::nullopt, "de_DE", Language::english},     {std::nullopt, "zh_TW", Language::chinese},
        {std::nullopt, "zh-Hant-HK", Language::chinese}, {std::nullopt, "en_US.UTF-8", Language::english},
        {std::nullopt, "C", Language::english},          {std::nullopt, "", Language::english},
        {Language::chinese, "de_DE", Language::chinese}, {Language::english, "zh_CN", Language::english},
    };
    for (const Case& c : cases)
        EXPECT_EQ(appLanguage(c.stored, QString::fromLatin1(c.system)), c.expected) << c.system;
}

TEST(Localization, LookupCanonicalisesAndRefusesOtherLanguages)
{
    EXPECT_EQ(lookupAppLocalizations(QStringLiteral("zh_CN")).localeName(), QStringLiteral("zh"));
    EXPECT_EQ(lookupAppLocalizations(QStringLiteral("en-GB")).localeName(), QStringLiteral("en"));
    for (const char* locale : {"iw", "de_DE"}) {
        // A lookup has no fallback: de_DE throws here, although choosing a language for it gives
        // English. The exception is caught by hand because its text is compared too.
        try {
            lookupAppLocalizations(QString::fromLatin1(locale));
            ADD_FAILURE() << locale;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". Please report "
                                     "this as a bug.")
                          .arg(QString::fromLatin1(locale)));
        }
    }
}

TEST(Localization, PairFollowsCurrentLanguage)
{
    // With nothing set, tr2 gives the first text of the pair, the English one.
    setCurrentLocalizations(std::nullopt);
    EXPECT_EQ(tr2(QStringLiteral("Quit"), QStringLiteral("退出")), QStringLiteral("Quit"));
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    EXPECT_EQ(tr2(QStringLiteral("Quit"), QStringLiteral("退出")), QStringLiteral("退出"));
    setCurrentLocalizations(std::nullopt);
}

TEST(Localization, CompactCountsAbbreviateByMagnitude)
{
    const AppLocalizations english{Language::english};
    const AppLocalizations chinese{Language::chinese};
    // English steps by thousands and Chinese by ten thousands, so 1234 is 1.2K but stays 1234 in
    // Chinese, and 1500000 is 150 times 10000.
    const struct {
        std::int64_t count;
        const char* english;
        const char* chinese;
    } cases[] = {
        {0, "0", "0"},
        {1, "1", "1"},
        {999, "999", "999"},
        {1234, "1.2K", "1234"},
        {12345, "12K", "1.2万"},
        {1500000, "1.5M", "150万"},
        {-3, "-3", "-3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(english.compactCount(c.count), QString::fromUtf8(c.english)) << c.count;
        EXPECT_EQ(chinese.compactCount(c.count), QString::fromUtf8(c.chinese)) << c.count;
    }
}

}  // namespace
}  // namespace kaliro
