/*
 * Copies the texts of a TlsConfig into editable strings and, on validate(), writes them back into
 * the same message. The constructor also keeps the root CA and SHA256 texts as first shown, and
 * validate() compares with those copies to decide whether a stored list is replaced. Fields are
 * written one by one, so one that fails keeps its old value in the message while the others are
 * already updated.
 */
#include "app/nodes/editor/tls_fields.h"

#include <QRegularExpression>
#include <QStringList>

namespace kaliro::nodes::editor {

namespace {

const QStringList kNextProtocols{QStringLiteral("http/1.1"), QStringLiteral("h2"), QStringLiteral("h3")};

}  // namespace

TlsFields::TlsFields(zuel::tls::TlsConfig& message, bool showsNextProtocol)
    : serverName(QString::fromStdString(message.servername())), fingerprint(QString::fromStdString(message.imitate())),
      m_message(message), m_showsNextProtocol(showsNextProtocol)
{
    QStringList protocols;
    for (const std::string& protocol : message.nextprotocol())
        protocols.append(QString::fromStdString(protocol));
    nextProtocol = protocols.join(QLatin1Char(','));
    if (!message.rootcas().empty())
        rootCa = QString::fromUtf8(message.rootcas(0).certificate());
    if (!message.pinnedpeercertificatechainsha256().empty()) {
        const std::string& first = message.pinnedpeercertificatechainsha256(0);
        sha256 = QString::fromLatin1(QByteArray(first.data(), qsizetype(first.size())).toHex());
    }
    // Taken after the conversion to text, so an untouched field compares equal even if the
    // conversion did not keep every byte.
    m_shownRootCa = rootCa;
    m_shownSha256 = sha256;
}

FieldErrors TlsFields::validate()
{
    FieldErrors errors;
    m_message.set_servername(serverName.toStdString());
    m_message.set_imitate(fingerprint.toStdString());

    if (m_showsNextProtocol) {
        // Splitting an empty text gives one empty item, which kNextProtocols lacks, so emptiness
        // is tested apart. Items are matched exactly: "h2,h3" passes, "h2, h3" fails on the space.
        const QStringList items = nextProtocol.split(QLatin1Char(','));
        if (nextProtocol.isEmpty()) {
            m_message.clear_nextprotocol();
        } else if (std::all_of(items.begin(), items.end(), [](const QString& item) { return kNextProtocols.contains(item); })) {
            m_message.clear_nextprotocol();
            for (const QString& item : items)
                m_message.add_nextprotocol(item.toStdString());
        } else {
            errors.insert(QStringLiteral("Next Protocol"), QStringLiteral("Invalid"));
        }
    }

    if (rootCa != m_shownRootCa) {
        m_message.clear_rootcas();
        if (!rootCa.isEmpty())
            m_message.add_rootcas()->set_certificate(rootCa.toUtf8().toStdString());
    }

    // Digits must come in pairs: "ab12" passes, "abc" does not. An empty text passes too and
    // clears the list.
    static const QRegularExpression hex(QStringLiteral("^([0-9a-fA-F]{2})*$"));
    if (sha256 != m_shownSha256) {
        if (!hex.match(sha256).hasMatch()) {
            errors.insert(QStringLiteral("SHA256"), QStringLiteral("Invalid"));
        } else {
            m_message.clear_pinnedpeercertificatechainsha256();
            if (!sha256.isEmpty())
                m_message.add_pinnedpeercertificatechainsha256(QByteArray::fromHex(sha256.toLatin1()).toStdString());
        }
    }
    return errors;
}

}  // namespace kaliro::nodes::editor
