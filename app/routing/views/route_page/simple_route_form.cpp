/*
 * Fills the Simple form with the entry lists of one segment. showLists() throws the old content
 * away and builds the new one from the set names, either as one tabbed view or as three lists in a
 * row.
 */
#include "app/routing/views/route_page/simple_route_form.h"

#include "app/routing/views/sets/simple_route_lists_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kaliro::routing {

SimpleRouteForm::SimpleRouteForm(std::optional<SetListServices> services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
}

void SimpleRouteForm::showLists(SimpleRoutePageSegment segment, bool compact)
{
    // m_segment starts as none and m_compact as -1, so the first call always builds; later calls
    // with the same values keep the lists and their state.
    if (m_segment == segment && m_compact == int(compact))
        return;
    m_segment = segment;
    m_compact = int(compact);
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Without services the form stays empty, though the segment and layout are already noted.
    if (!m_services)
        return;
    const bool proxy = segment == SimpleRoutePageSegment::proxy;
    // The user's own entries: the sets every built-in mode's rules name.
    const QString set = proxy ? QStringLiteral("自定义代理") : QStringLiteral("自定义直连");
    // Apps are kept under a shorter set name than domains and IPs.
    const QString appSet = proxy ? QStringLiteral("代理") : QStringLiteral("直连");
    if (compact) {
        m_column->addWidget(new SimpleRouteListsView(*m_services, set, appSet, set, this), 1);
        return;
    }
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("simpleRouteLists"));
    auto* lists = new QHBoxLayout(row);
    lists->setContentsMargins(0, 0, 0, 0);
    lists->setSpacing(10);
    lists->addWidget(new CustomDomainList(*m_services, set, true, false, row), 2);
    lists->addWidget(new CustomAppList(*m_services, appSet, true, false, row), 2);
    lists->addWidget(new CustomCidrList(*m_services, set, true, false, row), 1);
    m_column->addWidget(row, 1);
}

}  // namespace kaliro::routing
