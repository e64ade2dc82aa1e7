/*
 * Judges a domain name in one pass, remembering just the previous character.
 */
#include "app/routing/rules/domain_validation.h"

namespace kaliro::routing {

namespace {

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool isNameCharacter(char16_t c) { return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.'; }

}  // namespace

bool isValidDomain(QStringView text)
{
    const qsizetype length = text.size();
    // The length test comes first, so that text[0] here and text[length - 2] below exist.
    if (length < 3 || text[0] == u'-' || text[0] == u'.')
        return false;
    // Zero equals no dot, so the first character passes the double-dot test.
    char16_t previous = 0;
    for (const QChar character : text) {
        const char16_t c = character.unicode();
        if (!isNameCharacter(c) || (c == u'.' && previous == u'.'))
            return false;
        previous = c;
    }
    return isAsciiLetter(text[length - 1].unicode()) && isAsciiLetter(text[length - 2].unicode());
}

}  // namespace kaliro::routing
