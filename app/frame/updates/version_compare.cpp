/*
 * Tells whether one dotted version is newer than another without converting the parts to integers.
 * isNewerVersion lets both versions through isComparableVersion first, so compareNumbers receives
 * only non-empty runs of the digits 0 to 9. The first part that differs decides.
 */
#include "app/frame/updates/version_compare.h"

#include <QRegularExpression>
#include <QStringList>

namespace kaliro::frame {
namespace {

// Compares two runs of decimal digits as numbers of any length, so a long part can
// never overflow: -1, 0 or 1.
int compareNumbers(QStringView a, QStringView b)
{
    // Drops leading zeros but keeps the last digit, so "01" becomes "1" and "000" becomes "0"; the
    // length comparison below relies on this.
    const auto significant = [](QStringView digits) {
        while (digits.size() > 1 && digits.front() == u'0')
            digits = digits.mid(1);
        return digits;
    };
    a = significant(a);
    b = significant(b);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // With equal lengths, text order is number order.
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

QString releaseVersion(const QString& tagName)
{
    return QString(tagName).remove(QLatin1Char('v'));
}

bool isComparableVersion(const QString& version)
{
    // anchoredPattern makes the whole string match, so a trailing newline is refused as well.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]+)*")));
    return pattern.match(version).hasMatch();
}

std::optional<bool> isNewerVersion(const QString& candidate, const QString& current)
{
    if (!isComparableVersion(candidate) || !isComparableVersion(current))
        return std::nullopt;
    const QStringList newer = candidate.split(QLatin1Char('.'));
    const QStringList older = current.split(QLatin1Char('.'));
    const QString zero = QStringLiteral("0");
    for (qsizetype i = 0; i < std::max(newer.size(), older.size()); ++i) {
        const int order = compareNumbers(i < newer.size() ? newer[i] : zero, i < older.size() ? older[i] : zero);
        if (order != 0)
            return order > 0;
    }
    return false;
}

}  // namespace kaliro::frame
