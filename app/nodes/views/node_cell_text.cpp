/*
 * Turns a node's stored test results into what its cells show. Speed and latency depend on the ok
 * value as well as on the number, so a leftover number of an unusable node stays hidden.
 */
#include "app/nodes/views/node_cell_text.h"

#include "app/base/localization.h"

namespace kaliro::nodes {

UsableMark usableMark(const store::OutboundHandler& node)
{
    if (node.ok == 1)
        return UsableMark::usable;
    if (node.ok == -1)
        return UsableMark::unusable;
    // Values other than 1 and -1 give no mark.
    return UsableMark::none;
}

ResultText speedResult(const store::OutboundHandler& node)
{
    // A speed of 12.34 reads "12.3".
    if (node.ok > 0 && node.speed > 0)
        return {QString::number(node.speed, 'f', 1), QStringLiteral("Mbps")};
    return {};
}

ResultText pingResult(const store::OutboundHandler& node)
{
    if (node.ok >= 1 && node.ping >= 1)
        return {QString::number(node.ping), QStringLiteral("ms")};
    return {};
}

QString latencyFailedText() { return tr2(QStringLiteral("Failed"), QStringLiteral("失败")); }

std::optional<Col> latencyFailureColumn(const QList<Col>& columns)
{
    if (columns.contains(Col::ping))
        return Col::ping;
    if (columns.contains(Col::usable))
        return Col::usable;
    return std::nullopt;
}

}  // namespace kaliro::nodes
