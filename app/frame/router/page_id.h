#pragma once

#include "app/frame/router/setting_item.h"

#include <optional>

namespace kaliro::frame {

// The pages the routes show; the views map each to its widget.
enum class PageId {
    nodesPage,
    logPage,
    routePage,
    serverManagementPage,
    settingsSplitPage,
    settingsListPage,
    accountPage,
    generalSettingsPage,
    privacyPolicyPage,
    contactUsPage,
    openSourceNoticePage,
    advancedSettingsPage,
    proxySharePage,
    debugLogPage,
};

// A page as a route shows it; the wide settings page also carries its item.
struct Page {
    PageId id;
    std::optional<SettingItem> settingItem;
    bool operator==(const Page&) const = default;
};

}  // namespace kaliro::frame
