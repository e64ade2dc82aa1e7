/*
 * Checks how the rule form model turns a routing rule into picker choices and back into a rule.
 * Each case builds a model from a rule or from nothing, feeds it node and selector rows where it
 * needs them, applies edits, and then reads the choices, the errors or the rule that buildRule
 * returns. The cases share the constant rows below, and expected picker positions count from the
 * placeholder at entry 0, so the order of those rows matters. The last case checks the two
 * placeholder rows themselves.
 */
#include "app/routing/control/router_rule_form_model.h"
#include "app/routing/control/rule_targets.h"

#include <gtest/gtest.h>

using namespace kaliro;
using namespace kaliro::routing;

namespace {

// The id is set on the finished row, beside the config, because rules in these cases refer to a
// node by its id written as text ("9"), while the tag is a readable name.
store::OutboundHandler node(qint64 id, const char* tag)
{
    store::HandlerConfig config;
    config.mutable_outbound()->set_tag(tag);
    store::OutboundHandler row(std::move(config));
    row.id = id;
    return row;
}

// The name goes both on the row and in its config tag, and rules refer to a selector by that same
// text. It is decoded as UTF-8 because one of the names is not ASCII.
store::HandlerSelector selector(const char* name)
{
    store::HandlerSelector row;
    row.name = QString::fromUtf8(name);
    zuel::SelectorConfig config;
    config.set_tag(name);
    row.config = config;
    return row;
}

// Both tags can be given at once, which a built rule in these cases does not have; that is how the
// cases reach the rule where the selector wins over the node.
zuel::RuleConfig ruleWith(const char* outboundTag, const char* selectorTag)
{
    zuel::RuleConfig rule;
    rule.set_rulename("mine");
    rule.set_outboundtag(outboundTag);
    rule.set_selectortag(selectorTag);
    return rule;
}

// Ids differ from positions on purpose. With the placeholder at entry 0, Tokyo (id 7) is entry 1
// and Osaka (id 9) is entry 2, so mixing up id and index would show.
const QList<store::OutboundHandler> kNodes{node(7, "Tokyo"), node(9, "Osaka")};
// The first selector has the placeholder's name and is left out of the picker, which makes "Fast"
// entry 1 and "Slow" entry 2.
const QList<store::HandlerSelector> kSelectors{selector("代理"), selector("Fast"), selector("Slow")};

// Opening a rule: the action its tags give, and what is chosen once the node and
// selector rows arrive before or after the user's own choice (which always stays).
TEST(RouterRuleFormModel, OpensWithTheActionAndChoiceOfItsTags)
{
    struct Case {
        const char* name;
        std::optional<zuel::RuleConfig> rule;
        bool userChoosesFirst;  // the user picks the last entry before the rows arrive
        OutboundType action;
        std::optional<int> node;
        std::optional<int> selector;
    };
    // No rule and a rule without tags differ: the first opens on the node action with nothing
    // chosen, the second on block. A tag whose row is gone keeps its action but chooses no entry,
    // as "42" does among ids 7 and 9.
    const Case cases[] = {
        {"new rule", std::nullopt, false, OutboundType::node, std::nullopt, std::nullopt},
        {"direct", ruleWith("direct", ""), false, OutboundType::node, 0, std::nullopt},
        {"a node", ruleWith("9", ""), false, OutboundType::node, 2, std::nullopt},
        {"a deleted node", ruleWith("42", ""), false, OutboundType::node, std::nullopt, std::nullopt},
        {"a node, the user chose first", ruleWith("7", ""), true, OutboundType::node, 2, std::nullopt},
        {"the proxy selector", ruleWith("", "代理"), false, OutboundType::selector, std::nullopt, 0},
        {"a selector", ruleWith("", "Slow"), false, OutboundType::selector, std::nullopt, 2},
        {"a deleted selector", ruleWith("", "Gone"), false, OutboundType::selector, std::nullopt, std::nullopt},
        {"a selector, the user chose first", ruleWith("", "Fast"), true, OutboundType::selector, std::nullopt, 2},
        {"both tags", ruleWith("7", "Fast"), false, OutboundType::selector, std::nullopt, 1},
        {"block", ruleWith("", ""), false, OutboundType::block, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Both arrival orders must end the same, so neither list may settle the other's choice.
        // Rows with an early user choice take the same path in both passes.
        for (const bool nodesFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (nodesFirst ? ", nodes first" : ", selectors first"));
            RouterRuleFormModel model(c.rule);
            // Checked before any rows are set, so the action has to come from the rule's tags
            // alone.
            EXPECT_EQ(model.action(), c.action);
            if (c.userChoosesFirst) {
                // Only the placeholders are there yet; the choice is made when rows came.
                model.setNodes(kNodes);
                model.setSelectors(kSelectors);
                if (c.action == OutboundType::node)
                    model.chooseNode(2);
                else
                    model.chooseSelector(2);
                // The same rows arrive again after the pick. Matching the rule's "7" anew would
                // move the choice to entry 1; the expected entry 2 shows that the user's pick
                // outranks the tag.
                model.setNodes(kNodes);
                model.setSelectors(kSelectors);
            } else if (nodesFirst) {
                model.setNodes(kNodes);
                model.setSelectors(kSelectors);
            } else {
                model.setSelectors(kSelectors);
                model.setNodes(kNodes);
            }
            EXPECT_EQ(model.chosenNodeEntry(), c.node);
            EXPECT_EQ(model.chosenSelectorEntry(), c.selector);
        }
    }
}

// The counts of 1 before any rows arrive show that the placeholders exist from the start. Two
// nodes then give 3 entries, and three selectors also give 3, since one of them is dropped.
TEST(RouterRuleFormModel, PickerEntriesStartWithThePlaceholders)
{
    RouterRuleFormModel model;
    EXPECT_EQ(model.nodeEntryCount(), 1);
    EXPECT_EQ(model.selectorEntryCount(), 1);
    model.setNodes(kNodes);
    model.setSelectors(kSelectors);
    ASSERT_EQ(model.nodeEntryCount(), 3);
    EXPECT_EQ(model.nodeEntry(0).id, -1);
    EXPECT_EQ(model.nodeEntry(2).id, 9);
    // The stored "代理" is not listed beside the placeholder that stands for it.
    ASSERT_EQ(model.selectorEntryCount(), 3);
    EXPECT_EQ(model.selectorEntry(0).name, QStringLiteral("代理"));
    EXPECT_EQ(model.selectorEntry(1).name, QStringLiteral("Fast"));
}

// buildRule by action and choice: the tags written, or the error shown, in the order
// name first, then the action's choice.
TEST(RouterRuleFormModel, BuildsTheRuleOfTheChosenAction)
{
    struct Case {
        const char* name;
        std::optional<zuel::RuleConfig> rule;
        QString typedName;
        OutboundType action;
        std::optional<int> node;
        std::optional<int> selector;
        bool built;
        const char* outboundTag;
        const char* selectorTag;
        const char* nameError;
        const char* nodeError;
        const char* selectorError;
    };
    // An empty node or selector choice means the case picks nothing, so the model falls back on
    // the tag of the rule it was given. That is why a rule with "7" still builds as "7" without a
    // pick, while a new rule fails with the node error.
    const Case cases[] = {
        {"empty name and no node: only the name error",
         std::nullopt,
         "",
         OutboundType::node,
         {},
         {},
         false,
         "",
         "",
         "请输入规则名称",
         "",
         ""},
        {"no node", std::nullopt, "r", OutboundType::node, {}, {}, false, "", "", "", "请选择一个节点", ""},
        {"direct", std::nullopt, "r", OutboundType::node, 0, {}, true, "direct", "", "", "", ""},
        {"a node", std::nullopt, "r", OutboundType::node, 2, {}, true, "9", "", "", "", ""},
        {"no selector", std::nullopt, "r", OutboundType::selector, {}, {}, false, "", "", "", "", "请选择一个选择器"},
        {"the placeholder", std::nullopt, "r", OutboundType::selector, {}, 0, true, "", "代理", "", "", ""},
        {"a selector", std::nullopt, "r", OutboundType::selector, {}, 2, true, "", "Slow", "", "", ""},
        {"block", std::nullopt, "r", OutboundType::block, {}, {}, true, "", "", "", "", ""},
        {"both tags lose the node", ruleWith("7", "Fast"), "r", OutboundType::selector, {}, {}, true, "", "Fast", "", "", ""},
        {"a node kept by its selector edit", ruleWith("7", ""), "r", OutboundType::node, {}, {}, true, "7", "", "", "", ""},
        {"block drops both", ruleWith("7", ""), "r", OutboundType::block, {}, {}, true, "", "", "", "", ""},
        {"a name with blanks stays as typed", std::nullopt, " r ", OutboundType::block, {}, {}, true, "", "", "", "", ""},
    };
    // Rows are set before the picks because entries 1 and up exist only once their rows are there.
    // The typed name replaces the "mine" of a given rule.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouterRuleFormModel model(c.rule);
        model.setNodes(kNodes);
        model.setSelectors(kSelectors);
        model.setName(c.typedName);
        model.selectAction(c.action);
        if (c.node)
            model.chooseNode(*c.node);
        if (c.selector)
            model.chooseSelector(*c.selector);
        const std::optional<zuel::RuleConfig> built = model.buildRule();
        // An assertion rather than an expectation, so a wrong outcome ends the whole test here,
        // and later cases do not run.
        ASSERT_EQ(built.has_value(), c.built);
        EXPECT_EQ(model.nameError(), QString::fromUtf8(c.nameError));
        EXPECT_EQ(model.nodeError(), QString::fromUtf8(c.nodeError));
        EXPECT_EQ(model.selectorError(), QString::fromUtf8(c.selectorError));
        // The expected tags count only for a built rule; the three errors above are compared in
        // every case, so a successful build must also leave them empty.
        if (built) {
            EXPECT_EQ(built->outboundtag(), c.outboundTag);
            EXPECT_EQ(built->selectortag(), c.selectorTag);
            EXPECT_EQ(QString::fromStdString(built->rulename()), c.typedName);
        }
    }
}

