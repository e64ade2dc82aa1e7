#pragma once

#include "app/core_control/runner/message_port.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace kaliro::core_control {

// What crosses between the main side and the core worker: plain values and
// serialized bytes only, never an object of either side.

// main → worker: start the core with this configuration (the serialized
// ElvoConfig; the worker's own copy of the bytes).
struct StartCommand {
    int id = 0;
    QByteArray config;
};
// main → worker: stop the core.
struct StopCommand {
    int id = 0;
};
// main → worker: end the worker.
struct ShutdownCommand {};
// library thread → worker: the core called its exit callback. The text was copied
// (and freed) on the calling thread; `conversionError` is set when it could not be.
struct CoreExitedCommand {
    QString text;
    QString conversionError;
};
using WorkerCommand = std::variant<StartCommand, StopCommand, ShutdownCommand, CoreExitedCommand>;

// A failure inside the worker as the main side receives it: the failure's text and
// a stack text, which is always empty.
struct RemoteFailure {
    QString text;
    QString stackText;
};

// worker → main, first: where the worker receives its commands.
struct WorkerReady {
    PortAddress<WorkerCommand> commands;
};
// worker → main: the request `id` succeeded (no failure) or failed.
struct RequestResult {
    int id = 0;
    std::optional<RemoteFailure> failure;
};
// worker → main: the core called its exit callback with this text.
struct CoreExitMessage {
    QString text;
};
using WorkerResponse = std::variant<WorkerReady, RequestResult, CoreExitMessage>;

}  // namespace kaliro::core_control
