/*
 * Puts the conditions of router and DNS rules into words for the read-only tiles. Both functions
 * collect the lines in a fixed order and leave it to addLine to drop conditions without items, so
 * a tile lists only what its rule has.
 */
#include "app/routing/views/modes/rule_condition_lines.h"

#include "app/base/localization.h"
#include "app/routing/rules/condition_labels.h"

namespace kaliro::routing {
namespace {

QString matchAllLine() { return tr2(QStringLiteral("Match All"), QStringLiteral("匹配所有")); }

// Takes any range of std::string, such as the repeated string fields of the rules, and reads it as
// UTF-8.
template <typename List>
QStringList texts(const List& list)
{
    QStringList out;
    for (const auto& item : list)
        out << QString::fromStdString(item);
    return out;
}

// Items a and b under the label Type give "Type:  a, b"; an empty list adds nothing.
void addLine(QStringList& lines, const QString& label, const QStringList& items)
{
    if (!items.isEmpty())
        lines << label + QStringLiteral(":  ") + items.join(QStringLiteral(", "));
}

}  // namespace

QStringList routerRuleConditionLines(const zuel::RuleConfig& rule)
{
    QStringList lines;
    if (rule.matchall())
        lines << matchAllLine();
    addLine(lines, tr2(QStringLiteral("Inbound"), QStringLiteral("入站")), texts(rule.inboundtags()));
    if (rule.fakeip())
        lines << QStringLiteral("Fake IP");
    addLine(lines, tr2(QStringLiteral("Domain Set"), QStringLiteral("域名集合")), texts(rule.domaintags()));
    addLine(lines, tr2(QStringLiteral("App Set"), QStringLiteral("应用集合")), texts(rule.apptags()));
    QStringList apps;
    // Both values go into one arg call, so a %1 inside the app's own value is not replaced.
    for (const zuel::AppId& app : rule.appids())
        apps << QStringLiteral("(%1)%2").arg(appIdTypeLabel(app.type()), QString::fromStdString(app.value()));
    addLine(lines, tr2(QStringLiteral("App"), QStringLiteral("应用")), apps);
    addLine(lines, tr2(QStringLiteral("Destination IP Set"), QStringLiteral("目标IP集合")), texts(rule.dstiptags()));
    return lines;
}

QStringList dnsRuleConditionLines(const zuel::DnsRuleConfig& rule)
{
    QStringList lines;
    // All three counts must be zero: a rule with plain domains alone does not match everything.
    if (rule.domains_size() == 0 && rule.domaintags_size() == 0 && rule.includedtypes_size() == 0)
        lines << matchAllLine();
    addLine(lines, tr2(QStringLiteral("Domain Set"), QStringLiteral("域名集合")), texts(rule.domaintags()));
    QStringList types;
    // Protobuf hands out repeated enum values as int, hence the cast before the name lookup.
    for (const int type : rule.includedtypes())
        types << QString::fromStdString(zuel::DnsType_Name(static_cast<zuel::DnsType>(type)));
    addLine(lines, tr2(QStringLiteral("Type"), QStringLiteral("类型")), types);
    return lines;
}

}  // namespace kaliro::routing
