/*
 * Shows a Hysteria2 message as text fields and writes them back into the same message. The
 * constructor reads the message once; after that the typed text lives in the fields until
 * validate() parses it, and there is no separate build step. Text that cannot be read or is out of
 * range leaves the old value in the message and adds an error, so the message matches the form
 * only when the returned map is empty. The TLS form works directly on the message's TLS part.
 */
#include "app/nodes/editor/hysteria2_fields.h"

#include "app/base/localization.h"
#include "app/core_messages/field_range.h"
#include "app/core_messages/proxy_factories.h"
#include "app/nodes/editor/integer_text.h"

namespace kaliro::nodes::editor {

namespace {

using core_messages::QuicReceiveWindow;

// Same order as Hysteria2Fields::windows and hysteria2WindowLabels(); validate() pairs the three
// by index, so a change to one order must be made in all.
constexpr std::array<QuicReceiveWindow, 4> kWindows{QuicReceiveWindow::initialStream, QuicReceiveWindow::maxStream,
                                                    QuicReceiveWindow::initialConnection,
                                                    QuicReceiveWindow::maxConnection};

// 64-bit, so that the product in windowText() does not wrap at 32 bits.
constexpr std::uint64_t kMiB = 1048576;

QString windowText(std::uint32_t mebibytes, std::uint64_t bytes)
{
    // A nonzero older field wins over the byte field: 8 is shown as 8388608.
    return QString::number(mebibytes != 0 ? mebibytes * kMiB : bytes);
}

QString numberOrEmpty(std::uint32_t value)
{
    return value == 0 ? QString() : QString::number(value);
}

// Empty writes 0; otherwise the number, or none with "Invalid number".
std::optional<std::int64_t> readNumber(const QString& text, const QString& key, FieldErrors& errors)
{
    if (text.isEmpty())
        return 0;
    std::optional<std::int64_t> value = parseDecimalInteger(text);
    if (!value)
        errors.insert(key, QStringLiteral("Invalid number"));
    return value;
}

}  // namespace

const std::array<QString, 4>& hysteria2WindowLabels()
{
    static const std::array<QString, 4> labels{
        QStringLiteral("Initial Stream Receive Window"), QStringLiteral("Max Stream Receive Window"),
        QStringLiteral("Initial Connection Receive Window"), QStringLiteral("Max Connection Receive Window")};
    return labels;
}

// The message is held by reference and must outlive the form. mutable_tlsconfig() creates the TLS
// part when the message has none, so the TLS form has something to edit.
Hysteria2Fields::Hysteria2Fields(zuel::proxy::Hysteria2ClientConfig& message)
    : password(QString::fromStdString(message.auth())),
      maxIdleTimeout(QString::number(message.quic().maxidletimeout())),
      keepAlivePeriod(QString::number(message.quic().keepaliveperiod())),
      tx(numberOrEmpty(message.bandwidth().maxtx())), rx(numberOrEmpty(message.bandwidth().maxrx())),
      salamanderPassword(QString::fromStdString(message.obfs().salamander().password())), m_message(message),
      m_tls(std::make_unique<TlsFields>(*message.mutable_tlsconfig(), false))
{
    const zuel::proxy::QuicConfig& quic = message.quic();
    windows = {windowText(quic.initialstreamreceivewindow(), quic.initialstreamreceivewindowbytes()),
               windowText(quic.maxstreamreceivewindow(), quic.maxstreamreceivewindowbytes()),
               windowText(quic.initialconnectionreceivewindow(), quic.initialconnectionreceivewindowbytes()),
               windowText(quic.maxconnectionreceivewindow(), quic.maxconnectionreceivewindowbytes())};
}

FieldErrors Hysteria2Fields::validate()
{
    FieldErrors errors;
    zuel::proxy::QuicConfig& quic = *m_message.mutable_quic();
    m_message.set_auth(password.toStdString());

    for (std::size_t i = 0; i < windows.size(); ++i) {
        // An optional holding 0 still counts as true here, so emptying a field writes 0 instead of
        // keeping the old window. Unreadable text skips the write, and a negative number throws
        // from checkedUint64().
        if (const std::optional<std::int64_t> bytes = readNumber(windows[i], hysteria2WindowLabels()[i], errors))
            core_messages::setReceiveWindowBytes(quic, kWindows[i], checkedUint64(*bytes, "QuicConfig receive window"));
    }

    const QString idleKey = QStringLiteral("Max Idle Timeout");
    if (const std::optional<std::int64_t> idle = readNumber(maxIdleTimeout, idleKey, errors)) {
        // Empty text means 0 and skips the range check, while a typed 0 is refused. The limits 4
        // and 120 are themselves accepted.
        if (!maxIdleTimeout.isEmpty() && (*idle < 4 || *idle > 120))
            errors.insert(idleKey, QStringLiteral("需在[4, 120]之间"));
        else
            quic.set_maxidletimeout(static_cast<std::uint32_t>(*idle));
    }
    const QString keepAliveKey = QStringLiteral("Keep Alive Period");
    if (const std::optional<std::int64_t> keepAlive = readNumber(keepAlivePeriod, keepAliveKey, errors)) {
        // Same rule as for the idle timeout, with 2 and 60 accepted. The cast below cannot lose
        // digits, since the value is either 0 or within these limits.
        if (!keepAlivePeriod.isEmpty() && (*keepAlive < 2 || *keepAlive > 60))
            errors.insert(keepAliveKey, tr2(QStringLiteral("Need to be between 2 and 60"), QStringLiteral("必须在2到60之间")));
        else
            quic.set_keepaliveperiod(static_cast<std::uint32_t>(*keepAlive));
    }

    // A negative number or one above 4294967295 is not reported in `errors` but throws, and what
    // was written before it stays in the message.
    if (const std::optional<std::int64_t> maxTx = readNumber(tx, QStringLiteral("Tx"), errors))
        m_message.mutable_bandwidth()->set_maxtx(core_messages::checkedUint32(*maxTx, "BandwidthConfig.maxTx"));
    if (const std::optional<std::int64_t> maxRx = readNumber(rx, QStringLiteral("Rx"), errors))
        m_message.mutable_bandwidth()->set_maxrx(core_messages::checkedUint32(*maxRx, "BandwidthConfig.maxRx"));

    m_message.mutable_obfs()->mutable_salamander()->set_password(salamanderPassword.toStdString());
    // The TLS form's keys get the "tls." prefix here, so its messages do not collide with this
    // form's own.
    addErrors(errors, QStringLiteral("tls"), m_tls->validate());
    return errors;
}

}  // namespace kaliro::nodes::editor
