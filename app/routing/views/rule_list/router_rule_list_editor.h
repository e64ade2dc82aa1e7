#pragma once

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
// rules. Every add, edit, move and delete changes the mode it holds and hands the
// whole mode to `onChanged`, which stores it; the editor itself writes nothing.
class RouterRuleListEditor : public QWidget {
    Q_OBJECT
public:
    // Finishes once the changed mode is stored, fails when it could not be.
    using OnChanged = std::function<QFuture<void>(const store::CustomRouteMode& mode)>;

    RouterRuleListEditor(NodeNameLookup& nodes, ShowRuleForm showRuleForm, OnChanged onChanged, QWidget* parent = nullptr);

    // Another mode, or the same one as stored now.
    void setMode(const store::CustomRouteMode& mode);
    const store::CustomRouteMode& mode() const { return m_mode; }

    // Where the mode's DNS rule list goes, under the router rules.
    QVBoxLayout* dnsRulesSlot() const { return m_dnsSlot; }
    // A change of the mode made under the router rules (its DNS rules): held and handed
    // to onChanged like the editor's own.
    QFuture<void> changeMode(store::CustomRouteMode changed);

signals:
    // The mode held now, after setMode and after every change.
    void modeChanged(const store::CustomRouteMode& mode);

public:
    void addRule();
    void editRule(int position);
    void deleteRule(int position);
    void moveRule(int from, int to);

private:
    // Takes the changed mode and hands it on.
    QFuture<void> commit(store::CustomRouteMode changed);
    void showRules();

    ShowRuleForm m_showRuleForm;
    OnChanged m_onChanged;
    store::CustomRouteMode m_mode;
    RouterRuleListModel* m_model;
    QFrame* m_frame;
    RouterRuleListView* m_list;
    QVBoxLayout* m_dnsSlot;
};

}  // namespace kaliro::routing
