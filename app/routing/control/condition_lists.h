#pragma once

#include "app/store/rows.h"
#include "zuel/dns.pb.h"
#include "zuel/router.pb.h"

#include <QList>
#include <QString>

#include <array>

namespace kaliro::routing {

// The list edits of the rule condition editors. No list looks for duplicates: the same
// entry may be added twice, and a removal takes the first equal entry only (a domain
// or an application matcher is equal by type and value).
bool removeFirstText(google::protobuf::RepeatedPtrField<std::string>& list, const QString& text);
bool removeFirstDomain(google::protobuf::RepeatedPtrField<zuel::common::geo::Domain>& list, const zuel::common::geo::Domain& domain);
bool removeFirstAppId(google::protobuf::RepeatedPtrField<zuel::AppId>& list, const zuel::AppId& appId);
QStringList texts(const google::protobuf::RepeatedPtrField<std::string>& list);

// A CIDR that isValidCidr accepts goes to dstCidrs as the core reads it (the prefix in
// decimal); any other text is refused and nothing changes.
bool addDestinationCidr(zuel::RuleConfig& rule, const QString& text);

// The domain condition of a router rule, of a DNS rule or of both at once: entries are
// read from the router rule when there is one, and every change goes to each message.
class DomainConditionTarget {
public:
    DomainConditionTarget(zuel::RuleConfig* rule, zuel::DnsRuleConfig* dnsRule) : m_rule(rule), m_dnsRule(dnsRule) {}

    const google::protobuf::RepeatedPtrField<zuel::common::geo::Domain>& domains() const;
    QStringList domainTags() const;
    void addDomain(const zuel::common::geo::Domain& domain);
    void removeDomain(const zuel::common::geo::Domain& domain);
    void addDomainTag(const QString& name);
    void removeDomainTag(const QString& name);

private:
    zuel::RuleConfig* m_rule;
    zuel::DnsRuleConfig* m_dnsRule;
};

// The domains of one type, in list order.
struct DomainGroup {
    zuel::common::geo::DomainType type;
    QList<zuel::common::geo::Domain> domains;
};
// Every type in the order the chips show them (Keyword, Root Domain, Exact, Regular
// Expression: not the type picker's order), empty groups included.
std::array<DomainGroup, 4> domainsByType(const google::protobuf::RepeatedPtrField<zuel::common::geo::Domain>& domains);

// The names a domain set menu offers for the large sets: each set's name and, right
// after it, its opposite name when it has one.
QStringList largeDomainSetNames(const QList<store::GreatDomainSet>& sets);

}  // namespace kaliro::routing
