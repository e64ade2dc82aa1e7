#pragma once

#include "platform/embedding/binary_messenger.h"

#include <memory>

// The engine's plugin registrar as a plugin library's exported registration function
// receives it: an opaque handle with C linkage, one per plugin name.
extern "C" {
typedef struct KaliroPluginRegistrar* KaliroPluginRegistrarRef;
}

namespace kaliro::embedding {

// Base of every native plugin object; the registrar owns it once it is handed over.
class Plugin {
public:
    virtual ~Plugin() = default;
};

// What a plugin gets from the engine: the messenger on which it installs its channel
// handlers, and a place that keeps the plugin alive as long as the engine.
class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
    virtual BinaryMessenger& messenger() = 0;
    virtual void addPlugin(std::unique_ptr<Plugin> plugin) = 0;

    KaliroPluginRegistrarRef handle() { return reinterpret_cast<KaliroPluginRegistrarRef>(this); }
    static PluginRegistrar* fromHandle(KaliroPluginRegistrarRef handle)
    {
        return reinterpret_cast<PluginRegistrar*>(handle);
    }
};

}  // namespace kaliro::embedding
