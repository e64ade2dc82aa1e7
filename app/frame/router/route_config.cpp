#include "app/frame/router/route_config.h"

#include "app/frame/router/app_routes.h"

namespace kaliro::frame {

RouteConfig::RouteConfig(QObject* parent) : QObject(parent), m_table(&emptyRoutes()) {}

void RouteConfig::set(const RouteTable& table)
{
    if (m_table == &table)
        return;
    m_table = &table;
    emit tableChanged();
}

RouteConfig& routeConfig()
{
    // Never released: the router and the views may use it until the process ends.
    static auto* config = new RouteConfig;
    return *config;
}

}  // namespace kaliro::frame
