#pragma once

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace kaliro::nodes::bench {

// A loopback port for the core's TCP probes (latency and usability tests), each
// connection accepted and closed at once: left in the backlog, a few thousand probes
// would fill it and the later ones would time out.
inline quint16 probePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4096) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    std::thread([fd] {
        for (;;) {
            const int connection = accept(fd, nullptr, nullptr);
            if (connection >= 0)
                close(connection);
        }
    }).detach();
    return ntohs(address.sin_port);
}

}  // namespace kaliro::nodes::bench
