#pragma once

#include "app/base/localization.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace kaliro::frame {

// A piece of the consent line under the sign-in choices; a link opens its page of the
// maker's web site.
struct ConsentPart {
    QString text;
    std::optional<QUrl> link;
};

// "By logging in, you agree to the Term of Service and acknowledge that you have read
// our Privacy Policy", in the language's words, the two names being links.
std::vector<ConsentPart> consentParts(Language language);

}  // namespace kaliro::frame
