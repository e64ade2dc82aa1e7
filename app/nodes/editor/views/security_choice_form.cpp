/*
 * Offers a choice of security and shows the matching form below it. A pick deletes the shown form,
 * sets the choice in m_fields and has showChosen() build the form for the settings that are now
 * present.
 */
#include "app/nodes/editor/views/security_choice_form.h"

#include "app/nodes/editor/views/security_forms.h"

#include <QBoxLayout>

namespace kaliro::nodes::editor {

namespace {

// Same order as the drop-down's texts: index 1 is Reality in both.
const QList<SecurityChoice> kChoices{SecurityChoice::tls, SecurityChoice::reality, SecurityChoice::none};

}  // namespace

SecurityChoiceForm::SecurityChoiceForm(SecurityFields& fields, const QString& label, QWidget* parent)
    : FormPart(parent), m_fields(fields)
{
    addChoice(body(), label, {QStringLiteral("TLS"), QStringLiteral("Reality"), noneChoiceLabel()},
              int(kChoices.indexOf(fields.choice())), [this](int index) {
                  // The old form edits a message that stays; it goes before the new one is made.
                  delete m_chosen;
                  m_chosen = nullptr;
                  // An index outside the list, such as -1, counts as none.
                  m_fields.setChoice(kChoices.value(index, SecurityChoice::none));
                  showChosen();
              });
    showChosen();
}

// Needs m_chosen to be null on entry: without security neither branch sets it, and a stale pointer
// would be added again.
void SecurityChoiceForm::showChosen()
{
    if (TlsFields* tls = m_fields.tls())
        m_chosen = new TlsForm(*tls, this);
    else if (RealityFields* reality = m_fields.reality())
        m_chosen = new RealityForm(*reality, this);
    if (m_chosen)
        addPart(body(), m_fields.tls() ? QStringLiteral("tls") : QStringLiteral("reality"), static_cast<FormPart*>(m_chosen));
}

}  // namespace kaliro::nodes::editor
