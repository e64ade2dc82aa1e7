#pragma once

#include <QString>

#include <stdexcept>

namespace kaliro::core_control {

// A failure of the core runner itself ("Elvo is not stopped", "Closed", ...).
class CoreRunnerError : public std::runtime_error {
public:
    explicit CoreRunnerError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A request that failed inside the core worker: the failure's text, and a stack text
// that the worker leaves empty.
class RemoteError : public CoreRunnerError {
public:
    RemoteError(const QString& text, const QString& stackText) : CoreRunnerError(text), m_stackText(stackText) {}
    const QString& stackText() const { return m_stackText; }

private:
    QString m_stackText;
};

// The text of any failure, for the console and for callers that show it.
QString errorText(const std::exception_ptr& error);

}  // namespace kaliro::core_control
