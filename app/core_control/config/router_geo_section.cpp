/*
 * Copies the routing rules into the router section, then follows the set names in the routing and
 * DNS rules to the store rows and writes the sets found into the geo section. GeoResolver does the
 * second part: it indexes the rows by name, takes the rules one by one, goes from composite sets
 * to their members and remembers the names already handled, so that a set shared by several rules
 * is written once. On the way it gathers rule-file URLs and notes whether the full geo files are
 * needed. The rows must stay in place while it works.
 */
#include "app/core_control/config/router_geo_section.h"

#include "app/core_control/config/config_exception.h"
#include "app/core_control/config/dns_section.h"
#include "app/routing/rules/built_in_rules.h"

#include <QHash>
#include <QSet>

namespace kaliro::core_control {
namespace {

// Maps each name to the row inside the vector, not to a copy, so that the row's members can be
// moved out later. The pointers hold only while the vector is neither resized nor destroyed.
template <typename Row>
QHash<QString, Row*> byName(std::vector<Row>& rows)
{
    QHash<QString, Row*> index;
    index.reserve(static_cast<qsizetype>(rows.size()));
    for (Row& row : rows)
        if (!index.contains(row.name))  // names are unique; the first row wins otherwise
            index.insert(row.name, &row);
    return index;
}

// One call's working state. Each small set is listed at most once, so its members
// are moved into the configuration rather than copied.
class GeoResolver {
public:
    GeoResolver(SetRows& sets, const ConfigEnvironment& environment)
        : m_environment(environment), m_atomicIp(byName(sets.atomicIpSets)), m_greatIp(byName(sets.greatIpSets)),
          m_atomicDomain(byName(sets.atomicDomainSets)), m_appSets(byName(sets.appSets))
    {
        // A composite domain set is found by its name or by its opposite name (the
        // core derives the opposite set from it); the first row by rowid wins.
        for (const GreatDomainSetRow& row : sets.greatDomainSets) {
            // A row named A with the opposite name B is entered under both keys, so a rule naming
            // either one reaches the same row. An empty opposite name makes no key.
            for (const QString& key : {row.name, row.oppositeName})
                if (!key.isEmpty() && !m_greatDomain.contains(key))
                    m_greatDomain.insert(key, &row);
        }
    }

    void addRule(const zuel::RuleConfig& rule)
    {
        for (const std::string& name : rule.dstiptags())
            addIpTag(QString::fromStdString(name));
        for (const std::string& name : rule.domaintags())
            resolveDomainSet(QString::fromStdString(name));
        for (const std::string& name : rule.apptags())
            addAppSet(QString::fromStdString(name));
    }

    // Writes a set that is built here instead of being read from a row. Recording its name makes a
    // later reference count as resolved; otherwise resolveDomainSet would look for it among the
    // rows and throw if it found none.
    void addInternalProxySet(DefaultRouteMode mode)
    {
        zuel::GreatDomainSetConfig* set = m_result.geo.add_greatdomainsets();
        set->set_name(kInternalProxySetName);
        set->add_innames(routing::proxiedSetName(mode).toStdString());
        m_domainSetNames.insert(QString::fromLatin1(kInternalProxySetName));
    }

    void addDnsRule(const zuel::DnsRuleConfig& rule)
    {
        for (const std::string& name : rule.domaintags())
            resolveDomainSet(QString::fromStdString(name));
    }

    // Moves the result out, so this must be the last call on the resolver.
    GeoResolution take() { return std::move(m_result); }

private:
    void addClashFiles(const QStringList& urls, google::protobuf::RepeatedPtrField<std::string>* files)
    {
        // The path is added for each mention because every set carries its own file list, while
        // the URL is noted only the first time. If two sets name the same URL, both get its path
        // and clashRuleUrls gets one entry.
        for (const QString& url : urls) {
            if (!m_clashRuleUrls.contains(url)) {
                m_clashRuleUrls.insert(url);
                m_result.clashRuleUrls << url;
            }
            files->Add(m_environment.clashRuleFilePath(url).toStdString());
        }
    }

    void addIpTag(const QString& name)
    {
        if (m_ipSetNames.contains(name))
            return;
        // Composite sets are tried first, and a name that is not among them is taken as a small
        // set. Members go to resolveIpSet, which looks only at small sets, so there is no
        // recursion here and no need for the cycle check that domain sets have.
        const GreatIpSetRow* great = m_greatIp.value(name);
        if (!great) {
            resolveIpSet(name);
            return;
        }
        m_ipSetNames.insert(name);
        *m_result.geo.add_greatipsets() = great->config;
        for (const std::string& member : great->config.innames())
            resolveIpSet(QString::fromStdString(member));
        for (const std::string& member : great->config.exnames())
            resolveIpSet(QString::fromStdString(member));
    }

    void resolveIpSet(const QString& name)
    {
        // A small set shared by several composite sets is listed once.
        if (m_ipSetNames.contains(name))
            return;
        AtomicIpSetRow* row = m_atomicIp.value(name);
        if (!row)
            throw ConfigException(QStringLiteral("IP set ") + name + QStringLiteral(" not found"));
        m_ipSetNames.insert(name);
        zuel::AtomicIPSetConfig* set = m_result.geo.add_atomicipsets();
        set->set_name(name.toStdString());
        if (row->geoIpConfig) {
            *set->mutable_geoip() = *row->geoIpConfig;
            // Codes without a file path, such as "cn" alone, are pointed at the full geoip file,
            // which then has to exist. A config that names its own file keeps it and does not
            // raise the flag.
            if (set->geoip().filepath().empty() && set->geoip().codes_size() > 0) {
                set->mutable_geoip()->set_filepath(m_environment.geoipFilePath().toStdString());
                m_result.needsFullGeoip = true;
            }
        }
        set->set_inverse(row->inverse);
        addClashFiles(row->clashRuleUrls, set->mutable_clashfiles());
        // The new message's list is empty, so the swap leaves the row empty too. The same rows
        // therefore cannot be resolved a second time.
        set->mutable_cidrs()->Swap(&row->cidrs);
    }

