#pragma once

#include "app/routing/views/sets/category_chips.h"
#include "app/routing/views/sets/custom_entry_lists.h"

#include <QWidget>

class QStackedWidget;

namespace kaliro::routing {

// One Simple segment's three lists as tabs: chips "Domain", "App", "IP" over a stack
// that keeps all three alive; it starts at Domain.
class SimpleRouteListsView : public QWidget {
    Q_OBJECT
public:
    SimpleRouteListsView(SetListServices services, const QString& domainSet, const QString& appSet, const QString& ipSet,
                         QWidget* parent = nullptr);

    RouteCategory category() const { return m_category; }
    void showCategory(RouteCategory category);
    CustomEntryList& list(RouteCategory category) const;

private:
    RouteCategory m_category = RouteCategory::domain;
    CategoryChips* m_chips;
    QStackedWidget* m_stack;
};

}  // namespace kaliro::routing
