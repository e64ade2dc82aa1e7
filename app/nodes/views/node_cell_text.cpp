#include "app/nodes/views/node_cell_text.h"

namespace kaliro::nodes {

UsableMark usableMark(const store::OutboundHandler& node)
{
    if (node.ok == 1)
        return UsableMark::usable;
    if (node.ok == -1)
        return UsableMark::unusable;
    return UsableMark::none;
}

QString speedText(const store::OutboundHandler& node)
{
    if (node.ok > 0 && node.speed > 0)
        return QString::number(node.speed, 'f', 1);
    return {};
}

QString pingText(const store::OutboundHandler& node)
{
    if (node.ok >= 1 && node.ping >= 1)
        return QString::number(node.ping);
    return {};
}

}  // namespace kaliro::nodes
