/*
 * Builds the Hysteria2 part of the node form over a Hysteria2Fields object. The text fields are
 * bound to its strings by reference, and the switches write back through its setters, so the
 * object must outlive the form. The constant texts are the keys that errors are matched by, and
 * the errors of the nested TLS form come under the prefix "tls".
 */
#include "app/nodes/editor/views/hysteria2_form.h"

#include "app/base/localization.h"
#include "app/nodes/editor/views/security_forms.h"

#include <QBoxLayout>

namespace kaliro::nodes::editor {

Hysteria2Form::Hysteria2Form(Hysteria2Fields& fields, QWidget* parent) : FormPart(parent)
{
    body()->setSpacing(10);
    addText(body(), QStringLiteral("Password"), fields.password,
            {.label = tr2(QStringLiteral("Password"), QStringLiteral("密码"))});
    const auto& windowLabels = hysteria2WindowLabels();
    // Two windows share a row, so their number must be even: with 4, the first pass takes 0 and 1
    // and the second 2 and 3. The labels are read by the same indexes.
    for (std::size_t i = 0; i < fields.windows.size(); i += 2) {
        QBoxLayout* row = addRow(body());
        addText(row, windowLabels[i], fields.windows[i], {.numeric = true, .suffix = QStringLiteral("Byte")});
        addText(row, windowLabels[i + 1], fields.windows[i + 1], {.numeric = true, .suffix = QStringLiteral("Byte")});
    }
    QBoxLayout* timeouts = addRow(body());
    addText(timeouts, QStringLiteral("Max Idle Timeout"), fields.maxIdleTimeout, {.numeric = true, .suffix = QStringLiteral("s")});
    addText(timeouts, QStringLiteral("Keep Alive Period"), fields.keepAlivePeriod, {.numeric = true, .suffix = QStringLiteral("s")});
    QBoxLayout* bandwidth = addRow(body());
    addText(bandwidth, QStringLiteral("Tx"), fields.tx, {.numeric = true, .suffix = QStringLiteral("MB")});
    addText(bandwidth, QStringLiteral("Rx"), fields.rx, {.numeric = true, .suffix = QStringLiteral("MB")});
    addText(body(), QStringLiteral("Salamander Password"), fields.salamanderPassword);
    addPart(body(), QStringLiteral("tls"), new TlsForm(fields.tls(), this));
    addSwitch(body(), QStringLiteral("Disable Path MTU Discovery"), fields.disablePathMtuDiscovery(),
              [&fields](bool on) { fields.setDisablePathMtuDiscovery(on); });
    addSwitch(body(), QStringLiteral("Fast Open"), fields.fastOpen(), [&fields](bool on) { fields.setFastOpen(on); });
}

}  // namespace kaliro::nodes::editor
