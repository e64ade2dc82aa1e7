/*
 * Shows a row of category buttons and reports a click through the given callback. The row does not
 * track the choice itself: the owner calls setCurrent to mark the active one.
 */
#include "app/routing/views/sets/category_chips.h"

#include "app/base/localization.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace kaliro::routing {

CategoryChips::CategoryChips(std::function<void(RouteCategory)> choose, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The order must match the numeric values of RouteCategory, because setCurrent compares a
    // chip's position with the category's number.
    const std::pair<RouteCategory, QString> categories[] = {
        {RouteCategory::domain, tr2(QStringLiteral("Domain"), QStringLiteral("域名"))},
        {RouteCategory::app, tr2(QStringLiteral("App"), QStringLiteral("应用"))},
        {RouteCategory::ip, QStringLiteral("IP")},
    };
    for (const auto& [category, text] : categories) {
        auto* chip = new QPushButton(text, this);
        chip->setProperty("variant", QStringLiteral("chip"));
        // A click toggles only the clicked chip; setCurrent brings the others into line.
        chip->setCheckable(true);
        connect(chip, &QPushButton::clicked, this, [choose, category = category] { choose(category); });
        m_chips << chip;
        row->addWidget(chip);
    }
    row->addStretch(1);
}

void CategoryChips::setCurrent(RouteCategory category)
{
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(i == qsizetype(category));
}

}  // namespace kaliro::routing
