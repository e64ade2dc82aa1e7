#pragma once

#include "app/frame/router/router_state.h"

#include <QString>

#include <ostream>

// Readable failure messages for the router's values.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace kaliro::frame {

inline void PrintTo(const StackEntry& entry, std::ostream* out)
{
    *out << "{page " << static_cast<int>(entry.page.id);
    if (entry.page.settingItem)
        *out << " item " << settingItemPathSegment(*entry.page.settingItem).toStdString();
    *out << " at " << entry.location.toStdString() << '}';
}

// A page on a stack, shown at the location.
inline StackEntry at(const char* location, PageId id, std::optional<SettingItem> item = std::nullopt)
{
    return {Page{id, item}, QString::fromLatin1(location)};
}

}  // namespace kaliro::frame
