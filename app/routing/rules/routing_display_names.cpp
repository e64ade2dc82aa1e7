/*
 * Turns stored built-in names and route modes into the wording of a given language. Each of the
 * three name functions passes its own table to lookUp, and the rule functions first read the name
 * out of the protobuf message. The tables are static locals, built on first use and then only
 * read, so no call order is needed. The stored name is the key: changing a key here without the
 * stored data makes that name appear untranslated.
 */
#include "app/routing/rules/routing_display_names.h"

#include <QHash>

#include <utility>

namespace kaliro::routing {
namespace {

// Stored name -> (Chinese, English).
using NameTable = QHash<QString, std::pair<QString, QString>>;

// Matches the whole name exactly: "GFW" does not find the "GFW(...)" row and comes back as it is.
QString lookUp(const NameTable& table, const QString& name, Language language)
{
    const auto it = table.constFind(name);
    if (it == table.constEnd())
        return name;
    // The iterator points at the value, not the key, so first is the Chinese text of the pair.
    return language == Language::chinese ? it->first : it->second;
}

const NameTable& setNames()
{
    // The Chinese text is not always the key: "阻止" is shown as "屏蔽", so lookUp reads the table for
    // Chinese too.
    static const NameTable table{
        {"自定义直连", {"自定义直连", "Custom Direct"}},
        {"自定义代理", {"自定义代理", "Custom Proxy"}},
        {"CN游戏", {"CN游戏", "CN Games"}},
        {"私有", {"私有", "Private"}},
        {"GFW(排除自定义直连)", {"GFW(不包含自定义直连)", "GFW (without custom direct)"}},
        {"代理", {"代理", "Proxy"}},
        {"直连", {"直连", "Direct"}},
        {"阻止", {"屏蔽", "Block"}},
        {"黑名单代理", {"黑名单代理", "Blacklist Proxy"}},
        {"黑名单直连", {"黑名单直连", "Blacklist Direct"}},
        {"白名单代理", {"白名单代理", "Whitelist Proxy"}},
        {"白名单直连", {"白名单直连", "Whitelist Direct"}},
        {"全局代理", {"全局代理", "Proxy-All Proxy"}},
        {"全局直连", {"全局直连", "Proxy-All Direct"}},
    };
    return table;
}

// The four DNS-client rules have no row: they show their stored names.
const NameTable& routerRuleNames()
{
    static const NameTable table{
        {"Kaliro测节点", {"Kaliro节点测试", "Kaliro Node Testing"}},
        {"自定义直连域名", {"自定义直连域名", "Custom Direct Domain"}},
        {"自定义直连IP", {"自定义直连IP", "Custom Direct IP"}},
        {"自定义代理域名", {"自定义代理域名", "Custom Proxy Domain"}},
        {"自定义代理IP", {"自定义代理IP", "Custom Proxy IP"}},
        {"代理应用", {"代理应用", "Proxy App"}},
        {"直连应用", {"直连应用", "Direct App"}},
        {"白名单直连IP", {"白名单直连IP", "White List Direct IP"}},
        {"默认代理", {"默认代理", "Default Proxy"}},
        {"白名单直连域名", {"白名单直连域名", "White List Direct Domain"}},
        {"黑名单代理域名", {"黑名单代理域名", "Black List Proxy Domain"}},
        {"黑名单代理IP", {"黑名单代理IP", "Black List Proxy IP"}},
        {"默认直连", {"默认直连", "Default Direct"}},
        {"全局直连域名", {"全局直连域名", "Global Direct Domain"}},
        {"全局直连IP", {"全局直连IP", "Global Direct IP"}},
    };
    return table;
}

const NameTable& dnsRuleNames()
{
    // Keys such as "黑名单代理" also stand in setNames; the tables are separate, so a new wording for a
    // set leaves the DNS rule of the same name as it is.
    static const NameTable table{
        {"黑名单代理A/AAAA", {"黑名单代理A/AAAA", "Blacklist Proxy A/AAAA"}},
        {"黑名单代理", {"黑名单代理", "Blacklist Proxy"}},
        {"白名单代理A/AAAA", {"白名单代理A/AAAA", "Whitelist Proxy A/AAAA"}},
        {"白名单代理", {"白名单代理", "Whitelist Proxy"}},
        {"全局代理A/AAAA", {"全局代理A/AAAA", "Proxy-All Proxy A/AAAA"}},
        {"全局代理", {"全局代理", "Proxy-All Proxy"}},
        {"直连域名", {"其余", "Others"}},
    };
    return table;
}

}  // namespace

QString defaultRouteModeLabel(DefaultRouteMode mode, Language language)
{
    const bool zh = language == Language::chinese;
    switch (mode) {
    case DefaultRouteMode::white: return zh ? QStringLiteral("白名单") : QStringLiteral("While List");
    case DefaultRouteMode::proxyAll: return zh ? QStringLiteral("全局") : QStringLiteral("Proxy All");
    // Leaves the switch for the return below, which also serves a value outside the enum.
    case DefaultRouteMode::black: break;
    }
    return zh ? QStringLiteral("黑名单") : QStringLiteral("Black List");
}

QString builtInSetDisplayName(const QString& name, Language language) { return lookUp(setNames(), name, language); }

QString builtInRouterRuleDisplayName(const zuel::RuleConfig& rule, Language language)
{
    return lookUp(routerRuleNames(), QString::fromStdString(rule.rulename()), language);
}

QString builtInDnsRuleDisplayName(const zuel::DnsRuleConfig& rule, Language language)
{
    return lookUp(dnsRuleNames(), QString::fromStdString(rule.rulename()), language);
}

}  // namespace kaliro::routing
