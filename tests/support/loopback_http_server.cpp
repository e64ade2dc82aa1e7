/*
 * Runs an HTTP or HTTPS server on the loopback address for a test, and makes the TLS key and
 * certificate in memory. The constructor prepares the certificate if the scheme needs one,
 * installs the routes, binds a port and only then starts the listening thread; the destructor
 * stops the server and joins that thread. The same certificate builder serves
 * loopbackTestCertificate(), which hands out PEM text instead of a server. A failed step that is
 * checked with require() surfaces as a std::runtime_error.
 */
#include "tests/support/loopback_http_server.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <stdexcept>

namespace kaliro::testenv {
namespace {

// The free function is a template argument, so the deleter holds no state and needs no pointer
// passed at construction.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;

void require(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test TLS material: ") + what);
}

void addExtension(X509* cert, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject here, since it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    require(ext && X509_add_ext(cert, ext, -1) == 1, "extension");
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

// A P-256 key and a certificate for 127.0.0.1 that is its own CA, valid for a day.
std::pair<KeyPtr, CertPtr> selfSignedLoopbackCertificate()
{
    KeyPtr key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key");
    CertPtr cert(X509_new());
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    require(cert && X509_set_version(cert.get(), 2) == 1, "certificate");
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Starting 60 seconds in the past keeps a client with a slightly slow clock from finding the
    // certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 60 * 60);
    // This points into the certificate, so the entry added below changes it directly and the name
    // must not be freed.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("loopback test CA"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key.get());
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    // Clients that connect to an IP address match it against this entry, not against the common
    // name.
    addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1");
    // Signing comes last because the signature covers every field set above. X509_sign returns the
    // signature's length, hence > 0 and not == 1.
    require(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");
    return {std::move(key), std::move(cert)};
}

std::string pemOf(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // `data` points into the BIO's own buffer, so the text is copied out before BIO_free.
    std::string pem(data, static_cast<size_t>(size));
    BIO_free(bio);
    return pem;
}

}  // namespace

LoopbackCertificate loopbackTestCertificate()
{
    auto [key, cert] = selfSignedLoopbackCertificate();
    BIO* bio = BIO_new(BIO_s_mem());
    // No cipher is given, so the key is written unencrypted and can be read without a passphrase.
    require(PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string keyPem(data, static_cast<size_t>(size));
    BIO_free(bio);
    return {pemOf(cert.get()), std::move(keyPem)};
}

LoopbackHttpServer::LoopbackHttpServer(const std::function<void(httplib::Server&)>& routes, Scheme scheme) : m_scheme(scheme)
{
    if (scheme == Scheme::https) {
        auto [key, cert] = selfSignedLoopbackCertificate();
        m_caPem = pemOf(cert.get());
        // The server keeps its own references to both.
        m_server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
        require(m_server->is_valid(), "server");
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    // Routes are in place before the server listens, so no request can meet a partly filled table.
    routes(*m_server);
    // Binding here, not on the thread, makes the chosen port known before the constructor returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() acts on a running server; if the destructor could call it earlier, the stop might be
    // missed and join() would not return.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Stopping makes listen_after_bind() return, which lets join() finish; a std::thread destroyed
    // while joinable would end the program.
    m_server->stop();
    m_thread.join();
}

QString LoopbackHttpServer::url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2")
               .arg(m_scheme == Scheme::https ? QStringLiteral("https") : QStringLiteral("http"))
               .arg(m_port) +
           path;
}

}  // namespace kaliro::testenv
