#pragma once

#include "app/base/error.h"

namespace kaliro::core_control {

// A failure of the core runner itself ("Elvo is not stopped", "Closed", ...).
class CoreRunnerError : public Error {
public:
    using Error::Error;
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

}  // namespace kaliro::core_control
