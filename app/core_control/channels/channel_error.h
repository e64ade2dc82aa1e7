#pragma once

#include "platform/embedding/channel_value.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace kaliro::core_control {

// A failed call on a host or plugin channel, as the application sees it: the code,
// the message (none when the other side sent none) and the details (null when absent).
class ChannelError : public std::runtime_error {
public:
    ChannelError(QString code, std::optional<QString> message, embedding::ChannelValue details = {})
        : std::runtime_error((message ? *message : code).toStdString()),
          m_code(std::move(code)),
          m_message(std::move(message)),
          m_details(std::move(details))
    {
    }

    const QString& code() const { return m_code; }
    const std::optional<QString>& message() const { return m_message; }
    const embedding::ChannelValue& details() const { return m_details; }

private:
    QString m_code;
    std::optional<QString> m_message;
    embedding::ChannelValue m_details;
};

}  // namespace kaliro::core_control
