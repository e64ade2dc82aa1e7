/*
 * Gives routing view tests a shared fixture that fills the context the views need, seeds nodes and
 * modes in the store, and takes the place of the rule form. A view asking for a form reaches the
 * callback in modesContext(), which only records the request in forms. The test then plays the
 * user: it calls the recorded store function to confirm, or drops the record to cancel. English
 * stays set while the fixture lives, so tests can compare titles literally.
 */
#pragma once

// The routing views over a real store file and the real proxy state, whose core
// controller runs the development core.

#include "app/base/localization.h"
#include "app/core_control/config/store_config_reader.h"
#include "app/core_control/controller/tests/controller_fixture.h"
#include "app/routing/views/modes/route_modes_view.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <deque>

namespace kaliro::routing::testing {

// The rule forms the views asked for, answered by the test.
struct RecordedRuleForm {
    QString title;
    std::optional<zuel::RuleConfig> rule;
    StoreRule store;
};

class RoutingViewsTest : public core_control::testing::LiveChangesTest {
protected:
    RoutingViewsTest()
    {
        setCurrentLocalizations(AppLocalizations{Language::english});
        reader->customModeSource = std::make_shared<core_control::StoreConfigReader>(*database);
    }
    ~RoutingViewsTest() override { setCurrentLocalizations(std::nullopt); }

    RouteModesContext modesContext()
    {
        // Built on first use, so a test that has already made its own proxy state keeps it. The
        // event callback needs one to be there.
        if (!proxyState)
            makeProxyState();
        return RouteModesContext{store::managers(*database), [this](const core_control::ProxyStateEvent& event) { proxyState->add(event); },
                                 [this](const QString& title, const std::optional<zuel::RuleConfig>& rule, StoreRule store) {
                                     forms.push_back({title, rule, std::move(store)});
                                 },
                                 &layout, FormDialogHost{&formWindow, &layout, nullptr}};
    }
    qint64 storeNode(const char* tag)
    {
        store::HandlerConfig config;
        config.mutable_outbound()->set_tag(tag);
        // The row id matters more than the tag: a rule names its node by this id, written in
        // decimal as the outbound tag.
        return testenv::get(store::OutboundHandlerDao(*database).insertNode(store::OutboundHandler(config))).id;
    }
    store::CustomRouteMode storeMode(const QString& name, const zuel::RouterConfig& rules = {})
    {
        store::CustomRouteModesCompanion values;
        values.name = name;
        values.routerConfig = rules;
        // The result is dereferenced, so the insert has to yield a row; remove a mode before
        // storing its name again.
        return *testenv::get(store::managers(*database).customRouteModes().insertOrIgnore(values));
    }
    std::optional<store::CustomRouteMode> stored(const QString& name)
    {
        return testenv::get(
            store::managers(*database).customRouteModes().where([name](const auto& f) { return f.name == name; }).getOneOrNone());
    }

    LayoutModel layout{800};
    // The parent of the DNS forms' dialogs.
    QWidget formWindow;
    // Adding to a deque leaves references to earlier records valid; clear() ends them and destroys
    // their store functions.
    std::deque<RecordedRuleForm> forms;
};

inline zuel::RuleConfig namedRule(const char* name, const char* outboundTag = "direct", const char* selectorTag = "")
{
    zuel::RuleConfig rule;
    rule.set_rulename(name);
    rule.set_outboundtag(outboundTag);
    rule.set_selectortag(selectorTag);
    return rule;
}

inline QStringList ruleNames(const zuel::RouterConfig& config)
{
    QStringList names;
    for (const zuel::RuleConfig& rule : config.rules())
        names << QString::fromStdString(rule.rulename());
    return names;
}

}  // namespace kaliro::routing::testing
