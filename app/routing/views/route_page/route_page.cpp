/*
 * Switches between the Simple and the Advanced form and between the segments of each. The whole
 * choice lies in m_advanced, m_simpleSegment and m_advancedSegment; the setters change one of them
 * and call refresh(), which brings buttons and stacks in line. Button lists, section pages and
 * segment enums share one order, because positions are compared with and set from the enum values.
 */
#include "app/routing/views/route_page/route_page.h"

#include "app/base/localization.h"
#include "app/routing/views/dns/dns_server_list.h"
#include "app/routing/views/route_page/section_placeholder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kaliro::routing {
namespace {

QPushButton* newSegmentButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QStringLiteral("chip"));
    button->setCheckable(true);
    return button;
}

}  // namespace

// The preferences pointer is used right here and must not be null. It is read from m_context,
// already filled because it is declared before m_advanced, as the parameter has been moved from.
RoutePage::RoutePage(RoutePageContext context, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_advanced(m_context.preferences->advanceRouteMode())
{
    setObjectName(QStringLiteral("routePage"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(10, 8, 10, 0);
    page->setSpacing(15);

    auto* top = new QHBoxLayout();
    top->setSpacing(0);
    // Listed in the order of SimpleRoutePageSegment: refresh() takes a button's position as its
    // segment.
    for (const auto& [segment, text] : {std::pair{SimpleRoutePageSegment::proxy, tr2(QStringLiteral("Proxy"), QStringLiteral("代理"))},
                                        std::pair{SimpleRoutePageSegment::direct, tr2(QStringLiteral("Direct"), QStringLiteral("直连"))}}) {
        QPushButton* button = newSegmentButton(text, this);
        // The init capture copies the value, as C++17 does not let a lambda capture a structured
        // binding by name.
        connect(button, &QPushButton::clicked, this, [this, segment = segment] { showSimpleSegment(segment); });
        m_simpleButtons << button;
        top->addWidget(button);
    }
    // Same order as AdvancedRoutePageSegment, and as the pages added to m_sections below.
    const std::pair<AdvancedRoutePageSegment, QString> advanced[] = {
        {AdvancedRoutePageSegment::mode, tr2(QStringLiteral("Mode"), QStringLiteral("模式"))},
        {AdvancedRoutePageSegment::set, tr2(QStringLiteral("Set"), QStringLiteral("集合"))},
        {AdvancedRoutePageSegment::selector, tr2(QStringLiteral("Selector"), QStringLiteral("选择器"))},
        {AdvancedRoutePageSegment::dns, QStringLiteral("DNS")},
    };
    for (const auto& [segment, text] : advanced) {
        QPushButton* button = newSegmentButton(text, this);
        connect(button, &QPushButton::clicked, this, [this, segment = segment] { showAdvancedSegment(segment); });
        m_advancedButtons << button;
        top->addWidget(button);
    }
    top->addStretch(1);
    m_switch = new QPushButton(this);
    m_switch->setObjectName(QStringLiteral("routeFormSwitch"));
    m_switch->setProperty("variant", QStringLiteral("text"));
    connect(m_switch, &QPushButton::clicked, this, [this] { setAdvanced(!m_advanced); });
    top->addWidget(m_switch);
    page->addLayout(top);

    m_forms = new QStackedWidget(this);
    m_simple = new SimpleRouteForm(m_context.sets ? std::optional(m_context.sets->lists) : std::nullopt, m_forms);
    m_forms->addWidget(m_simple);
    m_sections = new QStackedWidget(m_forms);
    m_modes = new RouteModesView(m_context.modes, AddRouteModeDialog::ask, m_sections);
    m_sections->addWidget(m_modes);
    // An empty widget stands in where a section has no services or factory. Without it the later
    // pages would move up, and dns, value 3, would find no page at index 3.
    m_sections->addWidget(m_context.sets ? new SetsPage(*m_context.sets, m_sections) : new QWidget(m_sections));
    m_sections->addWidget(m_context.makeSelectorsPage ? m_context.makeSelectorsPage(m_sections) : new QWidget(m_sections));
    m_sections->addWidget(new DnsServerList(m_context.modes.managers, m_context.modes.formHost, m_sections));
    m_forms->addWidget(m_sections);
    page->addWidget(m_forms, 1);
    // Sets the switch's text, the visible buttons and the first page, none of which is set above.
    refresh();
}

bool RoutePage::compact() const { return isCompactWindow(m_context.modes.layout); }

// The choice is stored at once, so the next page built on the same preferences opens in this form.
void RoutePage::setAdvanced(bool advanced)
{
    m_advanced = advanced;
    m_context.preferences->setAdvanceRouteMode(advanced);
    refresh();
}

// While the Advanced form is open this only remembers the segment; its lists are built when the
// Simple form returns.
void RoutePage::showSimpleSegment(SimpleRoutePageSegment segment)
{
    m_simpleSegment = segment;
    refresh();
}

void RoutePage::showAdvancedSegment(AdvancedRoutePageSegment segment)
{
    m_advancedSegment = segment;
    refresh();
}

// A resize can cross the compact limit. showLists() returns early if neither segment nor layout
// changed, so calling it on every resize costs little. The Advanced form needs nothing here, since
// refresh() asks for the width again on the way back.
void RoutePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_advanced)
        m_simple->showLists(m_simpleSegment, compact());
}

void RoutePage::refresh()
{
    for (qsizetype i = 0; i < m_simpleButtons.size(); ++i) {
        m_simpleButtons[i]->setVisible(!m_advanced);
        // A click toggles a checkable button by itself. Clicking the selected Direct would uncheck
        // it, but its index 1 equals the segment's value, so it is checked again here.
        m_simpleButtons[i]->setChecked(i == qsizetype(m_simpleSegment));
    }
    for (qsizetype i = 0; i < m_advancedButtons.size(); ++i) {
        m_advancedButtons[i]->setVisible(m_advanced);
        m_advancedButtons[i]->setChecked(i == qsizetype(m_advancedSegment));
    }
    // The switch names the form it leads to, not the one shown.
    m_switch->setText(m_advanced ? tr2(QStringLiteral("Simple"), QStringLiteral("简易"))
                                 : tr2(QStringLiteral("Advanced"), QStringLiteral("高级")));
    if (m_advanced) {
        m_sections->setCurrentIndex(int(m_advancedSegment));
        m_forms->setCurrentWidget(m_sections);
    } else {
        // The lists are brought up to date before their page comes to the front.
        m_simple->showLists(m_simpleSegment, compact());
        m_forms->setCurrentWidget(m_simple);
    }
}

}  // namespace kaliro::routing
