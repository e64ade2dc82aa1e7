#pragma once

#include <QString>

#include <functional>

namespace kaliro {

// An exception the UI framework caught where nobody else would (a slot of a view):
// its text, where it came from (the view's class), a summary and a stack text (empty:
// C++ exceptions carry none).
struct FrameworkErrorDetails {
    QString exception;
    QString library;
    QString summary;
    QString stack;
};

// Hands the details to the handler log sharing installs; without one they go to the
// application logger only. Never throws.
void reportFrameworkError(const FrameworkErrorDetails& details);
using FrameworkErrorHandler = std::function<void(const FrameworkErrorDetails&)>;
// Replaces the handler and returns the previous one.
FrameworkErrorHandler setFrameworkErrorHandler(FrameworkErrorHandler handler);

}  // namespace kaliro
