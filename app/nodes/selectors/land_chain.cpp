/*
 * Edits a landing chain in place by value: replacing 5 with 7 in [5, 9, 5] gives [7, 9, 5].
 */
#include "app/nodes/selectors/land_chain.h"

namespace kaliro::nodes::selectors {

bool replaceFirst(QList<qint64>& chain, qint64 old, qint64 replacement)
{
    const qsizetype at = chain.indexOf(old);
    if (at < 0)
        return false;
    chain[at] = replacement;
    return true;
}

bool removeFirst(QList<qint64>& chain, qint64 id)
{
    return chain.removeOne(id);
}

}  // namespace kaliro::nodes::selectors
