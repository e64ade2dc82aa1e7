#pragma once

#include "app/base/default_route_mode.h"

#include "zuel/dns.pb.h"
#include "zuel/router.pb.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kaliro::routing {

// Stored identifiers shared with the core and the store's default data: written
// exactly so, never translated (views translate through the display-name tables).
inline constexpr char kProxySelectorTag[] = "代理";
inline constexpr char kDirectOutboundTag[] = "direct";
inline constexpr char kDnsOutboundTag[] = "dns";
inline constexpr char kFakeDnsServerName[] = "Fake DNS Server";
inline constexpr char kDefaultProxyDnsServerName[] = "Default Proxy DNS Server";
inline constexpr char kDefaultDirectDnsServerName[] = "Default Direct DNS Server";

// The built-in router rules, each built once. Callers copy before changing one.
// Queries of the core's own DNS clients and of the two default DNS servers.
const zuel::RuleConfig& proxyDnsInboundRule();  // "内部DNS谷歌/CF"
const zuel::RuleConfig& directDnsInboundRule();  // "内部DNS阿里云/CF"
const zuel::RuleConfig& proxyDnsServerRule();  // "代理DNS服务器"
const zuel::RuleConfig& directDnsServerRule();  // "直连DNS服务器"
// The program's own connections (node tests among them) and the two app sets.
const zuel::RuleConfig& nodeTestAppRule();  // "Kaliro测节点"
const zuel::RuleConfig& proxyAppRule();  // "代理应用"
const zuel::RuleConfig& directAppRule();  // "直连应用"
// The user's own direct and proxy entries.
const zuel::RuleConfig& customDirectIpRule();  // "自定义直连IP"
const zuel::RuleConfig& customDirectDomainRule();  // "自定义直连域名"
const zuel::RuleConfig& customProxyDomainRule();  // "自定义代理域名"
const zuel::RuleConfig& customProxyIpRule();  // "自定义代理IP"
// The sets of the three modes and the two catch-alls.
const zuel::RuleConfig& blacklistProxyIpRule();  // "黑名单代理IP"
const zuel::RuleConfig& blacklistProxyDomainRule();  // "黑名单代理域名"
const zuel::RuleConfig& defaultDirectRule();  // "默认直连"
const zuel::RuleConfig& whitelistDirectIpRule();  // "白名单直连IP"
const zuel::RuleConfig& whitelistDirectDomainRule();  // "白名单直连域名"
const zuel::RuleConfig& defaultProxyRule();  // "默认代理"
const zuel::RuleConfig& proxyAllDirectIpRule();  // "全局直连IP"
const zuel::RuleConfig& proxyAllDirectDomainRule();  // "全局直连域名"

// The rules of a built-in mode as shown and as copied into a new custom mode: the
// four DNS-client rules, the application rules, then the mode's own list.
std::vector<zuel::RuleConfig> buildDefaultModeRouterRules(DefaultRouteMode mode);
std::vector<zuel::RuleConfig> buildAppRules();
// The user's own entries come first so that they override the mode's sets; the
// catch-all is last.
std::vector<zuel::RuleConfig> buildBlacklistModeRules();
std::vector<zuel::RuleConfig> buildWhitelistModeRules();
std::vector<zuel::RuleConfig> buildProxyAllModeRules();

// The name of the composite domain set that a built-in mode proxies: "黑名单代理",
// "白名单代理" (the opposite of "白名单直连") or "全局代理" (the opposite of "全局直连").
QString proxiedSetName(DefaultRouteMode mode);

// Fake addresses for A/AAAA queries of the proxied names, their other queries to the
// proxy DNS server, everything else to the direct one.
std::vector<zuel::DnsRuleConfig> buildDefaultDnsRules(DefaultRouteMode mode);

// The non-empty selector tags of a custom mode's rules, in rule order, duplicates kept.
QStringList selectorTags(const zuel::RouterConfig& routerConfig);

}  // namespace kaliro::routing
