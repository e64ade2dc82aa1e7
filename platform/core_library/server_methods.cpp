/*
 * Answers server management calls on the local machine, using generated keys and local readings in
 * place of a remote login. A handler that is given an address asks scriptedAnswer first and
 * returns whatever that yields. Unscripted action, deploy and monitor calls then pass through
 * refusedLogin, which compares the caller's key with the one hostKeyOf keeps for the address, so a
 * client has to fetch that key first. The key map lasts as long as the process and is shared by
 * concurrent calls under a mutex. The OpenSSL helpers throw on failure, and the two generating
 * handlers turn that into an INTERNAL status.
 */
#include "platform/core_library/server_methods.h"

#include "platform/core_library/call_gate.h"

#include <google/protobuf/struct.pb.h>
#include <google/protobuf/util/json_util.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/statvfs.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

namespace kaliro::devcore {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Suits key types that need no parameters before generation, such as Ed25519 and X25519. Failure
// throws, so the result is never null.
Pkey newKey(int type)
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(type, nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 || EVP_PKEY_keygen(ctx.get(), &key) <= 0)
        throw std::runtime_error("key generation failed");
    return Pkey(key);
}

// Raw Ed25519 and X25519 keys are 32 bytes in either half, so one buffer size serves both. OpenSSL
// takes size as the room available and writes back the length used.
std::string rawKey(EVP_PKEY* key, bool privateKey)
{
    std::string bytes(32, '\0');
    size_t size = bytes.size();
    const int ok = privateKey ? EVP_PKEY_get_raw_private_key(key, reinterpret_cast<unsigned char*>(bytes.data()), &size)
                              : EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(bytes.data()), &size);
    if (ok != 1)
        throw std::runtime_error("cannot read the raw key");
    bytes.resize(size);
    return bytes;
}

// Base64 with the URL alphabet and no padding. A 32-byte key makes 10 groups of three and leaves
// two bytes over, so it gives 40 + 3 = 43 characters.
std::string base64Url(const std::string& bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Without the casts, a byte of 0x80 or more could be sign-extended over its neighbours.
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    // A single byte 0x4D becomes 0x4D0000, whose top two sextets are 19 and 16: "TQ".
    if (bytes.size() - i == 1) {
        const unsigned v = (unsigned char)bytes[i] << 16;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
    } else if (bytes.size() - i == 2) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
    }
    return out;
}

// The length goes first as four big-endian bytes: the 11 characters of "ssh-ed25519" follow 00 00
// 00 0B.
void appendSshString(std::string& out, const std::string& text)
{
    const uint32_t n = uint32_t(text.size());
    out += char(n >> 24);
    out += char(n >> 16);
    out += char(n >> 8);
    out += char(n);
    out += text;
}

// One Ed25519 host key per address, made on first use.
std::string hostKeyOf(const std::string& address)
{
    static std::mutex mutex;
    static std::map<std::string, std::string> keys;
    // The lock also covers the generation, so two first calls for one address cannot make
    // different keys.
    std::lock_guard lock(mutex);
    auto found = keys.find(address);
    if (found != keys.end())
        return found->second;
    const Pkey key = newKey(EVP_PKEY_ED25519);
    std::string wire;
    appendSshString(wire, "ssh-ed25519");
    // The stored value is binary, 4 + 11 + 4 + 32 = 51 bytes, and holds the public half only.
    appendSshString(wire, rawKey(key.get(), false));
    keys.emplace(address, wire);
    return wire;
}

// What an SSH client reports before it would log in.
std::optional<grpc::Status> refusedLogin(const zuel::api::ServerSshConfig& config)
{
    if (config.serverpubkey().empty())
        return grpc::Status(grpc::StatusCode::UNAVAILABLE, "ssh: handshake failed: ssh: no host key to verify the server against");
    // An address not seen before gets its key in this call, so a key the caller brought from
    // elsewhere does not match.
    if (config.serverpubkey() != hostKeyOf(config.address()))
        return grpc::Status(grpc::StatusCode::UNAVAILABLE, "ssh: handshake failed: knownhosts: key mismatch");
    return std::nullopt;
}

// The void pointer lets one helper drive the PEM writers for certificates and keys. The text is
// copied out because the BIO owns its memory and frees it on return.
std::string pemOf(int (*write)(BIO*, void*), void* what)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || write(bio.get(), what) != 1)
        throw std::runtime_error("cannot write PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, size_t(size));
}

// Reads the counters since boot, summed over all CPUs, with I/O wait counted as idle. One reading
// gives no current load, so machineSample takes two and uses the difference.
unsigned long long cpuBusy(unsigned long long& total)
{
    std::ifstream stat("/proc/stat");
    std::string cpu;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
    total = user + nice + system + idle + iowait + irq + softirq + steal;
    return total - idle - iowait;
}

