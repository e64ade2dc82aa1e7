#pragma once

#include <QString>

#include <stdexcept>

namespace kaliro::core_control {

// A failure of the core library: a load error, a missing export, or a non-empty
// error text of an export, carried exactly so that callers can search it.
class CoreLibraryError : public std::runtime_error {
public:
    explicit CoreLibraryError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

}  // namespace kaliro::core_control
