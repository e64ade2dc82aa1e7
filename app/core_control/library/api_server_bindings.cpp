/*
 * Passes the serialized configuration to the library's start export and has the returned text
 * freed by the same library.
 */
#include "app/core_control/library/api_server_bindings.h"

#include "app/core_control/library/library_text.h"

namespace kaliro::core_control {

void startApiServer(ApiServerBindings& bindings, const QByteArray& serializedConfig)
{
    callWithBuffer(
        serializedConfig, [&](void* buffer, int32_t length) { return bindings.startApiServer(buffer, length); },
        [&](char* text) { bindings.freeString(text); });
}

}  // namespace kaliro::core_control
