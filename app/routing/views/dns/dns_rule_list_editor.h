#pragma once

#include "app/base/views/form_dialog.h"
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
// rules in their order (tap to edit, drag to move, delete at once). Every change hands
// the whole mode to `onChanged`, which stores it; the editor itself writes nothing.
class DnsRuleListEditor : public QWidget {
    Q_OBJECT
public:
    // Finishes once the changed mode is stored, fails when it could not be.
    using OnChanged = std::function<QFuture<void>(const store::CustomRouteMode& mode)>;

    DnsRuleListEditor(ShowDnsRuleForm showForm, OnChanged onChanged, QWidget* parent = nullptr);

    // Another mode, or the same one as stored now.
    void setMode(const store::CustomRouteMode& mode);
    const store::CustomRouteMode& mode() const { return m_mode; }

    void addRule();
    void editRule(int position);
    void deleteRule(int position);
    void moveRule(int from, int to);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Stacked rows (title over badge) in a compact layout.
    void followLayout();
    QFuture<void> commit(store::CustomRouteMode changed);
    void showRules();

    ShowDnsRuleForm m_showForm;
    OnChanged m_onChanged;
    store::CustomRouteMode m_mode;
    DnsRuleListModel* m_model;
    QFrame* m_frame;
    RouterRuleListView* m_list;
    RouterRuleDelegate* m_delegate;
};

}  // namespace kaliro::routing
