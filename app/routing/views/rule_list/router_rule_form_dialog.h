#pragma once

#include "app/base/views/form_dialog.h"
#include "app/routing/views/rule_list/show_rule_form.h"
#include "app/store/dao/database_managers.h"

namespace kaliro::routing {

// The rule list's rule form in the shared form dialog (a page in a narrow window): one
// Save that builds the rule and closes only once the mode with it is stored; a failed
// write keeps the form open with its input and the error.
ShowRuleForm showRouterRuleForm(FormDialogHost host, store::DatabaseManagers managers);

}  // namespace kaliro::routing
