#pragma once

#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace kaliro::frame {

// The settings items in display order; each opens one page, named in routes by its
// path segment.
enum class SettingItem { account, advanced, general, privacyPolicy, contactUs, openSourceSoftwareNotice, debugLog };

inline constexpr std::array kSettingItems{SettingItem::account, SettingItem::advanced, SettingItem::general,
    SettingItem::privacyPolicy, SettingItem::contactUs, SettingItem::openSourceSoftwareNotice, SettingItem::debugLog};

QString settingItemPathSegment(SettingItem item);
// The location that shows the item: "/setting/" and its path segment.
QString settingItemLocation(SettingItem item);
// The item whose path segment is the text exactly; none for any other text.
std::optional<SettingItem> settingItemFromPathSegment(const QString& segment);

// The item's title and subtitle, English first then Chinese; most items have no subtitle.
std::pair<QString, QString> settingItemTitle(SettingItem item);
std::optional<std::pair<QString, QString>> settingItemSubtitle(SettingItem item);
// The name of the item's icon among the application's icons ("settings/<name>").
QString settingItemIcon(SettingItem item);

}  // namespace kaliro::frame
