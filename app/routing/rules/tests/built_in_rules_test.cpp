/*
 * Compares the built-in router and DNS rules with expected messages written in protobuf text
 * format. The router tests name rules by their number in kRules; rules() turns numbers into texts,
 * and expectMessages parses each text and compares it with the message the code built. A list test
 * thus fixes both the content of its rules and their order. A changed built-in rule needs its row
 * here changed by hand, and a reordered list needs its numbers changed.
 */
#include "app/routing/rules/built_in_rules.h"

#include <gtest/gtest.h>

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include <map>

using namespace kaliro;
using namespace kaliro::routing;

namespace {

template <typename Message>
Message parse(const std::string& text)
{
    Message message;
    // A text that does not parse is reported, but the message is still returned, so the comparison
    // that follows may fail as well.
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &message)) << text;
    return message;
}

// The built-in rules, written out independently of the code under test.
const std::map<int, std::string> kRules = {
    {1, R"(ruleName: "内部DNS谷歌/CF" inboundTags: "internal-dns-proxy" selectorTag: "代理")"},
    {2, R"(ruleName: "内部DNS阿里云/CF" inboundTags: "internal-dns-direct" outboundTag: "direct")"},
    {3, R"(ruleName: "代理DNS服务器" inboundTags: "Default Proxy DNS Server" selectorTag: "代理")"},
    {4, R"(ruleName: "直连DNS服务器" inboundTags: "Default Direct DNS Server" outboundTag: "direct")"},
    {5, R"(ruleName: "Kaliro测节点" appIds { type: Keyword value: "kaliro.exe" } outboundTag: "direct")"},
    {6, R"(ruleName: "代理应用" appTags: "代理" selectorTag: "代理")"},
    {7, R"(ruleName: "直连应用" appTags: "直连" outboundTag: "direct")"},
    {8, R"(ruleName: "自定义直连IP" dstIpTags: "自定义直连" outboundTag: "direct")"},
    {9, R"(ruleName: "自定义直连域名" domainTags: "自定义直连" outboundTag: "direct")"},
    {10, R"(ruleName: "自定义代理域名" domainTags: "自定义代理" selectorTag: "代理")"},
    {11, R"(ruleName: "自定义代理IP" dstIpTags: "自定义代理" selectorTag: "代理")"},
    {12, R"(ruleName: "黑名单代理IP" dstIpTags: "黑名单代理" selectorTag: "代理")"},
    {13, R"(ruleName: "黑名单代理域名" domainTags: "黑名单代理" selectorTag: "代理")"},
    {14, R"(ruleName: "默认直连" matchAll: true outboundTag: "direct")"},
    {15, R"(ruleName: "白名单直连IP" dstIpTags: "白名单直连" outboundTag: "direct")"},
    {16, R"(ruleName: "白名单直连域名" domainTags: "白名单直连" outboundTag: "direct")"},
    {17, R"(ruleName: "默认代理" matchAll: true selectorTag: "代理")"},
    {18, R"(ruleName: "全局直连IP" dstIpTags: "全局直连" outboundTag: "direct")"},
    {19, R"(ruleName: "全局直连域名" domainTags: "全局直连" outboundTag: "direct")"},
};

template <typename Message>
void expectMessages(const std::vector<Message>& actual, const std::vector<std::string>& expected)
{
    // ASSERT leaves this function when the sizes differ, so the loop never reads expected past its
    // end. It does not stop the calling test.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(actual[i], parse<Message>(expected[i])))
            << "rule " << i << ": " << actual[i].ShortDebugString();
}

std::vector<std::string> rules(std::initializer_list<int> numbers)
{
    std::vector<std::string> out;
    // at() throws on a number with no row, so a mistyped number cannot pass as an empty rule.
    for (int n : numbers)
        out.push_back(kRules.at(n));
    return out;
}

