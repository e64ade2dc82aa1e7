#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace kaliro {

// A failure that carries one finished text for the user and the logs; the errors of
// the subsystems (configuration, core library, runner) derive from it.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// The text of any failure: an Error's own text, else what() of a standard exception.
QString errorText(const std::exception_ptr& error);

}  // namespace kaliro