void readNet(unsigned long long& received, unsigned long long& sent)
{
    std::ifstream dev("/proc/net/dev");
    std::string line;
    received = sent = 0;
    while (std::getline(dev, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        name.erase(0, name.find_first_not_of(' '));
        if (name == "lo")
            continue;
        std::istringstream fields(line.substr(colon + 1));
        unsigned long long v[16] = {};
        for (auto& f : v)
            fields >> f;
        // Eight receive fields come before eight transmit fields, and both groups start with the
        // byte count.
        received += v[0];
        sent += v[8];
    }
}

}  // namespace

// Blocks for the length of window to measure the CPU. Network speeds span the time since the
// previous call instead, through counters, which is overwritten here. While first is true,
// counters holds no earlier reading and the speeds stay unset.
zuel::api::MonitorServerResponse machineSample(std::chrono::milliseconds window, MachineCounters& counters, bool first)
{
    zuel::api::MonitorServerResponse sample;
    unsigned long long total0 = 0, total1 = 0;
    const unsigned long long busy0 = cpuBusy(total0);
    std::this_thread::sleep_for(window);
    const unsigned long long busy1 = cpuBusy(total1);
    // With 200 ticks passed and 50 of them busy, 50 * 100 / 200 gives 25 percent. If no tick
    // passed, the field stays unset and nothing is divided by zero.
    if (total1 > total0)
        sample.set_cpu(uint32_t((busy1 - busy0) * 100 / (total1 - total0)));

    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    unsigned long long value = 0, totalKb = 0, availableKb = 0;
    std::string unit;
    // Lines without a unit, such as HugePages_Total, upset the three-part reading and end the
    // loop; the two wanted lines stand near the top and are read by then.
    while (meminfo >> key >> value >> unit) {
        if (key == "MemTotal:")
            totalKb = value;
        else if (key == "MemAvailable:")
            availableKb = value;
    }
    sample.set_totalmemory(uint32_t(totalKb / 1024));
    sample.set_usedmemory(uint32_t((totalKb - std::min(totalKb, availableKb)) / 1024));
    struct statvfs disk {};
    if (statvfs("/", &disk) == 0) {
        const unsigned long long totalMiB = (unsigned long long)disk.f_blocks * disk.f_frsize / (1024 * 1024);
        // f_bfree includes the blocks reserved for root, so they do not count as used.
        const unsigned long long freeMiB = (unsigned long long)disk.f_bfree * disk.f_frsize / (1024 * 1024);
        sample.set_totaldisk(uint32_t(totalMiB));
        sample.set_useddisk(uint32_t(totalMiB - std::min(totalMiB, freeMiB)));
    }
    unsigned long long received = 0, sent = 0;
    readNet(received, sent);
    const auto now = std::chrono::steady_clock::now();
    if (!first) {
        const double seconds = std::chrono::duration<double>(now - counters.at).count();
        if (seconds > 0) {
            // The sums can drop when an interface disappears; the clamp then gives 0 instead of a
            // wrapped number. 3000 more bytes after 1.5 seconds give 2000 per second.
            sample.set_netinspeed(uint32_t(double(received - std::min(received, counters.received)) / seconds));
            sample.set_netoutspeed(uint32_t(double(sent - std::min(sent, counters.sent)) / seconds));
        }
    }
    sample.set_netinusage(received);
    sample.set_netoutusage(sent);
    counters = {received, sent, now};
    return sample;
}

grpc::Status answerGetServerPublicKey(const zuel::api::GetServerPublicKeyRequest& request, zuel::api::GetServerPublicKeyResponse* response)
{
    if (auto scripted = scriptedAnswer("Api.GetServerPublicKey", request.sshconfig().address(), response))
        return *scripted;
    response->set_publickey(hostKeyOf(request.sshconfig().address()));
    return grpc::Status::OK;
}

grpc::Status answerServerAction(const zuel::api::ServerActionRequest& request, zuel::api::ServerActionResponse* response)
{
    // The script comes before the key check, so its answer also reaches callers whose host key is
    // missing or wrong.
    if (auto scripted = scriptedAnswer("Api.ServerAction", request.sshconfig().address(), response))
        return *scripted;
    if (auto refused = refusedLogin(request.sshconfig()))
        return *refused;
    return grpc::Status::OK;  // recorded by the call gate; nothing is shut down or restarted
}

grpc::Status answerDeploy(const zuel::api::DeployRequest& request, zuel::api::DeployResponse* response)
{
    if (auto scripted = scriptedAnswer("Api.Deploy", request.sshconfig().address(), response))
        return *scripted;
    if (auto refused = refusedLogin(request.sshconfig()))
        return *refused;
    static const std::regex placeholder("__[A-Z0-9_]+__");
    for (const std::string* text : {&request.xrayconfig(), &request.hysteriaconfig()}) {
        if (std::regex_search(*text, placeholder))
            return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "the configuration keeps a placeholder");
    }
    // Struct takes only an object at the top level, so a valid JSON array is refused too. The
    // Hysteria text gets the placeholder search but no parse.
    google::protobuf::Struct parsed;
    if (!google::protobuf::util::JsonStringToMessage(request.xrayconfig(), &parsed).ok())
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "the Xray configuration is no JSON object");
    return grpc::Status::OK;  // recorded by the call gate; nothing is written
}