TEST(RouterRuleFormModel, ChoosingAnEntryClearsItsError)
{
    RouterRuleFormModel model;
    model.setName(QStringLiteral("r"));
    EXPECT_FALSE(model.buildRule());
    EXPECT_FALSE(model.nodeError().isEmpty());
    // Entry 0 can be chosen although no rows were set. The error has to go at the choice itself,
    // before the next buildRule.
    model.chooseNode(0);
    EXPECT_TRUE(model.nodeError().isEmpty());
    ASSERT_TRUE(model.buildRule());
}

// The given rule is not changed while the form edits its copy.
TEST(RouterRuleFormModel, EditsAPrivateCopy)
{
    const zuel::RuleConfig given = ruleWith("direct", "");
    RouterRuleFormModel model(given);
    // rule() gives write access to the model's own copy, so this edit would reach the given rule
    // if the two were shared.
    model.rule().add_inboundtags("tun");
    model.setFakeIp(true);
    EXPECT_EQ(given.inboundtags_size(), 0);
    EXPECT_FALSE(given.fakeip());
}

// Match All on clears everything (the fields without a control too); off keeps the rest.
TEST(RouterRuleFormModel, MatchAllClearsEveryOtherField)
{
    zuel::RuleConfig given = ruleWith("7", "");
    given.add_inboundtags("tun");
    given.add_dstcidrs("10.0.0.0/8");
    given.add_srccidrs("192.168.0.0/16");
    given.add_usernames("me");
    given.add_dstportranges()->set_from(53);
    given.set_ipv6(true);
    given.set_fakeip(true);
    given.add_networks(zuel::TCP);
    RouterRuleFormModel model(given);
    EXPECT_TRUE(model.hasCondition(ConditionKind::inbound));
    model.setMatchAll(true);
    // Comparing the serialized bytes with a rule holding just the match-all flag catches any
    // leftover field, including the rule name and the outbound tag that ruleWith sets.
    zuel::RuleConfig expected;
    expected.set_matchall(true);
    EXPECT_EQ(model.rule().SerializeAsString(), expected.SerializeAsString());
    // The condition kinds must follow the cleared rule without a call to refreshConditionKinds.
    for (const ConditionKind kind : {ConditionKind::inbound, ConditionKind::domain, ConditionKind::ip, ConditionKind::app})
        EXPECT_FALSE(model.hasCondition(kind));
    model.rule().add_apptags("代理");
    model.setMatchAll(false);
    EXPECT_FALSE(model.rule().matchall());
    EXPECT_EQ(model.rule().apptags_size(), 1);
}

