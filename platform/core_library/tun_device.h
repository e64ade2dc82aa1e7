#pragma once

#include <string>

namespace kaliro::devcore {

// The TUN interface of a run. The application's DNS-leak guard finds the interface
// by its name, so the development core creates it where the machine lets it (root,
// /dev/net/tun present), although nothing ever reads or writes it. The interface is
// not persistent: it lives exactly as long as this object's descriptor.
class TunDevice {
public:
    static constexpr const char* kDefaultName = "zueltun";

    // Creates the interface `name` (kDefaultName when empty). Without root or
    // without /dev/net/tun there is none, silently; when root and the kernel refuses
    // (a name in use, no CAP_NET_ADMIN, an invalid name), there is none and
    // failureReason() says why.
    explicit TunDevice(const std::string& name);
    ~TunDevice();
    TunDevice(const TunDevice&) = delete;
    TunDevice& operator=(const TunDevice&) = delete;

    bool created() const { return m_fd >= 0; }
    const std::string& name() const { return m_name; }
    // Empty when the interface exists or was not attempted.
    const std::string& failureReason() const { return m_failure; }

private:
    std::string m_name;
    std::string m_failure;
    int m_fd = -1;
};

}  // namespace kaliro::devcore
