#pragma once

#include "app/routing/views/sets/custom_entry_lists.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace kaliro::routing {

enum class SimpleRoutePageSegment { proxy, direct };

// The Simple form's content for one segment: in a compact window one tabbed view of
// the segment's three lists, otherwise the domain, app and IP lists side by side
// (weights 2, 2, 1, 10 apart), each with its title and add button.
class SimpleRouteForm : public QWidget {
    Q_OBJECT
public:
    explicit SimpleRouteForm(std::optional<SetListServices> services, QWidget* parent = nullptr);

    void showLists(SimpleRoutePageSegment segment, bool compact);
    bool isCompact() const { return m_compact == 1; }

private:
    std::optional<SetListServices> m_services;
    QVBoxLayout* m_column;
    std::optional<SimpleRoutePageSegment> m_segment;
    int m_compact = -1;
};

}  // namespace kaliro::routing
