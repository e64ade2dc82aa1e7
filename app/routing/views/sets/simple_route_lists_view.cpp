#include "app/routing/views/sets/simple_route_lists_view.h"

#include "app/base/localization.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kaliro::routing {

SimpleRouteListsView::SimpleRouteListsView(SetListServices services, const QString& domainSet, const QString& appSet, const QString& ipSet,
                                           QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("simpleRouteListsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* chips = new QHBoxLayout();
    chips->setSpacing(6);
    const std::pair<RouteCategory, QString> categories[] = {
        {RouteCategory::domain, tr2(QStringLiteral("Domain"), QStringLiteral("域名"))},
        {RouteCategory::app, tr2(QStringLiteral("App"), QStringLiteral("应用"))},
        {RouteCategory::ip, QStringLiteral("IP")},
    };
    for (const auto& [category, text] : categories) {
        auto* chip = new QPushButton(text, this);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        connect(chip, &QPushButton::clicked, this, [this, category = category] { showCategory(category); });
        m_chips << chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(new CustomDomainList(services, domainSet, false, false, m_stack));
    m_stack->addWidget(new CustomAppList(services, appSet, false, false, m_stack));
    m_stack->addWidget(new CustomCidrList(services, ipSet, false, false, m_stack));
    column->addWidget(m_stack, 1);
    showCategory(RouteCategory::domain);
}

void SimpleRouteListsView::showCategory(RouteCategory category)
{
    m_category = category;
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(i == qsizetype(category));
    m_stack->setCurrentIndex(int(category));
}

CustomEntryList& SimpleRouteListsView::list(RouteCategory category) const
{
    return *static_cast<CustomEntryList*>(m_stack->widget(int(category)));
}

}  // namespace kaliro::routing
