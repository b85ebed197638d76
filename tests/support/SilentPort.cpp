// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SilentPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sorvane::test {

SilentPort::SilentPort() {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The socket listens but never accepts, so the system completes up to the backlog's worth of
    // connections and leaves them queued. If any step fails, `m_port` stays 0 and `ok()` is false.
    if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        listen(m_fd, 16) == 0 && getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        m_port = ntohs(addr.sin_port);
}

bool SilentPort::Reached(std::chrono::milliseconds within) const {
    // A connection the system completed and nobody took makes the socket readable.
    pollfd p{m_fd, POLLIN, 0};
    // A queued connection is never taken, so once reached, every later call returns true at once;
    // an invalid socket returns false without waiting.
    return m_fd >= 0 && ::poll(&p, 1, static_cast<int>(within.count())) > 0;
}

SilentPort::~SilentPort() {
    // Closing the listening socket also drops the connections still queued on it.
    if (m_fd >= 0) close(m_fd);
}

}  // namespace sorvane::test
