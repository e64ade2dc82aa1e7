/*
 * Puts the list and one item's page side by side. The right half is built once, in the
 * constructor, for the item passed in. A later tap only moves the highlight and sends the router
 * to the new location; it does not swap m_content.
 */
#include "app/frame/settings/views/settings_split_page.h"

#include "app/frame/router/app_router.h"
#include "app/frame/settings/views/settings_list.h"
#include "app/frame/settings/views/settings_navigator.h"
#include "app/frame/settings/views/settings_pages.h"
#include "app/frame/settings/views/settings_services.h"

#include <QFrame>
#include <QHBoxLayout>

namespace kaliro::frame {
namespace {

bool hasOwnNavigator(SettingItem item) { return item == SettingItem::general || item == SettingItem::advanced; }

}  // namespace

SettingsSplitPage::SettingsSplitPage(const SettingsServices& services, SettingItem item, QWidget* parent)
    : QWidget(parent), m_selected(item), m_list(new SettingsList(services, this))
{
    setObjectName(QStringLiteral("settingsSplitPage"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_list->setSelected(item);
    row->addWidget(m_list, 1);
    auto* divider = new QFrame(this);
    divider->setProperty("verticalDivider", true);
    row->addWidget(divider);
    AppRouter& router = services.router;
    if (hasOwnNavigator(item)) {
        // The navigator has to exist before the page, because the page's place carries the pointer
        // to it.
        auto* navigator = new SettingsNavigator([&router] { router.go(QStringLiteral("/setting")); }, this);
        navigator->pushPage(makeSettingsPage(services, item, SettingsPlace{false, {}, navigator}, navigator));
        m_content = navigator;
    } else {
        // These items get the root navigator, so a page they open covers more than the right half.
        m_content = makeSettingsPage(services, item, SettingsPlace{false, {}, services.rootNavigator()}, this);
    }
    // Both halves share the width equally, whatever their contents ask for.
    for (QWidget* half : {static_cast<QWidget*>(m_list), m_content})
        half->setSizePolicy(QSizePolicy::Ignored, half->sizePolicy().verticalPolicy());
    row->addWidget(m_content, 1);
    connect(m_list, &SettingsList::itemTapped, this, [this, &router](SettingItem tapped) {
        m_selected = tapped;
        m_list->setSelected(tapped);
        // Comes last, so nothing of this page is touched after the change of location.
        router.go(settingItemLocation(tapped));
    });
}

}  // namespace kaliro::frame
