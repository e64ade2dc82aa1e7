/*
 * Builds the consent line as four pieces in reading order, plain text alternating with links, for
 * the view to join.
 */
#include "app/frame/account/consent_text.h"

#include "app/frame/settings/maker_links.h"

namespace kaliro::frame {

std::vector<ConsentPart> consentParts(Language language)
{
    const QUrl terms = makerLinks().page(QStringLiteral("/terms"));
    const QUrl privacy = makerLinks().page(QStringLiteral("/privacy"));
    if (language == Language::chinese)
        return {{QStringLiteral("登录即表示您同意"), std::nullopt}, {QStringLiteral("用户协议"), terms},
            {QStringLiteral("并确认已阅读"), std::nullopt}, {QStringLiteral("隐私政策"), privacy}};
    // Every language but Chinese lands here; the spaces at the joins are part of these texts.
    return {{QStringLiteral("By logging in, you agree to the "), std::nullopt}, {QStringLiteral("Term of Service"), terms},
        {QStringLiteral(" and acknowledge that you have read our "), std::nullopt}, {QStringLiteral("Privacy Policy"), privacy}};
}

}  // namespace kaliro::frame
