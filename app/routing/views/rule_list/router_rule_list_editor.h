#pragma once

#include "app/routing/control/route_modes_model.h"
#include "app/routing/views/rule_list/show_rule_form.h"
#include "app/store/rows.h"

#include <QFuture>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace kaliro::routing {

class NodeNameLookup;
class RouterRuleListModel;
class RouterRuleListView;

// The rule list of one custom mode: "Add Router Rule", the rules in their order (tap
// to edit, drag to move, delete at once), and under them the place of the mode's DNS
// rules. Every add, edit, move and delete is a change handed to `changeMode` with the
// mode the editor shows; the editor itself writes nothing.
class RouterRuleListEditor : public QWidget {
    Q_OBJECT
public:
    // Makes `change` and stores the changed mode; `shown` is the editor's mode and holds
    // the changed one afterwards. An owner that keeps the mode elsewhere lets `shown` go
    // first, so that the rules change in place there rather than in a copy. Finishes
    // once stored, fails when the mode could not be.
    using ChangeMode = std::function<QFuture<void>(store::CustomRouteMode& shown, const ModeChange& change)>;

    RouterRuleListEditor(NodeNameLookup& nodes, ShowRuleForm showRuleForm, ChangeMode changeMode, QWidget* parent = nullptr);

    // Another mode, or the same one as stored now.
    void setMode(const store::CustomRouteMode& mode);
    const store::CustomRouteMode& mode() const { return m_mode; }

    // Where the mode's DNS rule list goes, under the router rules.
    QVBoxLayout* dnsRulesSlot() const { return m_dnsSlot; }
    // A change of the mode made under the router rules (its DNS rules): handed on like
    // the editor's own.
    QFuture<void> changeMode(const ModeChange& change);

signals:
    // The mode held now, after setMode and after every change.
    void modeChanged(const store::CustomRouteMode& mode);

public:
    void addRule();
    void editRule(int position);
    void deleteRule(int position);
    void moveRule(int from, int to);

private:
    // Hands the change on; `rulesChanged`: the router rules are shown again.
    QFuture<void> commit(const ModeChange& change, bool rulesChanged);
    void showRules();

    ShowRuleForm m_showRuleForm;
    ChangeMode m_changeMode;
    store::CustomRouteMode m_mode;
    RouterRuleListModel* m_model;
    QFrame* m_frame;
    RouterRuleListView* m_list;
    QVBoxLayout* m_dnsSlot;
};

}  // namespace kaliro::routing
