#pragma once

#include "app/frame/router/page_id.h"

class QWidget;

namespace kaliro::frame {

struct SettingsPlace;
struct SettingsServices;

// The page of a settings item in its place. The pages built elsewhere (account,
// advanced, debug log) come from the services' makers; without one, a placeholder
// naming the page stands in.
QWidget* makeSettingsPage(const SettingsServices& services, SettingItem item, const SettingsPlace& place, QWidget* parent);

// The settings branch's routed pages: the list, the split page and each item's page
// (standalone: on the root navigator, the router's pop its way back). Null for a page
// of another branch, and for Proxy Share, which the advanced settings make.
QWidget* makeSettingsRoutePage(const SettingsServices& services, const Page& page, bool standalone, QWidget* parent);

}  // namespace kaliro::frame
