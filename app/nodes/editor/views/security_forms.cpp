/*
 * Binds the inputs of the TLS and REALITY forms to the fields object passed in, which must outlive
 * them. Some keys, such as "Server Name", occur in both forms; the prefix under which the owner
 * adds a form keeps them apart.
 */
#include "app/nodes/editor/views/security_forms.h"

#include <QBoxLayout>

namespace kaliro::nodes::editor {

TlsForm::TlsForm(TlsFields& fields, QWidget* parent) : FormPart(parent)
{
    addText(body(), QStringLiteral("Server Name"), fields.serverName);
    // Asked once, at construction: a form already built does not gain or lose this field later.
    if (fields.showsNextProtocol())
        addText(body(), QStringLiteral("Next Protocol"), fields.nextProtocol, {.hint = QStringLiteral("http/1.1,h2")});
    addText(body(), QStringLiteral("Root CA"), fields.rootCa, {.lines = 5});
    addText(body(), QStringLiteral("SHA256"), fields.sha256, {.lines = 2});
    addText(body(), QStringLiteral("Fingerprint"), fields.fingerprint);
    // The lambda refers to the caller's object, so it stays usable after the constructor returns.
    addSwitch(body(), QStringLiteral("Allow Insecure"), fields.allowInsecure(),
              [&fields](bool on) { fields.setAllowInsecure(on); });
}

RealityForm::RealityForm(RealityFields& fields, QWidget* parent) : FormPart(parent)
{
    addText(body(), QStringLiteral("Server Name"), fields.serverName);
    addText(body(), QStringLiteral("Fingerprint"), fields.fingerprint);
    addText(body(), QStringLiteral("Public Key"), fields.publicKey, {.lines = 5});
    addText(body(), QStringLiteral("Short ID"), fields.shortId);
    addText(body(), QStringLiteral("SpiderX"), fields.spiderX);
}

}  // namespace kaliro::nodes::editor
