/*
 * Supplies each column's header as a word or an icon. columnTitle takes the word from columnWord
 * and swaps it for the icon from narrowIcon when room is short. columnHasIcon asks the same table,
 * so the two agree on which columns have an icon.
 */
#include "app/nodes/views/column_title.h"

#include "app/base/layout_model.h"
#include "app/base/localization.h"
#include "app/nodes/views/node_icons.h"

namespace kaliro::nodes {

QString columnWord(Col column)
{
    switch (column) {
    case Col::select: return {};
    case Col::countryIcon: return tr2(QStringLiteral("Area"), QStringLiteral("地区"));
    case Col::remark:
    case Col::remarkProtocol: return tr2(QStringLiteral("Remark"), QStringLiteral("备注"));
    case Col::address: return tr2(QStringLiteral("Address"), QStringLiteral("地址"));
    case Col::protocol: return tr2(QStringLiteral("Protocol"), QStringLiteral("协议"));
    case Col::sni: return QStringLiteral("SNI");
    case Col::usable: return tr2(QStringLiteral("Usable"), QStringLiteral("可用"));
    case Col::speed: return tr2(QStringLiteral("Speed"), QStringLiteral("速度"));
    case Col::ping: return tr2(QStringLiteral("Latency"), QStringLiteral("延迟"));
    case Col::active: return tr2(QStringLiteral("Select"), QStringLiteral("使用"));
    }
    return {};
}

namespace {

QString narrowIcon(Col column)
{
    switch (column) {
    case Col::countryIcon: return icons::area;
    case Col::usable: return icons::usableTest;
    case Col::speed: return icons::speedTest;
    case Col::ping: return icons::latency;
    case Col::active: return icons::select;
    // An empty name means the column has no icon; both callers test for it with isEmpty.
    default: return {};
    }
}

}  // namespace

bool columnHasIcon(Col column) { return !narrowIcon(column).isEmpty(); }

ColumnTitle columnTitle(Col column, bool highlighted, std::optional<double> windowWidth, bool wordFits)
{
    const QString word = columnWord(column);
    if (!wordFits || isNarrowWindow(LayoutModel{windowWidth})) {
        // Columns without an icon, such as address or SNI, fall through and keep their word
        // however narrow the window is.
        if (const QString icon = narrowIcon(column); !icon.isEmpty())
            return {QString(), icon, word, highlighted};
    }
    return {word, QString(), QString(), highlighted};
}

}  // namespace kaliro::nodes
