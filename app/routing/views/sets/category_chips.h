#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace kaliro::routing {

enum class RouteCategory { domain, app, ip };

// The chips "Domain", "App", "IP" above a category's content: the one shown checked,
// a tap asks for its category.
class CategoryChips : public QWidget {
public:
    CategoryChips(std::function<void(RouteCategory)> choose, QWidget* parent);
    void setCurrent(RouteCategory category);

private:
    QList<QPushButton*> m_chips;
};

}  // namespace kaliro::routing
