/*
 * Builds the fixed router and DNS rules of the three built-in route modes. Small helpers each fill
 * in one kind of condition on top of ruleTo, which sets the name and the destination. A macro
 * turns each finished rule into an accessor for one shared constant, and the mode builders
 * assemble lists by copying these constants in a deliberate order. The DNS rules are built afresh
 * on each call from the name of the set that the mode proxies, so router and DNS rules must agree
 * on the set names.
 */
#include "app/routing/rules/built_in_rules.h"

#include <initializer_list>

namespace kaliro::routing {
namespace {

// The two destinations are stored in different fields: direct names a fixed outbound, proxy names
// a selector.
enum class Target { direct, proxy };

// Sets exactly one of the two tags and leaves the other empty. selectorTags relies on such empty
// tags to skip direct rules. The rule has no condition yet; the callers add it.
zuel::RuleConfig ruleTo(const char* name, Target target)
{
    zuel::RuleConfig rule;
    rule.set_rulename(name);
    if (target == Target::direct)
        rule.set_outboundtag(kDirectOutboundTag);
    else
        rule.set_selectortag(kProxySelectorTag);
    return rule;
}

// For the two default DNS servers the tag passed here is the server's own name, the same constant
// that the DNS rules use. Changing only one of the two places would break the link between a
// server and the route of its queries.
zuel::RuleConfig inboundRule(const char* name, const char* inboundTag, Target target)
{
    zuel::RuleConfig rule = ruleTo(name, target);
    rule.add_inboundtags(inboundTag);
    return rule;
}

// IP sets and domain sets are referenced through separate fields, so one name can serve for both:
// "自定义直连" appears as an IP tag in customDirectIpRule and as a domain tag in
// customDirectDomainRule.
zuel::RuleConfig ipSetRule(const char* name, const char* set, Target target)
{
    zuel::RuleConfig rule = ruleTo(name, target);
    rule.add_dstiptags(set);
    return rule;
}

zuel::RuleConfig domainSetRule(const char* name, const char* set, Target target)
{
    zuel::RuleConfig rule = ruleTo(name, target);
    rule.add_domaintags(set);
    return rule;
}

zuel::RuleConfig appSetRule(const char* name, const char* set, Target target)
{
    zuel::RuleConfig rule = ruleTo(name, target);
    rule.add_apptags(set);
    return rule;
}

zuel::RuleConfig matchAllRule(const char* name, Target target)
{
    zuel::RuleConfig rule = ruleTo(name, target);
    rule.set_matchall(true);
    return rule;
}

// Takes pointers because an initializer_list cannot hold references, and a list of values would
// copy every rule twice. The result holds copies, so a caller can change its list without touching
// the shared constants.
std::vector<zuel::RuleConfig> copies(std::initializer_list<const zuel::RuleConfig*> rules)
{
    std::vector<zuel::RuleConfig> out;
    out.reserve(rules.size());
    for (const zuel::RuleConfig* rule : rules)
        out.push_back(*rule);
    return out;
}

}  // namespace

// A function-local static is built on the first call, once even when threads race for it, and does
// not depend on the initialization order of other files. The returned reference stays valid until
// the program's static objects are destroyed.
#define KALIRO_BUILT_IN_RULE(function, expression)                                                                                         \
    const zuel::RuleConfig& function()                                                                                                     \
    {                                                                                                                                      \
        static const zuel::RuleConfig rule = expression;                                                                                   \
        return rule;                                                                                                                       \
    }

KALIRO_BUILT_IN_RULE(proxyDnsInboundRule, inboundRule("内部DNS谷歌/CF", "internal-dns-proxy", Target::proxy))
KALIRO_BUILT_IN_RULE(directDnsInboundRule, inboundRule("内部DNS阿里云/CF", "internal-dns-direct", Target::direct))
KALIRO_BUILT_IN_RULE(proxyDnsServerRule, inboundRule("代理DNS服务器", kDefaultProxyDnsServerName, Target::proxy))
KALIRO_BUILT_IN_RULE(directDnsServerRule, inboundRule("直连DNS服务器", kDefaultDirectDnsServerName, Target::direct))
KALIRO_BUILT_IN_RULE(nodeTestAppRule, [] {
    // This body is a macro argument, and braces do not protect commas there: a comma outside
    // parentheses would split it into two arguments.
    zuel::RuleConfig rule = ruleTo("Kaliro测节点", Target::direct);
    zuel::AppId* app = rule.add_appids();
    app->set_type(zuel::Keyword);
    app->set_value("kaliro.exe");
    return rule;
}())
KALIRO_BUILT_IN_RULE(proxyAppRule, appSetRule("代理应用", "代理", Target::proxy))
KALIRO_BUILT_IN_RULE(directAppRule, appSetRule("直连应用", "直连", Target::direct))
KALIRO_BUILT_IN_RULE(customDirectIpRule, ipSetRule("自定义直连IP", "自定义直连", Target::direct))
KALIRO_BUILT_IN_RULE(customDirectDomainRule, domainSetRule("自定义直连域名", "自定义直连", Target::direct))
KALIRO_BUILT_IN_RULE(customProxyDomainRule, domainSetRule("自定义代理域名", "自定义代理", Target::proxy))
KALIRO_BUILT_IN_RULE(customProxyIpRule, ipSetRule("自定义代理IP", "自定义代理", Target::proxy))
KALIRO_BUILT_IN_RULE(blacklistProxyIpRule, ipSetRule("黑名单代理IP", "黑名单代理", Target::proxy))
KALIRO_BUILT_IN_RULE(blacklistProxyDomainRule, domainSetRule("黑名单代理域名", "黑名单代理", Target::proxy))
KALIRO_BUILT_IN_RULE(defaultDirectRule, matchAllRule("默认直连", Target::direct))
KALIRO_BUILT_IN_RULE(whitelistDirectIpRule, ipSetRule("白名单直连IP", "白名单直连", Target::direct))
KALIRO_BUILT_IN_RULE(whitelistDirectDomainRule, domainSetRule("白名单直连域名", "白名单直连", Target::direct))
KALIRO_BUILT_IN_RULE(defaultProxyRule, matchAllRule("默认代理", Target::proxy))
KALIRO_BUILT_IN_RULE(proxyAllDirectIpRule, ipSetRule("全局直连IP", "全局直连", Target::direct))
KALIRO_BUILT_IN_RULE(proxyAllDirectDomainRule, domainSetRule("全局直连域名", "全局直连", Target::direct))

#undef KALIRO_BUILT_IN_RULE

std::vector<zuel::RuleConfig> buildAppRules() { return copies({&nodeTestAppRule(), &proxyAppRule(), &directAppRule()}); }

// A destination in both the custom direct set and a blacklist set goes direct, because the custom
// rules stand first.
std::vector<zuel::RuleConfig> buildBlacklistModeRules()
{
    return copies(
        {&customDirectIpRule(), &customDirectDomainRule(), &blacklistProxyIpRule(), &blacklistProxyDomainRule(), &defaultDirectRule()});
}

// The mirror image of the blacklist list: here the custom proxy rules stand first, so a
// destination that is also in a whitelist direct set is still proxied.
std::vector<zuel::RuleConfig> buildWhitelistModeRules()
{
    return copies(
        {&customProxyDomainRule(), &customProxyIpRule(), &whitelistDirectIpRule(), &whitelistDirectDomainRule(), &defaultProxyRule()});
}

std::vector<zuel::RuleConfig> buildProxyAllModeRules()
{
    // No custom-entry rules: "全局直连" already includes the custom direct set and
    // excludes the custom proxy set.
    return copies({&proxyAllDirectIpRule(), &proxyAllDirectDomainRule(), &defaultProxyRule()});
}

// Gives 4 + 3 + 5 = 12 rules for the white and black modes and 4 + 3 + 3 = 10 for proxyAll. The
// mode's own list has to stay last, since it ends in a rule that matches everything and would hide
// whatever followed.
std::vector<zuel::RuleConfig> buildDefaultModeRouterRules(DefaultRouteMode mode)
{
    std::vector<zuel::RuleConfig> rules =
        copies({&proxyDnsInboundRule(), &directDnsInboundRule(), &proxyDnsServerRule(), &directDnsServerRule()});
    std::vector<zuel::RuleConfig> app = buildAppRules();
    std::vector<zuel::RuleConfig> own;
    // Without a default label, compilers can warn when a new mode is not handled; until then such
    // a mode would get only the seven common rules.
    switch (mode) {
    case DefaultRouteMode::proxyAll: own = buildProxyAllModeRules(); break;
    case DefaultRouteMode::white: own = buildWhitelistModeRules(); break;
    case DefaultRouteMode::black: own = buildBlacklistModeRules(); break;
    }
    rules.insert(rules.end(), app.begin(), app.end());
    rules.insert(rules.end(), own.begin(), own.end());
    return rules;
}

QString proxiedSetName(DefaultRouteMode mode)
{
    switch (mode) {
    case DefaultRouteMode::proxyAll: return QStringLiteral("全局代理");
    case DefaultRouteMode::white: return QStringLiteral("白名单代理");
    case DefaultRouteMode::black: break;
    }
    // Reached for the black mode, and also for a value outside the enumeration, so the function
    // returns a name in each case.
    return QStringLiteral("黑名单代理");
}

// The order runs from narrow to wide. In the white mode an AAAA query for a name in "白名单代理" meets
// the first rule, a TXT query for the same name falls to the second, and a query for a name
// outside the set reaches the third.
std::vector<zuel::DnsRuleConfig> buildDefaultDnsRules(DefaultRouteMode mode)
{
    const std::string proxied = proxiedSetName(mode).toStdString();
    std::vector<zuel::DnsRuleConfig> rules(3);

    rules[0].set_rulename(proxied + "A/AAAA");
    rules[0].add_domaintags(proxied);
    rules[0].add_includedtypes(zuel::DnsType_A);
    rules[0].add_includedtypes(zuel::DnsType_AAAA);
    rules[0].set_dnsservername(kFakeDnsServerName);

    // The same set without a type filter; placed before the A/AAAA rule it would take those
    // queries as well, and no fake address would be given out.
    rules[1].set_rulename(proxied);
    rules[1].add_domaintags(proxied);
    rules[1].set_dnsservername(kDefaultProxyDnsServerName);

    rules[2].set_rulename("直连域名");  // no condition: every other query
    rules[2].set_dnsservername(kDefaultDirectDnsServerName);
    return rules;
}

QStringList selectorTags(const zuel::RouterConfig& routerConfig)
{
    QStringList tags;
    // An unset protobuf string reads as empty, so direct rules drop out here. A direct rule
    // followed by two proxy rules gives the proxy tag twice.
    for (const zuel::RuleConfig& rule : routerConfig.rules())
        if (!rule.selectortag().empty())
            tags << QString::fromStdString(rule.selectortag());
    return tags;
}

}  // namespace kaliro::routing
