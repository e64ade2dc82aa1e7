#pragma once

#include "app/base/preference_store.h"
#include "app/routing/views/modes/route_modes_view.h"
#include "app/routing/views/route_page/simple_route_form.h"
#include "app/routing/views/sets/sets_page.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QStackedWidget;

namespace kaliro::routing {

enum class AdvancedRoutePageSegment { mode, set, selector, dns };

// What the routing page shows and works with. The selectors page is made by whoever
// composes the application (it lives with the nodes).
struct RoutePageContext {
    PreferenceStore* preferences = nullptr;
    RouteModesContext modes;
    std::function<QWidget*(QWidget* parent)> makeSelectorsPage;
    // The Simple form's lists and the Set section; none: both stay empty.
    std::optional<SetsPageServices> sets = std::nullopt;
};

// The page of "/route": the Simple form (the user's own proxy and direct lists) or
// the Advanced form (modes, sets, selectors, DNS), remembered in "advanceRouteMode".
// The four advanced sections live as long as the page, so each keeps its state
// while another is shown.
class RoutePage : public QWidget {
    Q_OBJECT
public:
    explicit RoutePage(RoutePageContext context, QWidget* parent = nullptr);

    bool isAdvanced() const { return m_advanced; }
    void setAdvanced(bool advanced);
    void showSimpleSegment(SimpleRoutePageSegment segment);
    void showAdvancedSegment(AdvancedRoutePageSegment segment);
    RouteModesView& modesView() const { return *m_modes; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    bool compact() const;

    RoutePageContext m_context;
    bool m_advanced;
    SimpleRoutePageSegment m_simpleSegment = SimpleRoutePageSegment::proxy;
    AdvancedRoutePageSegment m_advancedSegment = AdvancedRoutePageSegment::mode;
    QList<QPushButton*> m_simpleButtons;
    QList<QPushButton*> m_advancedButtons;
    QPushButton* m_switch;
    QStackedWidget* m_forms;
    SimpleRouteForm* m_simple;
    QStackedWidget* m_sections;
    RouteModesView* m_modes;
};

}  // namespace kaliro::routing
