#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace kaliro {

// Writes an error with its tag to the diagnostic log that the periodic upload
// collects. Never fails. Until the diagnostic file logger exists, entries go to the
// sink installed here (tests read it) and to the application logger.
void reportError(const QString& tag, const QString& error);
void reportError(const QString& tag, const std::exception& error);

using ErrorReportSink = std::function<void(const QString& tag, const QString& error)>;
// Replaces the sink and returns the previous one.
ErrorReportSink setErrorReportSink(ErrorReportSink sink);

}  // namespace kaliro
