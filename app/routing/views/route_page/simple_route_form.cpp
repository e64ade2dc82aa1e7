#include "app/routing/views/route_page/simple_route_form.h"

#include "app/base/localization.h"
#include "app/routing/views/route_page/section_placeholder.h"

#include <QVBoxLayout>

namespace kaliro::routing {
namespace {

QString comingWithSets() { return tr2(QStringLiteral("Coming with the sets (issue 36)"), QStringLiteral("将随集合功能加入（议题 36）")); }

}  // namespace

SimpleRouteForm::SimpleRouteForm(QWidget* parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
}

void SimpleRouteForm::showLists(SimpleRoutePageSegment segment, bool compact)
{
    if (m_segment == segment && m_compact == int(compact))
        return;
    m_segment = segment;
    m_compact = int(compact);
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool proxy = segment == SimpleRoutePageSegment::proxy;
    // The user's own entries: the sets every built-in mode's rules name.
    const QString set = proxy ? QStringLiteral("自定义代理") : QStringLiteral("自定义直连");
    const QString appSet = proxy ? QStringLiteral("代理") : QStringLiteral("直连");
    if (compact) {
        auto* lists = newSectionPlaceholder(
            proxy ? tr2(QStringLiteral("Proxy: domains, apps and IPs, as tabs"), QStringLiteral("代理：域名、应用和IP（分页）"))
                  : tr2(QStringLiteral("Direct: domains, apps and IPs, as tabs"), QStringLiteral("直连：域名、应用和IP（分页）")),
            comingWithSets(), this);
        lists->setObjectName(QStringLiteral("simpleRouteListsView"));
        m_column->addWidget(lists, 1);
        return;
    }
    auto* domains =
        newSectionPlaceholder(tr2(QStringLiteral("Domains of \"%1\""), QStringLiteral("“%1”的域名")).arg(set), comingWithSets(), this);
    domains->setObjectName(QStringLiteral("customDomainList"));
    auto* apps =
        newSectionPlaceholder(tr2(QStringLiteral("Apps of \"%1\""), QStringLiteral("“%1”的应用")).arg(appSet), comingWithSets(), this);
    apps->setObjectName(QStringLiteral("customAppList"));
    auto* cidrs = newSectionPlaceholder(tr2(QStringLiteral("IPs of \"%1\""), QStringLiteral("“%1”的IP")).arg(set), comingWithSets(), this);
    cidrs->setObjectName(QStringLiteral("customCidrList"));
    m_column->addWidget(domains, 2);
    m_column->addWidget(apps, 2);
    m_column->addWidget(cidrs, 1);
}

}  // namespace kaliro::routing
