/*
 * Fills the page with a SettingsList and turns its itemTapped signal into a change of location. No
 * tile is selected here.
 */
#include "app/frame/settings/views/settings_list_page.h"

#include "app/frame/router/app_router.h"
#include "app/frame/settings/views/settings_list.h"
#include "app/frame/settings/views/settings_services.h"

#include <QVBoxLayout>

namespace kaliro::frame {

SettingsListPage::SettingsListPage(const SettingsServices& services, QWidget* parent)
    : QWidget(parent), m_list(new SettingsList(services, this))
{
    setObjectName(QStringLiteral("settingsListPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    // The lambda captures the router itself, so `services` may go after construction while the
    // router has to stay.
    AppRouter& router = services.router;
    connect(m_list, &SettingsList::itemTapped, this, [&router](SettingItem item) { router.go(settingItemLocation(item)); });
}

}  // namespace kaliro::frame
