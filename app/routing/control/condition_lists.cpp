/*
 * Reads and changes the condition lists inside routing rule messages: texts, domains, app ids and
 * destination ranges. The removal functions share one helper that takes out the first match and
 * leaves later duplicates. DomainConditionTarget puts a routing rule and a DNS rule behind one
 * interface: its changes go to each rule that is set, while its reads come from the routing rule
 * if there is one and from the DNS rule otherwise. The changes act directly on the messages held
 * by the caller.
 */
#include "app/routing/control/condition_lists.h"

#include "app/routing/rules/address_validation.h"

#include <algorithm>

namespace kaliro::routing {

namespace {

// Erases at most one entry and keeps the order of the rest. False means that nothing matched and
// the list is unchanged.
template <typename Field, typename Equal>
bool removeFirstWhere(Field& list, Equal equal)
{
    const auto found = std::find_if(list.begin(), list.end(), equal);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

// Entries count as equal by type and value alone; a difference in another field of the message
// does not keep them apart.
template <typename Message>
bool sameTypeAndValue(const Message& a, const Message& b)
{
    return a.type() == b.type() && a.value() == b.value();
}

}  // namespace

bool removeFirstText(google::protobuf::RepeatedPtrField<std::string>& list, const QString& text)
{
    // The comparison is on the exact UTF-8 bytes, so upper and lower case differ.
    const std::string wanted = text.toStdString();
    return removeFirstWhere(list, [&](const std::string& entry) { return entry == wanted; });
}

bool removeFirstDomain(google::protobuf::RepeatedPtrField<zuel::common::geo::Domain>& list, const zuel::common::geo::Domain& domain)
{
    return removeFirstWhere(list, [&](const zuel::common::geo::Domain& entry) { return sameTypeAndValue(entry, domain); });
}

bool removeFirstAppId(google::protobuf::RepeatedPtrField<zuel::AppId>& list, const zuel::AppId& appId)
{
    return removeFirstWhere(list, [&](const zuel::AppId& entry) { return sameTypeAndValue(entry, appId); });
}

QStringList texts(const google::protobuf::RepeatedPtrField<std::string>& list)
{
    QStringList out;
    out.reserve(list.size());
    for (const std::string& entry : list)
        out << QString::fromStdString(entry);
    return out;
}

bool addDestinationCidr(zuel::RuleConfig& rule, const QString& text)
{
    const std::optional<QString> cidr = normalizedCidr(text);
    if (!cidr)
        return false;
    // Stores the normalized form, not the text as typed; a text that cannot be normalized leaves
    // the rule untouched.
    rule.add_dstcidrs(cidr->toStdString());
    return true;
}

const google::protobuf::RepeatedPtrField<zuel::common::geo::Domain>& DomainConditionTarget::domains() const
{
    // At least one of the two rules has to be set, as the DNS rule is used without a test. The
    // reference is to the rule's own list, so it shows later changes to it.
    return m_rule ? m_rule->geodomains() : m_dnsRule->domains();
}

QStringList DomainConditionTarget::domainTags() const { return texts(m_rule ? m_rule->domaintags() : m_dnsRule->domaintags()); }

void DomainConditionTarget::addDomain(const zuel::common::geo::Domain& domain)
{
    // Two separate tests, not an either-or: with both rules set, the domain goes into both.
    if (m_rule)
        *m_rule->add_geodomains() = domain;
    if (m_dnsRule)
        *m_dnsRule->add_domains() = domain;
}

void DomainConditionTarget::removeDomain(const zuel::common::geo::Domain& domain)
{
    // The domain may be one of the lists' own entries: compare against a copy.
    const zuel::common::geo::Domain removed = domain;
    if (m_rule)
        removeFirstDomain(*m_rule->mutable_geodomains(), removed);
    if (m_dnsRule)
        removeFirstDomain(*m_dnsRule->mutable_domains(), removed);
}

void DomainConditionTarget::addDomainTag(const QString& name)
{
    if (m_rule)
        m_rule->add_domaintags(name.toStdString());
    if (m_dnsRule)
        m_dnsRule->add_domaintags(name.toStdString());
}

void DomainConditionTarget::removeDomainTag(const QString& name)
{
    // Each list loses its first match on its own, so a name that only one of the rules holds is
    // still removed there.
    if (m_rule)
        removeFirstText(*m_rule->mutable_domaintags(), name);
    if (m_dnsRule)
        removeFirstText(*m_dnsRule->mutable_domaintags(), name);
}

std::array<DomainGroup, 4> domainsByType(const google::protobuf::RepeatedPtrField<zuel::common::geo::Domain>& domains)
{
    using zuel::common::geo::DomainType;
    // The four groups come back in this order even when empty, so callers can rely on the
    // positions. Domains keep their list order within a group: Full a, Plain b, Full c gives b in
    // the first group and a, c in the third. A domain of another type lands in none.
    std::array<DomainGroup, 4> groups{
        {{DomainType::Plain, {}}, {DomainType::RootDomain, {}}, {DomainType::Full, {}}, {DomainType::Regex, {}}}};
    for (const zuel::common::geo::Domain& domain : domains)
        for (DomainGroup& group : groups)
            if (group.type == domain.type())
                group.domains << domain;
    return groups;
}

QStringList largeDomainSetNames(const QList<store::GreatDomainSet>& sets)
{
    QStringList names;
    for (const store::GreatDomainSet& set : sets) {
        names << QString::fromStdString(set.set.name());
        // A set with an opposite name gives two neighbouring entries, so the result can be longer
        // than `sets` and its positions do not match: sets A (opposite B) and C give A, B, C.
        if (!set.set.oppositename().empty())
            names << QString::fromStdString(set.set.oppositename());
    }
    return names;
}

}  // namespace kaliro::routing
