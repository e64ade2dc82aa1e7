/*
 * Turns a built-in mode into its read-only rule lists. The rules are generated from the mode, each
 * becomes a RuleTile with a badge, a title in the current language and its condition lines, and
 * newRuleTileList frames the tiles below a section title. The router view holds the DNS view as
 * its last part, and the DNS view can also stand alone. All of it happens in the constructors, so
 * another mode needs a new view.
 */
#include "app/routing/views/modes/default_mode_rules_view.h"

#include "app/base/localization.h"
#include "app/routing/rules/built_in_rules.h"
#include "app/routing/rules/routing_display_names.h"
#include "app/routing/views/modes/dns_server_badge.h"
#include "app/routing/views/modes/rule_condition_lines.h"
#include "app/routing/views/modes/rule_tile.h"
#include "app/routing/views/rule_list/rule_target_badge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kaliro::routing {
namespace {

// With no localizations current, the language of a default-constructed AppLocalizations is used.
Language language() { return currentLocalizations().value_or(AppLocalizations{}).language; }

}  // namespace

// The column becomes the layout of view, so view must not have a layout yet. The caller adds the
// section's content to the column returned.
QVBoxLayout* newRuleSection(QWidget* view, const QString& title, const QString& help)
{
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* label = new QLabel(title, view);
    label->setProperty("textStyle", QStringLiteral("titleMedium"));
    label->setToolTip(help);
    column->addWidget(label);
    column->addSpacing(5);
    return column;
}

DefaultModeRulesView::DefaultModeRulesView(DefaultRouteMode mode, bool compact, QWidget* parent) : QWidget(parent)
{
    initRuleChips(this);
    QVBoxLayout* column = newRuleSection(
        this, tr2(QStringLiteral("Router Rules"), QStringLiteral("路由规则")),
        tr2(QStringLiteral("For each connection, rules are matched one by one from top to bottom, if a rule matches, the "
                           "following rules will not be considered. If no rule matches, the connection will abort."),
            QStringLiteral(
                "对于每一个连接，规则由上到下依次进行匹配，一旦匹配成功，后面的规则不会在被考虑。如果没有匹配到规则，此连接将会失败")));
    // Badges and tiles start without a parent: the tile adopts its badge, and newRuleTileList then
    // adopts the tiles.
    QList<RuleTile*> tiles;
    for (const zuel::RuleConfig& rule : buildDefaultModeRouterRules(mode))
        tiles << new RuleTile(ruleTargetChip(rule, nullptr, nullptr), RuleTile::ChipPlace::leading,
                              builtInRouterRuleDisplayName(rule, language()), routerRuleConditionLines(rule));
    column->addWidget(newRuleTileList(tiles, this));
    column->addSpacing(10);
    // Only the DNS part uses compact; the router tiles above keep their chip in front in either
    // layout.
    column->addWidget(new DefaultModeDnsRulesView(mode, compact, this));
    // Taller than its rules (a scroll area filled), the rest stays free below them.
    column->addStretch(1);
}

DefaultModeDnsRulesView::DefaultModeDnsRulesView(DefaultRouteMode mode, bool compact, QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* column = newRuleSection(
        this, tr2(QStringLiteral("DNS Rules"), QStringLiteral("DNS规则")),
        tr2(QStringLiteral("For each DNS request, rules are matched one by one starting from the top. If a rule matches, the "
                           "following rule will not be considered. The dns server specified by the rule will be used to "
                           "handle the dns query"),
            QStringLiteral("对于每一个DNS请求，规则从上到下依次进行匹配，一旦匹配成功，该规则所指定的DNS服务器将被用来处理该DNS请求。"
                           "如果没有规则匹配，该DNS请求将被忽略。")));
    // Generated for this mode, in the order in which the tiles will stand.
    QList<RuleTile*> tiles;
    for (const zuel::DnsRuleConfig& rule : buildDefaultDnsRules(mode))
        tiles << new RuleTile(dnsServerBadge(rule, nullptr), compact ? RuleTile::ChipPlace::underTitle : RuleTile::ChipPlace::leading,
                              builtInDnsRuleDisplayName(rule, language()), dnsRuleConditionLines(rule));
    column->addWidget(newRuleTileList(tiles, this));
}

}  // namespace kaliro::routing
