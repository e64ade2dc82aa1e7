/*
 * Lets the test framework print a QString in quotes and a StackEntry as page number, optional
 * setting item and location; argument-dependent lookup finds each overload beside its type.
 */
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

}  // namespace kaliro::frame
