#pragma once

namespace kaliro {

// Whether this process runs elevated: on Windows the process token's elevation, on
// Linux an effective user id of 0. Any failed query answers false. The host program
// and the elevation check plugin both ask through this one function, so they give the
// same answer within one process.
bool processIsElevated();

}  // namespace kaliro
