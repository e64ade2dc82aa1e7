#pragma once

#include <QFuture>

namespace kaliro::logs {

// Diagnostic log sharing: the diagnostic file logger and the periodic, signed upload
// of its log, switched by the preference shareLog (absent means on).
//
// Not built yet: the diagnostic file logger and the upload service. Until they exist
// only the switch is kept: the preference and the state that starting or stopping
// them will follow.

// Enables sharing when shareLog is absent or true, disables it otherwise; writes
// nothing. Fails when the preferences are not initialised.
QFuture<void> initLogSharing();

// Stores the value in shareLog first, then starts (true) or stops (false) sharing.
// Fails when the preferences are not initialised.
QFuture<void> setLogSharing(bool enable);

// Whether sharing runs; false until initLogSharing or setLogSharing has run.
bool logSharingEnabled();

}  // namespace kaliro::logs
