#include "platform/core_library/tun_device.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kaliro::devcore {

namespace {

constexpr const char* kCloneDevice = "/dev/net/tun";

}  // namespace

TunDevice::TunDevice(const std::string& name) : m_name(name.empty() ? kDefaultName : name)
{
    // Unprivileged users and machines without the clone device (CI containers) run the
    // core without an interface; that is expected there, not worth a complaint.
    if (geteuid() != 0)
        return;
    // The kernel would cut a longer name short and create an interface the guard never finds.
    if (m_name.size() >= IFNAMSIZ) {
        m_failure = "the name is longer than " + std::to_string(IFNAMSIZ - 1) + " characters";
        return;
    }
    // Close-on-exec: a process the application starts must not keep the interface alive.
    const int fd = open(kCloneDevice, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENODEV && errno != ENXIO)
            m_failure = std::string(kCloneDevice) + ": " + std::strerror(errno);
        return;
    }
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::memcpy(request.ifr_name, m_name.data(), m_name.size());
    if (ioctl(fd, TUNSETIFF, &request) != 0) {
        m_failure = std::strerror(errno);
        close(fd);
        return;
    }
    m_fd = fd;
}

TunDevice::~TunDevice()
{
    if (m_fd >= 0)
        close(m_fd);
}

}  // namespace kaliro::devcore
