/*
 * Puts together the DNS part of the core's configuration from the preferences and the rows held in
 * ConfigSources. buildDns picks a filler by routing mode: addBuiltInModeDns writes fixed servers
 * and rules, while addCustomModeDns copies the rules of the custom mode and derives the server
 * list from them. Rules and servers are tied together only by name, so both sides must carry the
 * same string. No state is kept between calls, and a name that cannot be resolved throws, which
 * discards the partly filled message.
 */
#include "app/core_control/config/dns_section.h"

#include "app/core_control/config/config_exception.h"
#include "app/routing/rules/built_in_rules.h"
#include "app/routing/rules/dns_servers.h"

#include <set>

namespace kaliro::core_control {
namespace {

zuel::DnsServerConfig fakeDnsServer()
{
    zuel::DnsServerConfig server;
    server.set_name(routing::kFakeDnsServerName);
    for (const zuel::FakeDnsServer::PoolConfig& pool : routing::defaultFakeDnsPools())
        *server.mutable_fakednsserver()->add_poolconfigs() = pool;
    return server;
}

zuel::DnsServerConfig plainDnsServer(const char* name, std::initializer_list<const char*> addresses, bool useDefaultDns)
{
    zuel::DnsServerConfig server;
    server.set_name(name);
    for (const char* address : addresses)
        server.mutable_plaindnsserver()->add_addresses(address);
    if (useDefaultDns)
        server.mutable_plaindnsserver()->set_usedefaultdns(true);
    return server;
}

zuel::DnsServerConfig defaultDirectDnsServer()
{
    return plainDnsServer(routing::kDefaultDirectDnsServerName, {"223.5.5.5:53", "1.1.1.1:53"}, true);
}

void addBuiltInModeDns(zuel::DnsConfig& dns)
{
    *dns.add_dnsservers() = fakeDnsServer();
    *dns.add_dnsservers() = plainDnsServer(routing::kDefaultProxyDnsServerName, {"1.1.1.1:53"}, false);
    *dns.add_dnsservers() = defaultDirectDnsServer();

    // Names the mode proxies get fake addresses for A and AAAA, their other queries
    // go to the proxy server, everything else to the direct one.
    zuel::DnsRuleConfig* fake = dns.add_dnsrules();
    fake->add_domaintags(kInternalProxySetName);
    fake->add_includedtypes(zuel::DnsType_A);
    fake->add_includedtypes(zuel::DnsType_AAAA);
    fake->set_dnsservername(routing::kFakeDnsServerName);
    // Same set but no query types, so this rule would cover A and AAAA as well. The split
    // described above holds only while the fake rule stands before it.
    zuel::DnsRuleConfig* proxy = dns.add_dnsrules();
    proxy->add_domaintags(kInternalProxySetName);
    proxy->set_dnsservername(routing::kDefaultProxyDnsServerName);
    // Sets neither tag nor type, which makes it the catch-all; it belongs last.
    dns.add_dnsrules()->set_dnsservername(routing::kDefaultDirectDnsServerName);
}

void addCustomModeDns(zuel::DnsConfig& dns, const ConfigSources& sources)
{
    const CustomRouteModeRow& mode = customModeRow(sources);
    *dns.mutable_dnsrules() = mode.dnsRules->rules();
    // Servers follow the first mention of their name: rules naming a, b, a give the servers a, b.
    std::set<std::string> named;
    for (const zuel::DnsRuleConfig& rule : mode.dnsRules->rules()) {
        const std::string& name = rule.dnsservername();
        if (!named.insert(name).second)
            continue;
        // Built-in names are tested before the stored rows, so a stored server of the same name is
        // not used. The proxy server gets a second address here that the built-in mode does not
        // give it.
        if (name == routing::kFakeDnsServerName) {
            *dns.add_dnsservers() = fakeDnsServer();
        } else if (name == routing::kDefaultProxyDnsServerName) {
            *dns.add_dnsservers() = plainDnsServer(routing::kDefaultProxyDnsServerName, {"1.1.1.1:53", "8.8.8.8:53"}, false);
        } else if (name == routing::kDefaultDirectDnsServerName) {
            *dns.add_dnsservers() = defaultDirectDnsServer();
        } else {
            const QString wanted = QString::fromStdString(name);
            const auto row = std::find_if(sources.dnsServers.begin(), sources.dnsServers.end(),
                                          [&wanted](const DnsServerRow& r) { return r.name == wanted; });
            // Failing here keeps a rule from reaching the core with a server name that nothing
            // defines.
            if (row == sources.dnsServers.end())
                throw ConfigException(QStringLiteral("DNS server ") + wanted + QStringLiteral(" not found"));
            *dns.add_dnsservers() = row->dnsServer;
        }
    }
}

}  // namespace

zuel::DnsConfig buildDns(const PreferenceStore& prefs, const ConfigSources& sources)
{
    zuel::DnsConfig dns;
    dns.set_enablefakedns(prefs.fakeDns());
    // In system-proxy mode the custom rules are not looked at, so an unknown server name in them
    // cannot fail that build.
    if (prefs.inboundMode() != InboundMode::systemProxy) {
        if (std::holds_alternative<DefaultRouteMode>(sources.routingMode))
            addBuiltInModeDns(dns);
        else
            addCustomModeDns(dns, sources);
    }
    for (const zuel::Record& record : sources.dnsRecords)
        *dns.add_records() = record;
    return dns;
}

}  // namespace kaliro::core_control
