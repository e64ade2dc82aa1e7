#pragma once

#include <QString>

#include <stdexcept>

namespace kaliro::core_control {

// A failed core configuration build. Carries one finished text for the user, which
// the connect request shows after "Failed to start: ".
class ConfigException : public std::runtime_error {
public:
    explicit ConfigException(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

}  // namespace kaliro::core_control
