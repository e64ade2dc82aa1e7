#pragma once

#include "app/core_control/library/api_server_bindings.h"

#include "zuel/tls.pb.h"

#include <QFuture>

namespace kaliro::core_control {

// Fresh TLS material from the core library: a certificate and its private key
// (both PEM, in `certificate` and `key`). Frees the error text with FreeString and,
// on success only, the data block with FreeBytes after parsing it. Throws
// CoreLibraryError.
zuel::tls::Certificate generateTlsWith(ApiServerBindings& bindings);

// Opens the library at coreLibraryPath() and generates material. Asynchronous in
// form, done before it returns: the future is finished, with the material or the error.
QFuture<zuel::tls::Certificate> generateTls();

}  // namespace kaliro::core_control