grpc::Status answerGenerateX25519KeyPair(zuel::api::GenerateX25519KeyPairResponse* response)
{
    try {
        const Pkey key = newKey(EVP_PKEY_X25519);
        response->set_pub(base64Url(rawKey(key.get(), false)));
        response->set_pri(base64Url(rawKey(key.get(), true)));
    } catch (const std::exception& e) {
        return grpc::Status(grpc::StatusCode::INTERNAL, e.what());
    }
    return grpc::Status::OK;
}

// Makes a self-signed P-256 certificate for the domain, valid for ten years of 365 days, and
// returns it with its private key and hash.
grpc::Status answerGenerateCert(const zuel::api::GenerateCertRequest& request, zuel::api::GenerateCertResponse* response)
{
    if (request.domain().empty())
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "no domain");
    try {
        const Pkey key(EVP_EC_gen("P-256"));
        if (!key)
            throw std::runtime_error("key generation failed");
        std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
        // X.509 counts versions from zero: 2 means v3, which extensions require.
        X509_set_version(cert.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), long(std::chrono::system_clock::now().time_since_epoch().count() & 0x7fffffff));
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
        X509_set_pubkey(cert.get(), key.get());
        // name points into the certificate, so adding the entry edits the subject in place.
        // Reusing it as the issuer is what makes the certificate self-issued.
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(request.domain().c_str()), -1, -1, 0);
        X509_set_issuer_name(cert.get(), name);
        const std::string san = "DNS:" + request.domain();
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, san.c_str());
        if (ext) {
            // X509_add_ext stores a copy, so ext still has to be freed here.
            X509_add_ext(cert.get(), ext, -1);
            X509_EXTENSION_free(ext);
        }
        // The signature covers the fields set above; changing the certificate after this point
        // would invalidate it.
        if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
            throw std::runtime_error("cannot sign the certificate");
        response->set_cert(pemOf([](BIO* b, void* c) { return PEM_write_bio_X509(b, static_cast<X509*>(c)); }, cert.get()));
        response->set_key(pemOf(
            [](BIO* b, void* k) { return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0, nullptr, nullptr); },
            key.get()));
        // Given a null der, i2d_X509 allocates the buffer itself, so it is released with
        // OPENSSL_free.
        unsigned char* der = nullptr;
        const int size = i2d_X509(cert.get(), &der);
        if (size <= 0)
            throw std::runtime_error("cannot encode the certificate");
        // The hash is taken over the DER bytes, not the PEM text, and returned as 32 raw bytes
        // rather than hex.
        std::string hash(SHA256_DIGEST_LENGTH, '\0');
        SHA256(der, size_t(size), reinterpret_cast<unsigned char*>(hash.data()));
        OPENSSL_free(der);
        response->set_certhash(hash);
    } catch (const std::exception& e) {
        return grpc::Status(grpc::StatusCode::INTERNAL, e.what());
    }
    return grpc::Status::OK;
}

grpc::Status answerRunRealiScanner(const zuel::api::RunRealiScannerRequest& request, zuel::api::RunRealiScannerResponse* response)
{
    if (auto scripted = scriptedAnswer("Api.RunRealiScanner", request.addr(), response))
        return *scripted;
    return grpc::Status::OK;  // no scan reaches outside: nothing found
}

// Occupies its thread until the call is cancelled or a write fails. The counters are local, so
// parallel streams do not disturb each other's speeds.
grpc::Status streamMonitorServer(grpc::ServerContext& context, const zuel::api::MonitorServerRequest& request,
                                 grpc::ServerWriter<zuel::api::MonitorServerResponse>& writer)
{
    zuel::api::MonitorServerResponse scripted;
    if (auto answer = scriptedAnswer("Api.MonitorServer", request.sshconfig().address(), &scripted)) {
        if (!answer->ok())
            return *answer;
        writer.Write(scripted);
        return grpc::Status::OK;
    }
    if (auto refused = refusedLogin(request.sshconfig()))
        return *refused;
    // An interval of 0 is raised to 1 second. The wait starts after the write and sampling adds
    // 200 ms, so samples then come about 1.2 seconds apart.
    const auto interval = std::chrono::seconds(std::max<uint32_t>(1, request.interval()));
    MachineCounters counters;
    bool first = true;
    while (!context.IsCancelled()) {
        if (!writer.Write(machineSample(std::chrono::milliseconds(200), counters, first)))
            break;
        first = false;
        const auto next = std::chrono::steady_clock::now() + interval;
        // Sleeping in 50 ms slices lets a cancelled call end soon instead of after the whole
        // interval.
        while (!context.IsCancelled() && std::chrono::steady_clock::now() < next)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return grpc::Status(grpc::StatusCode::CANCELLED, "the monitor was cancelled");
}

}  // namespace kaliro::devcore
