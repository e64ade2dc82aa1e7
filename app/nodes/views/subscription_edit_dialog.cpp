/*
 * Opens a form on a subscription's name and link and turns what comes back into an event for the
 * controller. The form edits a copy of the row's two values; the save step closes the dialog with
 * that copy once the link passes its check, and the finished dialog compares it with the row
 * through editEventFor before posting.
 */
#include "app/nodes/views/subscription_edit_dialog.h"

#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/nodes/subscriptions_controller.h"
#include "app/nodes/views/subscription_form.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace kaliro::nodes {
namespace {

// The form with the input it fills, which lives as long as the form.
class EditSubscriptionForm final : public QWidget {
public:
    EditSubscriptionForm(SubscriptionInput input, bool narrow) : m_input(std::move(input)), m_form(new SubscriptionForm(m_input, this))
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_form);
        if (!narrow)
            setMaximumWidth(400);
        setMinimumWidth(narrow ? 0 : 360);
    }
    bool validate() { return m_form->validate(); }
    const SubscriptionInput& input() const { return m_input; }

private:
    // Declared before m_form, which keeps a reference to it from the constructor on, so the input
    // must be built first.
    SubscriptionInput m_input;
    SubscriptionForm* m_form;
};

}  // namespace

void editSubscription(const FormDialogHost& host, const store::Subscription& row, SubscriptionsController& controller)
{
    // A host without a layout counts as narrow, which leaves the form without width limits.
    const bool narrow = !host.layout || isNarrowWindow(*host.layout);
    auto* form = new EditSubscriptionForm(SubscriptionInput{row.name, row.link}, narrow);
    FormDialogRequest request;
    request.form = form;
    request.title = tr2(QStringLiteral("Edit"), QStringLiteral("编辑"));
    // A failed check leaves the dialog open with the message under the link. The closing value is
    // a copy of the input, so it does not depend on the form staying alive.
    request.save = [form](QWidget*, const FormCloser& close) {
        if (form->validate())
            close(QVariant::fromValue(form->input()));
    };
    QPointer<SubscriptionsController> target(&controller);
    whenFinished(showFormDialog(host, std::move(request)), &controller,
                 [row, target](Outcome<std::optional<QVariant>> closed) {
                     // Two layers of optional: the outer one belongs to the outcome, the inner one
                     // is what the dialog closed with and may itself be empty, in which case
                     // `input` stays empty too.
                     if (!target || !closed.ok() || !closed.value)
                         return;
                     const std::optional<QVariant>& value = *closed.value;
                     std::optional<SubscriptionInput> input;
                     if (value && value->canConvert<SubscriptionInput>())
                         input = value->value<SubscriptionInput>();
                     if (std::optional<EditSubscriptionEvent> edit = editEventFor(row, input))
                         target->add(*edit);
                 });
}

}  // namespace kaliro::nodes