// Unedited fields without a control survive a save; networks toggle by first occurrence.
TEST(RouterRuleFormModel, KeepsUneditedFieldsAndTogglesNetworks)
{
    zuel::RuleConfig given = ruleWith("direct", "");
    given.add_srccidrs("192.168.0.0/16");
    given.add_networks(zuel::UDP);
    given.add_networks(zuel::TCP);
    given.add_networks(zuel::UDP);
    RouterRuleFormModel model(given);
    EXPECT_TRUE(model.hasNetwork(zuel::TCP));
    // The list goes from UDP, TCP, UDP to TCP, UDP here, then to UDP when TCP is switched off, and
    // to UDP, TCP when it is switched on again at the end. Removing every UDP at once would leave
    // one entry instead of two.
    model.setNetwork(zuel::UDP, false);
    model.setNetwork(zuel::TCP, false);
    model.setNetwork(zuel::TCP, true);
    const std::optional<zuel::RuleConfig> built = model.buildRule();
    ASSERT_TRUE(built);
    EXPECT_EQ(built->srccidrs_size(), 1);
    ASSERT_EQ(built->networks_size(), 2);
    EXPECT_EQ(built->networks(0), zuel::UDP);
    EXPECT_EQ(built->networks(1), zuel::TCP);
}

// A tag still in the inbound field joins the rule at Save, even when another check
// fails (the next Save then does not add it again).
TEST(RouterRuleFormModel, APendingInboundTagJoinsTheRule)
{
    RouterRuleFormModel model;
    // This build fails for want of a name and a node, yet the tag passed in is already stored. The
    // later build passes no tag, so its single "tun" comes from this call.
    EXPECT_FALSE(model.buildRule(QStringLiteral("tun")));
    EXPECT_TRUE(model.hasCondition(ConditionKind::inbound));
    model.setName(QStringLiteral("r"));
    model.selectAction(OutboundType::block);
    const std::optional<zuel::RuleConfig> built = model.buildRule();
    ASSERT_TRUE(built);
    ASSERT_EQ(built->inboundtags_size(), 1);
    EXPECT_EQ(built->inboundtags(0), "tun");
}

