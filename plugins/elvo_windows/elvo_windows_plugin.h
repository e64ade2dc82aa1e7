#pragma once

#include "plugins/elvo_windows/elvo_windows_api.h"
#include "platform/embedding/plugin_registrar.h"

#include <functional>

namespace elvo_windows {

// The native half of the elvo_windows package: answers whether the process runs
// elevated. Owned by the registrar once registered.
class ElvoWindowsPlugin final : public kaliro::embedding::Plugin, public ElvoWindowsApi {
public:
    using ElevationQuery = std::function<bool()>;

    // The query is the process's own unless a test gives another.
    explicit ElvoWindowsPlugin(ElevationQuery query = {});

    static void registerWithRegistrar(kaliro::embedding::PluginRegistrar& registrar, ElevationQuery query = {});

    kaliro::embedding::ChannelResult<bool> isRunningAsAdmin() override;

private:
    ElevationQuery m_query;
};

}  // namespace elvo_windows
