/*
 * Lays out a VLESS node's UUID text and flow choice over a VlessFields that must stay alive while
 * the widget can report edits.
 */
#include "app/nodes/editor/views/vless_form.h"

#include <QBoxLayout>

namespace kaliro::nodes::editor {

VlessForm::VlessForm(VlessFields& fields, QWidget* parent) : FormPart(parent)
{
    addText(body(), QStringLiteral("UUID"), fields.uuid);
    const QList<VlessFlow> flows{VlessFlow::xtlsRprxVision, VlessFlow::xtlsRprxVisionUdp443, VlessFlow::none};
    QStringList texts;
    for (VlessFlow flow : flows)
        texts.append(vlessFlowValue(flow));
    // The callback keeps its own copy of the list, so index 2 still maps to none after the
    // constructor returns.
    addChoice(body(), QStringLiteral("Flow"), texts, int(flows.indexOf(fields.flow())),
              [&fields, flows](int index) { fields.setFlow(flows.value(index)); });
}

}  // namespace kaliro::nodes::editor