// Edits through rule() go past the model, so refreshConditionKinds has to be called for the kinds
// to catch up.
TEST(RouterRuleFormModel, ConditionKindsAndPanels)
{
    struct Case {
        const char* name;
        std::function<void(zuel::RuleConfig&)> edit;
        ConditionKind kind;
    };
    const Case cases[] = {
        {"inbound", [](zuel::RuleConfig& r) { r.add_inboundtags("tun"); }, ConditionKind::inbound},
        {"domain", [](zuel::RuleConfig& r) { r.add_geodomains()->set_value("a.com"); }, ConditionKind::domain},
        {"domain set", [](zuel::RuleConfig& r) { r.add_domaintags("GFW"); }, ConditionKind::domain},
        {"cidr", [](zuel::RuleConfig& r) { r.add_dstcidrs("10.0.0.0/8"); }, ConditionKind::ip},
        {"ip set", [](zuel::RuleConfig& r) { r.add_dstiptags("CN"); }, ConditionKind::ip},
        {"app", [](zuel::RuleConfig& r) { r.add_appids()->set_value("chrome"); }, ConditionKind::app},
        {"app set", [](zuel::RuleConfig& r) { r.add_apptags("代理"); }, ConditionKind::app},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouterRuleFormModel model;
        int redraws = 0;
        // Set before the edit, so the expected count of 1 covers both the edit and the refresh.
        model.changed = [&] { ++redraws; };
        c.edit(model.rule());
        model.refreshConditionKinds();
        EXPECT_EQ(redraws, 1);
        // Casting 0 to 3 relies on the four kinds being numbered from 0 without gaps. Each edit
        // must turn on its own kind and leave the other three off.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(model.hasCondition(ConditionKind(k)), ConditionKind(k) == c.kind);
    }
    RouterRuleFormModel model;
    // Fake IP and networks are part of the rule but do not count as a condition of any of the four
    // kinds.
    model.setFakeIp(true);
    model.setNetwork(zuel::TCP, true);
    model.refreshConditionKinds();
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE(model.hasCondition(ConditionKind(k)));
    // Panels open without a matching condition, and opening one leaves the other open; a second
    // toggle closes it.
    model.togglePanel(ConditionKind::ip);
    model.togglePanel(ConditionKind::app);
    EXPECT_TRUE(model.isPanelOpen(ConditionKind::ip));
    EXPECT_TRUE(model.isPanelOpen(ConditionKind::app));
    model.togglePanel(ConditionKind::ip);
    EXPECT_FALSE(model.isPanelOpen(ConditionKind::ip));
}

// Comparing addresses shows that repeated calls return the same object. The direct row's tag is
// the label "直连", whereas a rule that chooses it is written with "direct". The selector
// placeholder carries its name on the row and has an empty config, unlike the rows built by
// selector() above.
TEST(RuleTargets, PlaceholdersAreSharedRowsInMemory)
{
    EXPECT_EQ(&directPseudoNode(), &directPseudoNode());
    EXPECT_EQ(directPseudoNode().id, -1);
    EXPECT_EQ(directPseudoNode().config->outbound().tag(), "直连");
    EXPECT_EQ(proxySelectorPlaceholder().name, QStringLiteral("代理"));
    EXPECT_EQ(proxySelectorPlaceholder().config.ByteSizeLong(), 0u);
}

}  // namespace
