/*
 * Checks the helpers that edit and read a rule's condition lists: removing one equal entry,
 * parsing CIDR texts, changing one or two messages at once, grouping domains by type, and listing
 * the names of large sets. Each test builds its own protobuf messages, passes them to a helper and
 * reads the repeated fields back, so no state is carried from one test to the next. Order matters
 * in most results: lists are compared with their entries in place, not as sets.
 */
#include "app/routing/control/condition_lists.h"

#include <gtest/gtest.h>

using namespace kaliro;
using namespace kaliro::routing;
using zuel::common::geo::Domain;

namespace {

Domain domain(zuel::common::geo::DomainType type, const char* value)
{
    Domain d;
    d.set_type(type);
    d.set_value(value);
    return d;
}

TEST(ConditionLists, RemovalTakesTheFirstEqualEntry)
{
    // The list may hold duplicates: two "tun" entries go in and one removal leaves 1. The returned
    // bool tells whether an entry was found, so "other" gives false.
    zuel::RuleConfig rule;
    rule.add_inboundtags("tun");
    rule.add_inboundtags("tun");
    EXPECT_TRUE(removeFirstText(*rule.mutable_inboundtags(), QStringLiteral("tun")));
    EXPECT_EQ(rule.inboundtags_size(), 1);
    EXPECT_FALSE(removeFirstText(*rule.mutable_inboundtags(), QStringLiteral("other")));

    *rule.add_geodomains() = domain(zuel::common::geo::Full, "a.com");
    *rule.add_geodomains() = domain(zuel::common::geo::Plain, "a.com");
    // Equal by type and value: the Plain one goes, the Full one stays.
    EXPECT_TRUE(removeFirstDomain(*rule.mutable_geodomains(), domain(zuel::common::geo::Plain, "a.com")));
    ASSERT_EQ(rule.geodomains_size(), 1);
    EXPECT_EQ(rule.geodomains(0).type(), zuel::common::geo::Full);

    zuel::AppId empty;  // an empty value is an entry like any other
    *rule.add_appids() = empty;
    EXPECT_TRUE(removeFirstAppId(*rule.mutable_appids(), empty));
    EXPECT_EQ(rule.appids_size(), 0);
}

TEST(ConditionLists, CidrsAreStoredAsTheCoreReadsThem)
{
    zuel::RuleConfig rule;
    for (const char* text : {"10.0.0.0/24", "fd00::/8", "10.0.0.0/ 24", "10.0.0.0/0x18"})
        EXPECT_TRUE(addDestinationCidr(rule, QString::fromLatin1(text))) << text;
    // Refused are a missing prefix, 33 where IPv4 has 32 bits, a fraction and the empty text. The
    // list compared below also shows that a refused text adds nothing.
    for (const char* text : {"10.0.0.1", "10.0.0.0/33", "10.0.0.0/2.5", ""})
        EXPECT_FALSE(addDestinationCidr(rule, QString::fromLatin1(text))) << text;
    EXPECT_EQ(texts(rule.dstcidrs()), QStringList({"10.0.0.0/24", "fd00::/8", "10.0.0.0/24", "10.0.0.0/24"}));
}

// With both messages every change goes to each; with one, to that one.
TEST(ConditionLists, DomainConditionChangesEachGivenMessage)
{
    zuel::RuleConfig rule;
    zuel::DnsRuleConfig dnsRule;
    for (const int given : {0, 1, 2}) {  // router rule only, DNS rule only, both
        SCOPED_TRACE(given);
        rule.Clear();
        dnsRule.Clear();
        // A null pointer leaves that message out; its counts must then stay 0 through every call
        // below.
        DomainConditionTarget target(given != 1 ? &rule : nullptr, given != 0 ? &dnsRule : nullptr);
        target.addDomain(domain(zuel::common::geo::RootDomain, "a.com"));
        target.addDomainTag(QStringLiteral("GFW"));
        target.addDomainTag(QStringLiteral("CN"));
        target.removeDomainTag(QStringLiteral("GFW"));
        // The getter gives one list even when both messages hold the tag: in the third round each
        // has "CN", yet it appears once.
        EXPECT_EQ(target.domainTags(), QStringList{QStringLiteral("CN")});
        EXPECT_EQ(rule.geodomains_size(), given != 1 ? 1 : 0);
        EXPECT_EQ(dnsRule.domains_size(), given != 0 ? 1 : 0);
        EXPECT_EQ(rule.domaintags_size(), given != 1 ? 1 : 0);
        EXPECT_EQ(dnsRule.domaintags_size(), given != 0 ? 1 : 0);
        // The sum is 0 only when the entry left every given message, since neither count can be
        // negative.
        target.removeDomain(target.domains()[0]);
        EXPECT_EQ(rule.geodomains_size() + dnsRule.domains_size(), 0);
    }
}

TEST(ConditionLists, DomainsGroupInTheChipsOrder)
{
    google::protobuf::RepeatedPtrField<Domain> domains;
    *domains.Add() = domain(zuel::common::geo::Full, "exact.com");
    *domains.Add() = domain(zuel::common::geo::Regex, ".*");
    *domains.Add() = domain(zuel::common::geo::Plain, "kw");
    *domains.Add() = domain(zuel::common::geo::Full, "second.com");
    // The groups have fixed places whatever the input order, and a type without entries keeps its
    // empty group, here RootDomain at index 1. Inside a group the input order stays: "exact.com",
    // then "second.com".
    const auto groups = domainsByType(domains);
    EXPECT_EQ(groups[0].type, zuel::common::geo::Plain);
    EXPECT_EQ(groups[1].type, zuel::common::geo::RootDomain);
    EXPECT_EQ(groups[2].type, zuel::common::geo::Full);
    EXPECT_EQ(groups[3].type, zuel::common::geo::Regex);
    EXPECT_TRUE(groups[1].domains.isEmpty());
    ASSERT_EQ(groups[2].domains.size(), 2);
    EXPECT_EQ(groups[2].domains[1].value(), "second.com");
    for (const DomainGroup& group : domainsByType({}))
        EXPECT_TRUE(group.domains.isEmpty());
}

TEST(ConditionLists, LargeDomainSetsOfferTheirOppositeNames)
{
    store::GreatDomainSet black;
    zuel::GreatDomainSetConfig config;
    config.set_name("黑名单代理");
    config.set_oppositename("黑名单直连");
    black.set = config;
    // This set has no opposite name and so adds one name instead of two: the two sets give three
    // names, an opposite name directly after its own set's name.
    store::GreatDomainSet plain;
    config.Clear();
    config.set_name("mine");
    plain.set = config;
    EXPECT_EQ(largeDomainSetNames({black, plain}), QStringList({"黑名单代理", "黑名单直连", "mine"}));
}

}  // namespace
