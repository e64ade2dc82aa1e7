#include "app/frame/account/sign_in_patterns.h"

#include <QRegularExpression>

namespace kaliro::frame {
namespace {

// "$" alone also matches before a final line break; the whole text must match.
QRegularExpression wholeText(const char* pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
}

}  // namespace

bool isValidEmail(const QString& text)
{
    static const QRegularExpression pattern = wholeText(kEmailPattern);
    return pattern.match(text).hasMatch();
}

bool isValidCode(const QString& text)
{
    static const QRegularExpression pattern = wholeText(kCodePattern);
    return pattern.match(text).hasMatch();
}

}  // namespace kaliro::frame
