#pragma once

#include "app/base/views/form_dialog.h"
#include "app/store/rows.h"

namespace kaliro::nodes {

class SubscriptionsController;

// Edits a subscription's name and link: a dialog titled "Edit" (content at most 400
// wide) in wide windows, a page in narrow ones. A result that changes either is
// posted as EditSubscriptionEvent; Cancel or an unchanged result posts nothing.
void editSubscription(const FormDialogHost& host, const store::Subscription& row, SubscriptionsController& controller);

}  // namespace kaliro::nodes