    // Walks a set and its members depth first. If A includes B and B includes A, m_resolving holds
    // both when A comes up again, and the walk throws. If B and C both include a composite D, D
    // has left m_resolving by the time C reaches it and is simply skipped.
    void resolveDomainSet(const QString& name)
    {
        // A small set hides a composite one of the same name.
        AtomicDomainSetRow* atomic = m_atomicDomain.value(name);
        const GreatDomainSetRow* great = atomic ? nullptr : m_greatDomain.value(name);
        // Checked before "already added": a composite set met again on its own
        // resolution path is a cycle, which must not be skipped silently.
        if (great && m_resolving.contains(great))
            throw ConfigException(QStringLiteral("Domain set ") + great->name + QStringLiteral(" contains itself"));
        if (m_domainSetNames.contains(name))
            return;
        m_domainSetNames.insert(name);
        if (atomic) {
            addAtomicDomainSet(name, *atomic);
            return;
        }
        if (!great)
            throw ConfigException(QStringLiteral("Domain set ") + name + QStringLiteral(" not found"));
        // Named now through its opposite name (or the other way round) after it was
        // added already: each row is added once.
        if (m_addedGreatDomainSets.contains(great))
            return;
        m_addedGreatDomainSets.insert(great);
        // When the row was reached by its opposite name, this records its own name as well, so a
        // later reference by that name returns early.
        m_domainSetNames.insert(great->name);
        *m_result.geo.add_greatdomainsets() = great->set;
        m_resolving.insert(great);
        for (const std::string& member : great->set.innames())
            resolveDomainSet(QString::fromStdString(member));
        for (const std::string& member : great->set.exnames())
            resolveDomainSet(QString::fromStdString(member));
        m_resolving.remove(great);
    }

    void addAtomicDomainSet(const QString& name, AtomicDomainSetRow& row)
    {
        zuel::AtomicDomainSetConfig* set = m_result.geo.add_atomicdomainsets();
        set->set_name(name.toStdString());
        if (row.geositeConfig) {
            *set->mutable_geosite() = *row.geositeConfig;
            if (set->geosite().filepath().empty() && set->geosite().codes_size() > 0) {
                set->mutable_geosite()->set_filepath(m_environment.geositeFilePath().toStdString());
                m_result.needsFullGeosite = true;
            }
        }
        set->set_usebloomfilter(row.useBloomFilter);
        addClashFiles(row.clashRuleUrls, set->mutable_clashfiles());
        set->mutable_domains()->Swap(&row.domains);
    }

    void addAppSet(const QString& name)
    {
        if (m_appSetNames.contains(name))
            return;
        AppSetRow* row = m_appSets.value(name);
        if (!row)
            throw ConfigException(QStringLiteral("App set ") + name + QStringLiteral(" not found"));
        m_appSetNames.insert(name);
        zuel::AppSetConfig* set = m_result.geo.add_appsets();
        set->set_name(name.toStdString());
        set->mutable_appids()->Swap(&row->appIds);
        addClashFiles(row->clashRuleUrls, set->mutable_clashfiles());
    }

    const ConfigEnvironment& m_environment;
    QHash<QString, AtomicIpSetRow*> m_atomicIp;
    QHash<QString, GreatIpSetRow*> m_greatIp;
    QHash<QString, AtomicDomainSetRow*> m_atomicDomain;
    QHash<QString, const GreatDomainSetRow*> m_greatDomain;
    QHash<QString, AppSetRow*> m_appSets;
    QSet<QString> m_ipSetNames;
    QSet<QString> m_domainSetNames;  // names (and opposite names) already resolved
    QSet<QString> m_appSetNames;
    // Holds rows, not names, because one row can be reached by two names.
    QSet<const GreatDomainSetRow*> m_addedGreatDomainSets;
    QSet<const GreatDomainSetRow*> m_resolving;  // composite domain sets on the current path
    QSet<QString> m_clashRuleUrls;
    GeoResolution m_result;
};

}  // namespace

zuel::RouterConfig buildRouter(const ConfigSources& sources)
{
    zuel::RouterConfig router;
    forEachRouterRule(sources, [&router](const zuel::RuleConfig& rule) { *router.add_rules() = rule; });
    return router;
}

// The order of the calls sets the order of the lists in the result: sets named by routing rules
// come first, then those that only DNS rules name.
GeoResolution resolveGeo(ConfigSources& sources, const zuel::RouterConfig& router, const zuel::DnsConfig& dns,
                         const ConfigEnvironment& environment)
{
    GeoResolver resolver(sources.sets, environment);
    for (const zuel::RuleConfig& rule : router.rules())
        resolver.addRule(rule);
    // Applies only when the routing mode holds a DefaultRouteMode. It runs before the DNS rules so
    // that they can name the internal set.
    if (const auto* mode = std::get_if<DefaultRouteMode>(&sources.routingMode))
        resolver.addInternalProxySet(*mode);
    for (const zuel::DnsRuleConfig& rule : dns.dnsrules())
        resolver.addDnsRule(rule);
    return resolver.take();
}

}  // namespace kaliro::core_control
