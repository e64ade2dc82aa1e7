/*
 * Edits a copy of the stored download connection. The constructor fills the text fields and the
 * nested forms from that copy, validate() gathers the messages of all parts, and buildConfig()
 * writes the parts over a fresh copy.
 */
#include "app/nodes/editor/download_settings_fields.h"

#include "app/core_messages/field_range.h"
#include "app/nodes/editor/integer_text.h"

namespace kaliro::nodes::editor {

using zuel::transport::protocols::splithttp::DownConfig;

DownloadSettingsFields::DownloadSettingsFields(const DownConfig* stored)
{
    if (stored)
        m_stored = *stored;
    address = QString::fromStdString(m_stored.address());
    // Port 0 is shown as empty text, which validate() reports as missing.
    port = m_stored.port() == 0 ? QString() : QString::number(m_stored.port());
    m_xhttp = std::make_unique<SplitHttpFields>(&m_stored.xhttpconfig(), true);
    m_security = securityFieldsOf(m_stored);
}

FieldErrors DownloadSettingsFields::validate()
{
    FieldErrors errors;
    // Hexadecimal is read too: 0x1BB gives 443.
    const std::optional<std::int64_t> number = parseIntegerLiteral(port);
    if (!number || *number == 0)
        errors.insert(QStringLiteral("Port"), QStringLiteral("Port is required"));
    addErrors(errors, QStringLiteral("xhttp"), m_xhttp->validate());
    // These keys carry their own part's prefix already, so none is added.
    errors.insert(m_security->validate());
    return errors;
}

DownConfig DownloadSettingsFields::buildConfig() const
{
    // Starting from the stored message keeps the settings this form does not show.
    DownConfig config = m_stored;
    config.set_address(address.toStdString());
    config.set_port(core_messages::checkedUint32(parseIntegerLiteral(port).value_or(0), "DownConfig.port"));
    *config.mutable_xhttpconfig() = m_xhttp->buildConfig();
    writeSecurity(*m_security, config);
    return config;
}

}  // namespace kaliro::nodes::editor
