#pragma once

#include "app/base/layout_model.h"
#include "app/base/replay_stream.h"
#include "app/base/views/form_dialog.h"
#include "app/routing/control/route_modes_model.h"
#include "app/routing/views/modes/add_route_mode_dialog.h"
#include "app/routing/views/rule_list/show_rule_form.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;

namespace kaliro::routing {

class DnsRuleListEditor;
class NodeNameLookup;
class RouterRuleListEditor;

// What the Mode section works with.
struct RouteModesContext {
    store::DatabaseManagers managers;
    RouteModesModel::SendEvent sendEvent;
    ShowRuleForm showRuleForm;
    const LayoutModel* layout = nullptr;
    // Where the DNS forms (servers and rules) are shown.
    FormDialogHost formHost;
};

// Whether the window of this layout is below 600 wide; not while its width is unknown.
bool isCompactWindow(const LayoutModel* layout);

// The Mode section of the routing page: a chip per built-in and custom mode and the
// add button; under them the rules of the chip chosen, read-only for a built-in mode
// and in the rule list editor for a custom one. Choosing a chip only chooses what is
// shown; the mode in use is chosen on the home panel.
class RouteModesView : public QWidget {
    Q_OBJECT
public:
    using AskNewMode = std::function<std::optional<NewRouteMode>(QWidget* parent)>;

    RouteModesView(RouteModesContext context, AskNewMode askNewMode = AddRouteModeDialog::ask, QWidget* parent = nullptr);

    RouteModesModel& model() const { return *m_model; }
    // The add button's action.
    void createCustomMode();

private:
    void follow(const RouteModesState& state);
    void rebuildChips(const RouteModesState& state);
    void showRules(const RouteModesState& state);
    bool compact() const;

    RouteModesContext m_context;
    AskNewMode m_askNewMode;
    RouteModesModel* m_model;
    NodeNameLookup* m_nodes;
    QStackedWidget* m_stack;
    QLabel* m_error;
    QHBoxLayout* m_chips;
    QScrollArea* m_builtInArea;
    RouterRuleListEditor* m_editor;
    DnsRuleListEditor* m_dnsRules;
    std::optional<DefaultRouteMode> m_builtInShown;
    StreamSubscription m_subscription;
};

}  // namespace kaliro::routing
