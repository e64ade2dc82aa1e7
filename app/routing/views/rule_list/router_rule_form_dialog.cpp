/*
 * Makes a function that opens a new rule form in a dialog and ties its Save to the caller's store
 * function.
 */
#include "app/routing/views/rule_list/router_rule_form_dialog.h"

#include "app/base/views/result_form.h"
#include "app/routing/views/rule_form/router_rule_form.h"

namespace kaliro::routing {

ShowRuleForm showRouterRuleForm(FormDialogHost host, store::DatabaseManagers managers)
{
    // The host and managers are captured by value, because the returned function is called after
    // this one has ended.
    return [host, managers](const QString& title, const std::optional<zuel::RuleConfig>& rule, StoreRule store) {
        auto* form = new RouterRuleForm(rule, managers);
        FormDialogRequest request;
        request.form = form;
        request.title = title;
        request.save = resultFormSave<zuel::RuleConfig>(*form, std::move(store));
        (void)showFormDialog(host, std::move(request));
    };
}

}  // namespace kaliro::routing
