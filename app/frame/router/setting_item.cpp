/*
 * Gives each settings item its path segment, titles and icon name, and finds an item by its
 * segment. The location, the icon name and the reverse lookup are all derived from the one segment
 * function, so they change together with it.
 */
#include "app/frame/router/setting_item.h"

namespace kaliro::frame {

// Segments must differ from each other, or the lookup finds just the first item. They aren't
// always the enum names: privacyPolicy is "privacy".
QString settingItemPathSegment(SettingItem item)
{
    switch (item) {
    case SettingItem::account: return QStringLiteral("account");
    case SettingItem::advanced: return QStringLiteral("advanced");
    case SettingItem::general: return QStringLiteral("general");
    case SettingItem::privacyPolicy: return QStringLiteral("privacy");
    case SettingItem::contactUs: return QStringLiteral("contactUs");
    case SettingItem::openSourceSoftwareNotice: return QStringLiteral("openSourceSoftwareNotice");
    case SettingItem::debugLog: return QStringLiteral("debugLog");
    }
    return {};
}

QString settingItemLocation(SettingItem item) { return QStringLiteral("/setting/") + settingItemPathSegment(item); }

std::optional<SettingItem> settingItemFromPathSegment(const QString& segment)
{
    // Searches kSettingItems, so an item left out of that array is never found. Case matters:
    // "contactus" gives none.
    for (const auto item : kSettingItems) {
        if (settingItemPathSegment(item) == segment)
            return item;
    }
    return std::nullopt;
}

std::pair<QString, QString> settingItemTitle(SettingItem item)
{
    switch (item) {
    case SettingItem::account: return {QStringLiteral("Account"), QStringLiteral("账户")};
    case SettingItem::advanced: return {QStringLiteral("Advanced"), QStringLiteral("高级")};
    case SettingItem::general: return {QStringLiteral("General"), QStringLiteral("通用")};
    case SettingItem::privacyPolicy: return {QStringLiteral("Privacy Policy"), QStringLiteral("隐私政策")};
    case SettingItem::contactUs: return {QStringLiteral("Contact Us"), QStringLiteral("联系我们")};
    case SettingItem::openSourceSoftwareNotice:
        return {QStringLiteral("Open Source Software Notice"), QStringLiteral("开源软件声明")};
    // Leaves the switch for the return below it, which also serves values outside the enum.
    case SettingItem::debugLog: break;
    }
    return {QStringLiteral("Debug Log"), QStringLiteral("开发者日志")};
}

std::optional<std::pair<QString, QString>> settingItemSubtitle(SettingItem item)
{
    if (item == SettingItem::advanced)
        return std::pair{QStringLiteral("VPN related settings"), QStringLiteral("VPN相关设置")};
    return std::nullopt;
}

// Uses the segment and not the enum name: privacyPolicy gives "settings/privacy".
QString settingItemIcon(SettingItem item)
{
    return QStringLiteral("settings/") + settingItemPathSegment(item);
}

}  // namespace kaliro::frame
