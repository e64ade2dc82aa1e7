/*
 * Obtains a TLS certificate from the core library and parses it into a message. generateTls opens
 * the library and wraps the result of generateTlsWith in a future, while generateTlsWith checks
 * the native result and hands its memory back.
 */
#include "app/core_control/library/generate_tls.h"

#include "app/core_control/library/core_library_error.h"
#include "app/core_control/library/core_library_path.h"
#include "app/core_control/library/library_text.h"

#include <QPromise>

namespace kaliro::core_control {

zuel::tls::Certificate generateTlsWith(ApiServerBindings& bindings)
{
    const GenerateTlsResult result = bindings.generateTls();
    const QString error = takeLibraryText(result.error, [&](char* text) { bindings.freeString(text); });
    if (!error.isEmpty())
        throw CoreLibraryError(error);
    if (result.length < 0)
        throw CoreLibraryError(QStringLiteral("the core library returned TLS material of negative length"));
    // Null data with length 0 passes this check and goes to the parser as empty input.
    if (result.data == nullptr && result.length > 0)
        throw CoreLibraryError(QStringLiteral("the core library returned no TLS material"));
    zuel::tls::Certificate certificate;
    const bool parsed = certificate.ParseFromArray(result.data, result.length);
    // Parsing has copied the content into the message, so the buffer can go back now, before the
    // check below may throw.
    if (result.data)
        bindings.freeBytes(result.data);
    if (!parsed)
        throw CoreLibraryError(QStringLiteral("the TLS material of the core library does not parse"));
    return certificate;
}

// The work is done on the calling thread before the function returns, so the future is already
// finished; failures of opening, generating or parsing are carried in it, not thrown here.
QFuture<zuel::tls::Certificate> generateTls()
{
    QPromise<zuel::tls::Certificate> promise;
    QFuture<zuel::tls::Certificate> future = promise.future();
    promise.start();
    try {
        ApiServerBindings bindings = ApiServerBindings::open(coreLibraryPath());
        promise.addResult(generateTlsWith(bindings));
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
    return future;
}

}  // namespace kaliro::core_control
