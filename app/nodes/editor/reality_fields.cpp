/*
 * Copies the REALITY settings into text fields and writes them back into the same message in
 * validate(), which is the single place here that changes it.
 */
#include "app/nodes/editor/reality_fields.h"

#include "app/base/localization.h"

namespace kaliro::nodes::editor {

RealityFields::RealityFields(zuel::transport::security::reality::RealityConfig& message)
    : serverName(QString::fromStdString(message.servername())),
      fingerprint(QString::fromStdString(message.fingerprint())), publicKey(QString::fromStdString(message.pbk())),
      shortId(QString::fromStdString(message.sid())), spiderX(QString::fromStdString(message.spiderx())),
      m_message(message)
{
}

FieldErrors RealityFields::validate()
{
    FieldErrors errors;
    // These three are written unchecked, even when a check below fails.
    m_message.set_servername(serverName.toStdString());
    m_message.set_fingerprint(fingerprint.toStdString());
    m_message.set_sid(shortId.toStdString());
    // An empty key is reported and not written, so the message keeps its earlier key.
    if (publicKey.isEmpty())
        errors.insert(QStringLiteral("Public Key"), tr2(QStringLiteral("Empty"), QStringLiteral("空")));
    else
        m_message.set_pbk(publicKey.toStdString());
    // Empty text is allowed; otherwise a leading slash is required, so "/a" is stored and "a" is
    // refused.
    if (!spiderX.isEmpty() && !spiderX.startsWith(QLatin1Char('/')))
        errors.insert(QStringLiteral("SpiderX"), QStringLiteral("Invalid"));
    else
        m_message.set_spiderx(spiderX.toStdString());
    return errors;
}

}  // namespace kaliro::nodes::editor
