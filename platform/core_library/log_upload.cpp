/*
 * Sends a log body to an https endpoint in one blocking POST and turns each failure it detects
 * into an exception through fail. postLogUpload checks scheme and size first, takes host, port and
 * path out of the URL by hand, then sets up the TLS client, so a URL it refuses never leads to a
 * connection. A CA text in the request is read by storeOf into a certificate store that the client
 * then owns.
 */
#include "platform/core_library/log_upload.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <stdexcept>
#include <string>

namespace kaliro::devcore {
namespace {

constexpr int kConnectSeconds = 10;
constexpr int kTransferSeconds = 30;

[[noreturn]] void fail(const std::string& reason) { throw std::runtime_error("log upload failed: " + reason); }

// Every certificate of the PEM text in a store of its own; the client takes it over.
X509_STORE* storeOf(const std::string& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509_STORE* store = X509_STORE_new();
    int added = 0;
    // The read returns null at the end of the text or at a certificate it cannot decode, and
    // either ends the loop.
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        added += X509_STORE_add_cert(store, cert) == 1;
        // The store holds its own reference, so this one is released whether or not the add
        // succeeded.
        X509_free(cert);
    }
    BIO_free(bio);
    if (added == 0) {
        X509_STORE_free(store);
        fail("the CA certificate cannot be read");
    }
    return store;
}

}  // namespace

void postLogUpload(const zuel::api::UploadLogRequest& request)
{
    const std::string& url = request.url();
    constexpr std::string_view kScheme = "https://";
    if (url.rfind(kScheme, 0) != 0)
        fail("only https URLs are accepted");
    if (request.body().size() > kMaxLogUploadBody)
        fail("the body is larger than " + std::to_string(kMaxLogUploadBody) + " bytes");
    const size_t hostEnd = url.find_first_of("/?#", kScheme.size());
    const std::string authority = url.substr(kScheme.size(), hostEnd - kScheme.size());
    // The fragment is dropped: /up?a=1#x becomes /up?a=1, while a bare ?a=1 gets its slash below.
    std::string path = hostEnd == std::string::npos ? "/" : url.substr(hostEnd, url.find('#', hostEnd) - hostEnd);
    if (path.front() != '/')
        path = '/' + path;  // not insert(): GCC 12 warns falsely of an overlapping copy there
    std::string host = authority;
    int port = 443;
    // A colon counts as the port separator only when no bracket closes after it: [::1]:8443 gives
    // port 8443, while [::1] keeps 443.
    if (const size_t colon = authority.rfind(':'); colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
        host = authority.substr(0, colon);
        try {
            port = std::stoi(authority.substr(colon + 1));
        } catch (const std::exception&) {
            fail("the URL has no valid port");
        }
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty())
        fail("the URL has no host");

    httplib::SSLClient client(host, port);
    if (!client.is_valid())
        fail("no TLS client");
    client.enable_server_certificate_verification(true);
    if (!request.ca().empty())
        client.set_ca_cert_store(storeOf(request.ca()));
    client.set_connection_timeout(kConnectSeconds);
    client.set_read_timeout(kTransferSeconds);
    client.set_write_timeout(kTransferSeconds);
    const httplib::Headers headers{{kLogSignatureHeader, request.secret()}, {kLogVersionHeader, request.version()}};
    const auto result = client.Post(path, headers, request.body(), "application/json");
    if (!result)
        fail(httplib::to_string(result.error()));
    if (result->status < 200 || result->status >= 300)
        fail("the endpoint answered " + std::to_string(result->status));
}

}  // namespace kaliro::devcore
