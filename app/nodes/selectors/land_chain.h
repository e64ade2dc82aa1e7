#pragma once

#include <QList>

namespace kaliro::nodes::selectors {

// Edits of a landing chain. The same node may stand in a chain more than once, so a
// chip names its node by id and an edit touches the first entry with that id.

// Replaces the first entry equal to `old`; false when there is none.
bool replaceFirst(QList<qint64>& chain, qint64 old, qint64 replacement);
// Removes the first entry equal to `id`; false when there is none.
bool removeFirst(QList<qint64>& chain, qint64 id);

}  // namespace kaliro::nodes::selectors
