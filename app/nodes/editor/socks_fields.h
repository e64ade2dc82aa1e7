/*
 * Puts two text fields over a SOCKS message owned elsewhere; edits reach the message when
 * validate() runs.
 */
#pragma once

#include "app/nodes/editor/field_errors.h"

#include "zuel/proxy.pb.h"

namespace kaliro::nodes::editor {

// The SOCKS settings form: account name and password, any text, written by validate().
class SocksFields {
public:
    // Both texts are copied here once, so later changes to the message do not show in the form.
    explicit SocksFields(zuel::proxy::SocksClientConfig& message)
        : accountName(QString::fromStdString(message.name())), password(QString::fromStdString(message.password())),
          m_message(message)
    {
    }
    SocksFields(const SocksFields&) = delete;
    SocksFields& operator=(const SocksFields&) = delete;

    QString accountName;
    QString password;

    // Accepts whatever was typed and returns no errors; its effect is the write into the message.
    FieldErrors validate()
    {
        m_message.set_name(accountName.toStdString());
        m_message.set_password(password.toStdString());
        return {};
    }

private:
    zuel::proxy::SocksClientConfig& m_message;
};

}  // namespace kaliro::nodes::editor
