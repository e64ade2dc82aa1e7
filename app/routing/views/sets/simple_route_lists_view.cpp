/*
 * Shows the entries of one given domain, app and IP set behind category chips; all three lists are
 * made at once and stay in a stack, so a switch only changes the visible page.
 */
#include "app/routing/views/sets/simple_route_lists_view.h"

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
    m_chips = new CategoryChips([this](RouteCategory category) { showCategory(category); }, this);
    column->addWidget(m_chips);
    m_stack = new QStackedWidget(this);
    // Pages are looked up by int(category), so they must be added in the order of the
    // RouteCategory values.
    m_stack->addWidget(new CustomDomainList(services, domainSet, false, false, m_stack));
    m_stack->addWidget(new CustomAppList(services, appSet, false, false, m_stack));
    m_stack->addWidget(new CustomCidrList(services, ipSet, false, false, m_stack));
    column->addWidget(m_stack, 1);
    showCategory(RouteCategory::domain);
}

void SimpleRouteListsView::showCategory(RouteCategory category)
{
    m_category = category;
    m_chips->setCurrent(category);
    m_stack->setCurrentIndex(int(category));
}

CustomEntryList& SimpleRouteListsView::list(RouteCategory category) const
{
    // The cast relies on the constructor adding nothing but entry lists to the stack.
    return *static_cast<CustomEntryList*>(m_stack->widget(int(category)));
}

}  // namespace kaliro::routing
