/*
 * Puts a small form over a Shadowsocks message owned elsewhere. The password is a text copy that
 * reaches the message in validate(), while the cipher is read from and written to the message
 * directly.
 */
#pragma once

#include "app/nodes/editor/field_errors.h"

#include "zuel/proxy.pb.h"

#include <QList>

namespace kaliro::nodes::editor {

// The Shadowsocks settings form: the password (any text, written by validate())
// and the cipher (written at once).
class ShadowsocksFields {
public:
    // The message must outlive this form, which keeps a reference to it; the password is read
    // once, here.
    explicit ShadowsocksFields(zuel::proxy::ShadowsocksClientConfig& message)
        : password(QString::fromStdString(message.password())), m_message(message)
    {
    }
    ShadowsocksFields(const ShadowsocksFields&) = delete;
    ShadowsocksFields& operator=(const ShadowsocksFields&) = delete;

    QString password;

    zuel::proxy::CipherType cipher() const { return m_message.ciphertype(); }
    void setCipher(zuel::proxy::CipherType cipher) { m_message.set_ciphertype(cipher); }

    // Must run before the message is used, or it still holds the old password; it reports no
    // errors.
    FieldErrors validate()
    {
        m_message.set_password(password.toStdString());
        return {};
    }

private:
    zuel::proxy::ShadowsocksClientConfig& m_message;
};

inline QList<zuel::proxy::CipherType> shadowsocksCipherChoices()
{
    return {zuel::proxy::AES_128_GCM, zuel::proxy::AES_256_GCM, zuel::proxy::CHACHA20_POLY1305, zuel::proxy::NONE};
}

}  // namespace kaliro::nodes::editor
