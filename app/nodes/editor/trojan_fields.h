/*
 * Loads a Trojan password into an editable text and writes it back into the caller's message,
 * which must outlive the form, once validate() finds it not empty.
 */
#pragma once

#include "app/nodes/editor/field_errors.h"

#include "zuel/proxy.pb.h"

namespace kaliro::nodes::editor {

// The Trojan settings form: the password, written by validate().
class TrojanFields {
public:
    explicit TrojanFields(zuel::proxy::TrojanClientConfig& message)
        : password(QString::fromStdString(message.password())), m_message(message)
    {
    }
    TrojanFields(const TrojanFields&) = delete;
    TrojanFields& operator=(const TrojanFields&) = delete;

    QString password;

    // Key "Password".
    FieldErrors validate()
    {
        // Returns before the write, so the message keeps the password it had.
        if (password.isEmpty())
            return {{QStringLiteral("Password"), QStringLiteral("Password cannot be empty")}};
        m_message.set_password(password.toStdString());
        return {};
    }

private:
    zuel::proxy::TrojanClientConfig& m_message;
};

}  // namespace kaliro::nodes::editor
