#pragma once

#include "app/core_control/config/config_sources.h"
#include "app/base/localization.h"
#include "app/base/preference_store.h"

#include "zuel/handler.pb.h"
#include "zuel/router.pb.h"
#include "zuel/selector.pb.h"

#include <optional>
#include <vector>

namespace kaliro::core_control {

// The tag a node goes by in the core: its row id in decimal.
std::string nodeTag(qint64 id);
// The node a core tag names; none when the tag is not a decimal number (the built-in
// tags "direct", "dns", a selector's name).
std::optional<qint64> nodeIdOfTag(const std::string& tag);

// A stored node as the core gets it: tagged with `nodeTag` of its row id, and with
// every TLS key-log file cleared, so that an imported node cannot make the core
// write TLS secrets to a file of its choosing. The row is not changed.
zuel::HandlerConfig handlerConfigOfNode(const NodeRow& node);
std::vector<zuel::HandlerConfig> handlerConfigsOfNodes(const std::vector<NodeRow>& nodes);

// The core's direct outbound, "direct".
const zuel::HandlerConfig& defaultDirectHandler();

// The direct handler first, then each node that a rule names by id, once. A node
// that no longer exists is left out; a tag that is not a number fails the build.
zuel::OutboundConfig buildOutbounds(const zuel::RouterConfig& router, const ConfigSources& sources);

// The proxy selector "代理" as the home panel's manual choices make it; with
// `landHandlers` in place of the preferences' landing nodes.
zuel::SelectorConfig manualSelectorConfig(const PreferenceStore& prefs);
zuel::SelectorConfig manualSelectorConfig(const PreferenceStore& prefs, const QList<qint64>& landHandlers);

// A stored selector with its filter taken from the relation tables.
zuel::SelectorConfig selectorConfigFromRow(const SelectorRow& row);

// Blocking (store reads); none when there is no selector of that name.
std::optional<zuel::SelectorConfig> loadSelectorConfig(ConfigStoreReader& reader, const QString& name);

// "代理"/"Proxy" for the proxy selector when there are localizations to show it in,
// else the selector's tag.
QString selectorDisplayName(const zuel::SelectorConfig& selector, const std::optional<AppLocalizations>& localizations);

// One selector per selector tag the rules use, in rule order. Fails with
// ConfigException when a selector's landing node no longer exists.
zuel::SelectorsConfig buildSelectors(const zuel::RouterConfig& router, const PreferenceStore& prefs,
                                     const ConfigSources& sources);

}  // namespace kaliro::core_control
