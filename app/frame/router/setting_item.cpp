#include "app/frame/router/setting_item.h"

namespace kaliro::frame {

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

std::optional<SettingItem> settingItemFromPathSegment(const QString& segment)
{
    for (const auto item : kSettingItems) {
        if (settingItemPathSegment(item) == segment)
            return item;
    }
    return std::nullopt;
}

}  // namespace kaliro::frame