TEST(BuiltInRules, EachModeListsItsRulesInRoutingOrder)
{
    struct Case {
        DefaultRouteMode mode;
        std::initializer_list<int> rules;
    };
    // Rules 1 to 7 open each mode. The tail differs and ends in a match-all rule: 14 (direct) for
    // black, 17 (proxy) for the other two.
    const Case cases[] = {
        {DefaultRouteMode::black, {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14}},
        {DefaultRouteMode::white, {1, 2, 3, 4, 5, 6, 7, 10, 11, 15, 16, 17}},
        {DefaultRouteMode::proxyAll, {1, 2, 3, 4, 5, 6, 7, 18, 19, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        expectMessages(buildDefaultModeRouterRules(c.mode), rules(c.rules));
    }
}

TEST(BuiltInRules, PartListsAndSharedRulesAreTheSameValues)
{
    expectMessages(buildAppRules(), rules({5, 6, 7}));
    expectMessages(buildBlacklistModeRules(), rules({8, 9, 12, 13, 14}));
    expectMessages(buildWhitelistModeRules(), rules({10, 11, 15, 16, 17}));
    expectMessages(buildProxyAllModeRules(), rules({18, 19, 17}));
    // The numbers follow the order of the calls, not of kRules: the domain rule is called before
    // the IP rule, hence 9 before 8.
    expectMessages(std::vector<zuel::RuleConfig>{proxyDnsInboundRule(), directDnsInboundRule(), proxyDnsServerRule(), directDnsServerRule(),
                                                 customDirectDomainRule(), customDirectIpRule(), customProxyDomainRule(),
                                                 customProxyIpRule()},
                   rules({1, 2, 3, 4, 9, 8, 10, 11}));
}

TEST(BuiltInRules, ChangingAReturnedListLeavesTheNextOneIntact)
{
    std::vector<zuel::RuleConfig> first = buildBlacklistModeRules();
    // Edits a rule in the returned list. The next call must still give the original, so the
    // builder may not hand out state that callers share.
    first[0].set_outboundtag("17");
    first[0].add_dstiptags("mine");
    expectMessages(buildBlacklistModeRules(), rules({8, 9, 12, 13, 14}));
}

TEST(BuiltInRules, DefaultDnsRulesUseTheSetTheModeProxies)
{
    struct Case {
        DefaultRouteMode mode;
        std::string proxied;
    };
    const Case cases[] = {
        {DefaultRouteMode::black, "黑名单代理"},
        {DefaultRouteMode::white, "白名单代理"},
        {DefaultRouteMode::proxyAll, "全局代理"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proxied);
        EXPECT_EQ(proxiedSetName(c.mode).toStdString(), c.proxied);
        // For black, "黑名单代理A/AAAA" sends A and AAAA queries to the fake server, "黑名单代理" names the
        // same set without a type limit, and the last rule has no condition.
        expectMessages(buildDefaultDnsRules(c.mode),
                       {"ruleName: \"" + c.proxied + "A/AAAA\" domainTags: \"" + c.proxied +
                            "\" includedTypes: [DnsType_A, DnsType_AAAA] dnsServerName: \"Fake DNS Server\"",
                        "ruleName: \"" + c.proxied + "\" domainTags: \"" + c.proxied + "\" dnsServerName: \"Default Proxy DNS Server\"",
                        R"(ruleName: "直连域名" dnsServerName: "Default Direct DNS Server")"});
    }
}

TEST(BuiltInRules, SelectorTagsOfACustomModeKeepOrderAndDuplicates)
{
    struct Case {
        std::string routerConfig;
        QStringList tags;
    };
    // Five rules give three tags: those with an outboundTag or with just matchAll add nothing, and
    // "代理" stays twice. An empty config gives an empty list.
    const Case cases[] = {
        {"", {}},
        {R"(rules { selectorTag: "代理" } rules { outboundTag: "17" } rules { selectorTag: "Fast" }
            rules { matchAll: true } rules { selectorTag: "代理" })",
         {"代理", "Fast", "代理"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectorTags(parse<zuel::RouterConfig>(c.routerConfig)), c.tags);
}

}  // namespace
