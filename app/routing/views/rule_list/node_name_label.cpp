/*
 * Shows a node's name styled as a chip, asking a shared lookup for it and reading it again
 * whenever names arrive.
 */
#include "app/routing/views/rule_list/node_name_label.h"

#include "app/routing/control/node_name_lookup.h"
#include "app/routing/views/rule_list/rule_target_badge.h"

#include <memory>

namespace kaliro::routing {

NodeNameLabel::NodeNameLabel(NodeNameLookup& lookup, const QString& outboundTag, QWidget* parent) : QLabel(parent), m_lookup(lookup)
{
    // The look of a node's chip, with the text this label follows.
    zuel::RuleConfig nodeRule;
    nodeRule.set_outboundtag("0");
    // The temporary chip serves as a source for the object name and style sheet and is deleted
    // when the constructor ends.
    const std::unique_ptr<QLabel> chip(makeChip(ruleTargetBadge(nodeRule, {})));
    setObjectName(chip->objectName());
    setStyleSheet(chip->styleSheet());
    setTextFormat(Qt::PlainText);
    connect(&m_lookup, &NodeNameLookup::namesArrived, this, &NodeNameLabel::follow);
    setOutboundTag(outboundTag);
}

void NodeNameLabel::setOutboundTag(const QString& outboundTag)
{
    m_tag = outboundTag;
    // follow() runs right after the request, so a name the lookup already has shows without
    // waiting for namesArrived.
    m_lookup.request({outboundTag});
    follow();
}

void NodeNameLabel::follow()
{
    const QString name = m_lookup.name(m_tag);
    if (!name.isEmpty() || text().isEmpty())
        setText(name);
}

}  // namespace kaliro::routing
