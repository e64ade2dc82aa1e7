#pragma once

#include "platform/embedding/plugin_registrar.h"

#if defined(_WIN32)
#if defined(ELVO_WINDOWS_PLUGIN_IMPLEMENTATION)
#define ELVO_WINDOWS_PLUGIN_EXPORT __declspec(dllexport)
#else
#define ELVO_WINDOWS_PLUGIN_EXPORT __declspec(dllimport)
#endif
#else
#define ELVO_WINDOWS_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// The library's only export: registers the plugin with the registrar the host obtained
// for the plugin name "ElvoWindowsPluginCApi".
ELVO_WINDOWS_PLUGIN_EXPORT void ElvoWindowsPluginCApiRegisterWithRegistrar(KaliroPluginRegistrarRef registrar);

}
