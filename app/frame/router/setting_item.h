#pragma once

#include <QString>

#include <array>
#include <optional>

namespace kaliro::frame {

// The settings items in display order; each opens one page, named in routes by its
// path segment.
enum class SettingItem { account, advanced, general, privacyPolicy, contactUs, openSourceSoftwareNotice, debugLog };

inline constexpr std::array kSettingItems{SettingItem::account, SettingItem::advanced, SettingItem::general,
    SettingItem::privacyPolicy, SettingItem::contactUs, SettingItem::openSourceSoftwareNotice, SettingItem::debugLog};

QString settingItemPathSegment(SettingItem item);
// The item whose path segment is the text exactly; none for any other text.
std::optional<SettingItem> settingItemFromPathSegment(const QString& segment);

}  // namespace kaliro::frame
