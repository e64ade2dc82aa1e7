/*
 * Builds the VMess settings widget over a VmessFields that it refers to but does not own.
 */
#include "app/nodes/editor/views/vmess_form.h"

#include <QBoxLayout>

namespace kaliro::nodes::editor {

VmessForm::VmessForm(VmessFields& fields, QWidget* parent) : FormPart(parent)
{
    addText(body(), QStringLiteral("UUID"), fields.uuid);
    QBoxLayout* row = addRow(body());
    addText(row, QStringLiteral("AlterId"), fields.alterId, {.numeric = true, .maxWidth = 100});
    QStringList names;
    const QList<zuel::proxy::SecurityType> choices = vmessSecurityChoices();
    for (zuel::proxy::SecurityType security : choices)
        names.append(QString::fromStdString(zuel::proxy::SecurityType_Name(security)));
    // Names and choices share one order, so the selected index finds its enum value; a stored
    // value outside the list gives index -1.
    addChoice(row, QStringLiteral("Security"), names, int(choices.indexOf(fields.security())),
              [&fields, choices](int index) { fields.setSecurity(choices.value(index)); }, 200);
    row->addStretch(1);
}

}  // namespace kaliro::nodes::editor
