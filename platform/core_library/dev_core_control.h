#pragma once

// The development core's test-only control surface. Only tests resolve these; the
// application never does. Methods are named as the export ("StartApiServer",
// "GetElvoStatus") or as service and method ("Api.RttTest", "ClientService.ChangeSelector").

#include <cstdint>

#define DEVCORE_EXPORT extern "C" __attribute__((visibility("default")))

// Forgets every script and record and lets held calls go on; also zeroes the exit
// callback count and the allocation counters (blocks still live stay counted as live)
// and restores the download deadline.
DEVCORE_EXPORT void DevCoreReset(void);
// How long every download (Api.Download, Api.UpdateSubscription's fetches) may take in
// all; zero or less (and DevCoreReset) restores the 60 s default.
DEVCORE_EXPORT void DevCoreSetDownloadDeadline(int32_t milliseconds);
// The next `times` calls of `method` fail (times < 0: every call until reset, 0:
// clears). An export returns `message` as its error text (GetElvoStatus returns it
// as the state text); a gRPC method ends with status `code` and `message`.
DEVCORE_EXPORT void DevCoreFail(const char* method, int32_t code, const char* message, int32_t times);
// How `method` answers for `key`: the first hop's address for "Api.HandlerUsable",
// "Api.RttTest" and "ClientService.RttTest", an IP for "Api.GeoIP", a handler's tag
// for "Api.SpeedTest". After waiting `delayMs`, `kind` 0 does the method's own work,
// 1 answers with `reply` (the serialized response; for Api.GeoIP the country text),
// 2 fails with status `code` and `message` (Api.SpeedTest: the stream fails at that
// handler, after the results before it; Api.GeoIP: the whole call), 3 omits the key
// (Api.SpeedTest sends no result for it, Api.GeoIP's reply ends before it; unary
// methods do their own work). Kept until reset; a later script for the key replaces it.
DEVCORE_EXPORT void DevCoreScriptKey(const char* method, const char* key, int32_t kind, const void* reply, int32_t length,
                                     int32_t code, const char* message, int32_t delayMs);
// Calls of `method` wait (after being recorded) until it is released.
DEVCORE_EXPORT void DevCoreHold(const char* method);
DEVCORE_EXPORT void DevCoreRelease(const char* method);
// How often `method` was called since the last reset.
DEVCORE_EXPORT int32_t DevCoreCallCount(const char* method);
// How many calls of `method` wait on a hold right now.
DEVCORE_EXPORT int32_t DevCoreHeldCalls(const char* method);
// Copies the last request of `method` (the serialized message, or the path of
// StartService) into `buffer` when it fits; returns its length, -1 when none.
DEVCORE_EXPORT int32_t DevCoreLastRequest(const char* method, void* buffer, int32_t capacity);
// Sends a serialized CommunicateMessage / UserLogMessage to every open stream of the
// running core; returns how many streams received it, -1 when it does not parse.
DEVCORE_EXPORT int32_t DevCoreEmitCommunicate(const void* message, int32_t length);
// A line "ERR <text>" in the running core's error output (its redirectStdErr), as the
// core's own failures write it; nothing while no run has one.
DEVCORE_EXPORT void DevCoreWriteError(const char* text);
DEVCORE_EXPORT int32_t DevCoreEmitUserLog(const void* message, int32_t length);
// The running core's connection-log switches: -1 without a run, else bit 0 the log
// (userLog) and bit 1 the app ids (logAppId), as the configuration set them and
// ToggleUserLog / ToggleLogAppId changed them.
DEVCORE_EXPORT int32_t DevCoreUserLogSwitches(void);
// The running core ends on its own: its server stops before this returns, and the exit
// callback of an in-process run receives `message` from a library thread.
DEVCORE_EXPORT void DevCoreExit(const char* message);
// How many exit callbacks DevCoreExit has made since the last reset. A callback counts
// when DevCoreExit returns, so a count that stays put proves that none came.
DEVCORE_EXPORT int32_t DevCoreExitCallbacks(void);
// Blocks the library has handed out and taken back through FreeString/FreeBytes;
// bad frees are unknown pointers, second frees and frees with the wrong function.
DEVCORE_EXPORT int64_t DevCoreAllocations(void);
DEVCORE_EXPORT int64_t DevCoreFrees(void);
DEVCORE_EXPORT int64_t DevCoreBadFrees(void);
DEVCORE_EXPORT int64_t DevCoreLiveAllocations(void);
