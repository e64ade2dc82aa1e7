/*
 * Maps a rule's tags to the chip that shows its outcome. The outbound tag is tested first, so a
 * selector tag counts only when the outbound tag is empty. initRuleChips sets up the direct and
 * block chips, and the proxy chip takes its brightness from the direct one, so it must run before
 * a badge is built.
 */
#include "app/routing/views/rule_list/rule_target_badge.h"

#include "app/base/localization.h"
#include "app/base/views/theme.h"
#include "app/routing/rules/built_in_rules.h"
#include "app/routing/views/rule_list/node_name_label.h"

#include <QLabel>

namespace kaliro::routing {
namespace {

// The direct tag is an outbound tag too, but names no node to look up.
bool targetsNode(const zuel::RuleConfig& rule) { return !rule.outboundtag().empty() && rule.outboundtag() != kDirectOutboundTag; }

ChipStyle proxyChip(const QString& label)
{
    // A direct background of lightness 60 picks the dark proxy colours, one of 200 the light ones.
    const ChipStyle& direct = directChip();
    // Proxy outcomes in the green scheme, in the brightness of the direct chip's theme.
    const ColorScheme colors = proxyChipColors(direct.background.lightness() < 128);
    return {label, colors.primaryContainer, colors.onPrimaryContainer};
}

}  // namespace

QString selectorDisplayName(const QString& selectorTag)
{
    if (selectorTag == QString::fromUtf8(kProxySelectorTag))
        return tr2(QStringLiteral("Proxy"), QStringLiteral("代理"));
    return selectorTag;
}

void initRuleChips(const QWidget* widget)
{
    const bool dark = paletteIsDark(widget->palette());
    initDirectBlockChips((dark ? buildDarkTheme(std::nullopt) : buildLightTheme(std::nullopt)).colors);
}

ChipStyle ruleTargetBadge(const zuel::RuleConfig& rule, const QString& nodeName)
{
    if (rule.outboundtag() == kDirectOutboundTag)
        return directChip();
    if (rule.outboundtag().empty() && rule.selectortag().empty())
        return blockChip();
    if (targetsNode(rule))
        return proxyChip(nodeName);
    return proxyChip(selectorDisplayName(QString::fromStdString(rule.selectortag())));
}

QLabel* ruleTargetChip(const zuel::RuleConfig& rule, NodeNameLookup* nodes, QWidget* parent)
{
    // Only a node's name can arrive later; the other chips have their final text at once.
    if (nodes && targetsNode(rule))
        return new NodeNameLabel(*nodes, QString::fromStdString(rule.outboundtag()), parent);
    return makeChip(ruleTargetBadge(rule, {}), parent);
}

}  // namespace kaliro::routing
