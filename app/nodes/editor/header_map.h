#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace kaliro::nodes::editor {

// Header names to values in insertion order, as the split HTTP form edits them:
// a name appears at most once.
class HeaderMap {
public:
    using Entry = QPair<QString, QString>;

    const QList<Entry>& entries() const { return m_entries; }

    // Replaces the value of the entry of that name, or appends a new entry.
    void set(const QString& name, const QString& value);
    void setValue(qsizetype index, const QString& value) { m_entries[index].second = value; }
    // Moves the value to the new name; nothing remains under the old one. When
    // another entry has the new name, that entry takes the value and this one goes.
    void rename(qsizetype index, const QString& name);
    void remove(qsizetype index) { m_entries.removeAt(index); }

private:
    QList<Entry> m_entries;
};

}  // namespace kaliro::nodes::editor
