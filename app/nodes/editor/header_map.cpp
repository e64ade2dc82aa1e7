/*
 * Edits the header list while keeping each name unique; names are compared exactly, including
 * case.
 */
#include "app/nodes/editor/header_map.h"

#include <algorithm>

namespace kaliro::nodes::editor {

void HeaderMap::set(const QString& name, const QString& value)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.first == name; });
    if (it != m_entries.end())
        it->second = value;
    else
        m_entries.append({name, value});
}

void HeaderMap::rename(qsizetype index, const QString& name)
{
    const auto other = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.first == name; });
    // The name is unchanged, and going on would remove the entry itself.
    if (other == m_entries.begin() + index)
        return;
    if (other != m_entries.end()) {
        // The value is copied before removeAt() shifts the entries. With A=1 and B=2, renaming A
        // to B leaves only B=1.
        other->second = m_entries[index].second;
        m_entries.removeAt(index);
        return;
    }
    m_entries[index].first = name;
}

}  // namespace kaliro::nodes::editor
