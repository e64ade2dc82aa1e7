#pragma once

#include <QString>

namespace kaliro::nodes {

// The message after an import, in the active language, the counts in its compact
// notation: "Successfully got 3 nodes, 1 node failed" / "成功获取3个节点，失败1个节点".
QString importResultText(qint64 decoded, qint64 failed);

}  // namespace kaliro::nodes
