// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RefusingPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sorvane::test {

// Port 0 lets the system pick a port, which `getsockname` reads back; with no `listen`,
// connections are refused. If any step fails, `m_port` stays 0.
RefusingPort::RefusingPort() {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        m_port = ntohs(addr.sin_port);
}

RefusingPort::~RefusingPort() {
    // Closing the socket releases the port.
    if (m_fd >= 0) close(m_fd);
}

}  // namespace sorvane::test
