/*
 * Turns a route or a settings item into a newly made page widget. makeSettingsRoutePage() builds
 * the list and split pages directly and maps other page ids to an item; makeSettingsPage() then
 * picks the widget for that item, and can also be called directly by a view that supplies its own
 * place. Items whose pages are supplied by the services go through madeElsewhere(), which ends in
 * a placeholder when it gets no page.
 */
#include "app/frame/settings/views/settings_pages.h"

#include "app/frame/router/app_router.h"
#include "app/frame/settings/views/contact_us_page.h"
#include "app/frame/settings/views/general_settings_page.h"
#include "app/frame/settings/views/open_source_notice_page.h"
#include "app/frame/settings/views/privacy_policy_page.h"
#include "app/frame/settings/views/settings_list_page.h"
#include "app/frame/settings/views/settings_services.h"
#include "app/frame/settings/views/settings_split_page.h"
#include "app/frame/views/placeholder_page.h"

namespace kaliro::frame {
namespace {

QWidget* madeElsewhere(const SettingsPageMaker& maker, PageId id, const SettingsPlace& place, QWidget* parent)
{
    // Two cases fall through to the placeholder: no maker was set, or the maker ran and returned
    // null.
    if (maker)
        if (QWidget* page = maker(place, parent))
            return page;
    // The way back is passed on only for a standalone place; otherwise the placeholder gets an
    // empty function, even if `back` was filled in.
    return new PlaceholderPage(Page{id, std::nullopt}, place.standalone ? place.back : std::function<void()>(), parent);
}

std::optional<SettingItem> itemOfPage(PageId id)
{
    switch (id) {
    case PageId::accountPage: return SettingItem::account;
    case PageId::advancedSettingsPage: return SettingItem::advanced;
    case PageId::generalSettingsPage: return SettingItem::general;
    case PageId::privacyPolicyPage: return SettingItem::privacyPolicy;
    case PageId::contactUsPage: return SettingItem::contactUs;
    case PageId::openSourceNoticePage: return SettingItem::openSourceSoftwareNotice;
    case PageId::debugLogPage: return SettingItem::debugLog;
    default: return std::nullopt;
    }
}

}  // namespace

QWidget* makeSettingsPage(const SettingsServices& services, SettingItem item, const SettingsPlace& place, QWidget* parent)
{
    switch (item) {
    case SettingItem::account: return madeElsewhere(services.accountPage, PageId::accountPage, place, parent);
    case SettingItem::advanced: return madeElsewhere(services.advancedPage, PageId::advancedSettingsPage, place, parent);
    case SettingItem::general: return new GeneralSettingsPage(services, place, parent);
    case SettingItem::privacyPolicy: return new PrivacyPolicyPage(services, place, parent);
    case SettingItem::contactUs: return new ContactUsPage(services, place, parent);
    case SettingItem::openSourceSoftwareNotice: return new OpenSourceNoticePage(services, place, parent);
    // Leaving the switch without a default lets the compiler warn when a new item has no case,
    // while the return below still covers each path.
    case SettingItem::debugLog: break;
    }
    return madeElsewhere(services.debugLogPage, PageId::debugLogPage, place, parent);
}

QWidget* makeSettingsRoutePage(const SettingsServices& services, const Page& page, bool standalone, QWidget* parent)
{
    if (page.id == PageId::settingsListPage)
        return new SettingsListPage(services, parent);
    // A split route that names no item opens with the account page.
    if (page.id == PageId::settingsSplitPage)
        return new SettingsSplitPage(services, page.settingItem.value_or(SettingItem::account), parent);
    const std::optional<SettingItem> item = itemOfPage(page.id);
    if (!item)
        return nullptr;
    AppRouter& router = services.router;
    // Whether there is something to pop is asked when the user goes back, not when the page is
    // made; with nothing to pop the call does nothing. The router is held by reference and has to
    // outlive the page.
    SettingsPlace place{standalone, [&router] {
        if (router.state().canPop())
            router.pop();
    }, services.rootNavigator()};
    return makeSettingsPage(services, *item, place, parent);
}

}  // namespace kaliro::frame
