#pragma once

#include "app/base/views/form_dialog.h"
#include "app/routing/control/route_modes_model.h"
#include "app/store/dao/database_managers.h"
#include "app/store/rows.h"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;

namespace kaliro::routing {

class DnsRuleListModel;
class RouterRuleDelegate;
class RouterRuleListView;

// Writes the mode with the rule the form built; fails with the error's text when it
// could not be stored.
using StoreDnsRule = std::function<QFuture<void>(const zuel::DnsRuleConfig& rule)>;
// Shows the DNS rule form titled `title` over `rule` (none: a new rule); Save hands
// the built rule to `store` and the form closes only once that stored it.
using ShowDnsRuleForm = std::function<void(const QString& title, const std::optional<zuel::DnsRuleConfig>& rule, StoreDnsRule store)>;

// The DNS rule form in the shared form dialog (a page in a narrow window).
ShowDnsRuleForm showDnsRuleForm(FormDialogHost host, store::DatabaseManagers managers);

// The DNS rules of one custom mode, under its router rules: "Add DNS Rule" and the
// rules in their order (tap to edit, drag to move, delete at once). Every change goes
// to `onChanged`, which makes and stores it; the editor itself writes nothing.
class DnsRuleListEditor : public QWidget {
    Q_OBJECT
public:
    // Finishes once the changed mode is stored, fails when it could not be.
    using OnChanged = std::function<QFuture<void>(const ModeChange& change)>;

    DnsRuleListEditor(ShowDnsRuleForm showForm, OnChanged onChanged, QWidget* parent = nullptr);

    // Another mode, or the same one as stored now. Only its DNS rules are kept: a share
    // of its router rules here would make every change of them a copy.
    void setMode(const store::CustomRouteMode& mode);
    const zuel::DnsRules& rules() const { return *m_rules; }

    void addRule();
    void editRule(int position);
    void deleteRule(int position);
    void moveRule(int from, int to);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Stacked rows (title over badge) in a compact layout.
    void followLayout();
    QFuture<void> commit(const ModeChange& change);
    void showRules();

    ShowDnsRuleForm m_showForm;
    OnChanged m_onChanged;
    qint64 m_modeId = 0;
    store::SharedMessage<zuel::DnsRules> m_rules;
    DnsRuleListModel* m_model;
    QFrame* m_frame;
    RouterRuleListView* m_list;
    RouterRuleDelegate* m_delegate;
};

}  // namespace kaliro::routing
