/*
 * Checks the display names and the match-type labels in both languages. The name functions take
 * the language as an argument, so their cases sit in one table; the label functions read the
 * current language, which the second test sets and then clears between its checks.
 */
#include "app/routing/rules/condition_labels.h"
#include "app/routing/rules/routing_display_names.h"

#include <gtest/gtest.h>

using namespace kaliro;
using namespace kaliro::routing;

namespace {

constexpr Language zh = Language::chinese;
constexpr Language en = Language::english;

// Sets just the name, the one field the display function reads.
zuel::RuleConfig routerRule(const char* name)
{
    zuel::RuleConfig rule;
    rule.set_rulename(name);
    return rule;
}

zuel::DnsRuleConfig dnsRule(const char* name)
{
    zuel::DnsRuleConfig rule;
    rule.set_rulename(name);
    return rule;
}

TEST(RoutingDisplayNames, BuiltInNamesAreTranslatedAndOthersShownUnchanged)
{
    struct Case {
        QString actual;
        QString expected;
    };
    // Covers names whose Chinese text differs from the stored one ("阻止" gives "屏蔽"), English
    // translations, and names in no table. "GFW" is of the last kind, because a lookup needs the
    // whole key.
    const Case cases[] = {
        {builtInSetDisplayName("阻止", zh), "屏蔽"},
        {builtInSetDisplayName("阻止", en), "Block"},
        {builtInSetDisplayName("GFW(排除自定义直连)", zh), "GFW(不包含自定义直连)"},
        {builtInSetDisplayName("全局直连", en), "Proxy-All Direct"},
        {builtInSetDisplayName("代理", en), "Proxy"},
        {builtInSetDisplayName("GFW", en), "GFW"},
        {builtInSetDisplayName("我的集合", en), "我的集合"},
        {builtInRouterRuleDisplayName(routerRule("Kaliro测节点"), zh), "Kaliro节点测试"},
        {builtInRouterRuleDisplayName(routerRule("全局直连IP"), en), "Global Direct IP"},
        {builtInRouterRuleDisplayName(routerRule("内部DNS谷歌/CF"), en), "内部DNS谷歌/CF"},
        {builtInRouterRuleDisplayName(routerRule("内部DNS谷歌/CF"), zh), "内部DNS谷歌/CF"},
        {builtInDnsRuleDisplayName(dnsRule("直连域名"), en), "Others"},
        {builtInDnsRuleDisplayName(dnsRule("直连域名"), zh), "其余"},
        {builtInDnsRuleDisplayName(dnsRule("全局代理A/AAAA"), en), "Proxy-All Proxy A/AAAA"},
        {builtInDnsRuleDisplayName(dnsRule("my rule"), zh), "my rule"},
        {defaultRouteModeLabel(DefaultRouteMode::black, en), "Black List"},
        {defaultRouteModeLabel(DefaultRouteMode::white, zh), "白名单"},
        {defaultRouteModeLabel(DefaultRouteMode::proxyAll, en), "Proxy All"},
        {defaultRouteModeLabel(DefaultRouteMode::proxyAll, zh), "全局"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

}  // namespace

TEST(ConditionLabels, MatchTypesByLanguage)
{
    using kaliro::routing::appIdTypeLabel;
    using kaliro::routing::domainTypeLabel;
    kaliro::setCurrentLocalizations(kaliro::AppLocalizations{kaliro::Language::chinese});
    EXPECT_EQ(domainTypeLabel(zuel::common::geo::Regex), QStringLiteral("正则"));
    EXPECT_EQ(appIdTypeLabel(zuel::Prefix), QStringLiteral("前缀"));
    // 7 is no match type of the schema, and the fallback stays English even with Chinese set.
    EXPECT_EQ(appIdTypeLabel(7), QStringLiteral("Unknown"));
    // Clears the global language, so that later tests do not inherit Chinese. The checks below
    // expect English with nothing set.
    kaliro::setCurrentLocalizations(std::nullopt);
    EXPECT_EQ(domainTypeLabel(zuel::common::geo::Full), QStringLiteral("Exact"));
    EXPECT_EQ(domainTypeLabel(9), QStringLiteral("Unknown"));
    EXPECT_EQ(appIdTypeLabel(zuel::Keyword), QStringLiteral("Keyword"));
}
