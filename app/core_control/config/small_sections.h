#pragma once

#include "app/core_control/config/config_environment.h"
#include "app/base/preference_store.h"

#include "zuel/config.pb.h"

#include <QByteArray>

#include <optional>

namespace kaliro::core_control {

// Debug logging to a file in the debug log directory when switched on; otherwise
// INFO with redaction, so that addresses and names stay out of the core's output.
zuel::LoggerConfig buildLogger(const PreferenceStore& prefs, ConfigEnvironment& environment);

// Where the core serves its ClientService: 127.0.0.1 on the given port.
zuel::GrpcConfig buildGrpc(const std::optional<QByteArray>& certificate, quint32 port);

zuel::DispatcherConfig buildDispatcher(const PreferenceStore& prefs);

zuel::SubscriptionConfig buildSubscription(const PreferenceStore& prefs);

zuel::PolicyConfig buildPolicy();

}  // namespace kaliro::core_control
