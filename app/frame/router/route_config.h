#pragma once

#include "app/frame/router/route_table.h"

#include <QObject>

namespace kaliro::frame {

// The active route table. The root layout sets it at every layout pass; the router
// follows it.
class RouteConfig final : public QObject {
    Q_OBJECT
public:
    explicit RouteConfig(QObject* parent = nullptr);

    const RouteTable& table() const { return *m_table; }
    // The table must outlive this holder. Setting the active table again changes nothing.
    void set(const RouteTable& table);

signals:
    void tableChanged();

private:
    const RouteTable* m_table;
};

// The application's holder, starting with the empty table.
RouteConfig& routeConfig();

}  // namespace kaliro::frame
