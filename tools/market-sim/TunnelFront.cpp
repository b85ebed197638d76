// SPDX-License-Identifier: GPL-3.0-or-later
#include "TunnelFront.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>

namespace sorvane::sim {

namespace {

// Each poll waits at most this long, so every loop notices `stop_` within about a tenth of a
// second.
constexpr int kTickMs = 100;
// A head that is still unfinished at 64 KiB is forwarded anyway, with whatever was read.
constexpr std::size_t kMaxHead = std::size_t{64} * 1024;

// Closes a socket when the scope ends.
struct SocketCloser {
    int fd;
    ~SocketCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// Loops until every byte is sent; EINTR retries, and any other error or a zero-byte send gives
// false.
bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

TunnelFront::TunnelFront(std::vector<std::string> tlsHosts, int plainPort, int tlsPort)
    : tlsHosts_(std::move(tlsHosts)), plainPort_(plainPort), tlsPort_(tlsPort) {}

// Waits for every detached Serve thread to finish, because they still use `this`; only then is the
// listening socket closed.
TunnelFront::~TunnelFront() {
    Stop();
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return active_ == 0; });
    if (listen_ >= 0) ::close(listen_);
}

int TunnelFront::Bind(int port) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0) return -1;
    const int yes = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = Loopback(port);
    socklen_t size = sizeof address;
    // With port 0 the system picks a free port, and getsockname reads it back, so the caller
    // learns which port is bound.
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_, 64) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return -1;
    return ntohs(address.sin_port);
}

void TunnelFront::Stop() { stop_ = true; }

void TunnelFront::Run() {
    while (!stop_) {
        pollfd p{listen_, POLLIN, 0};
        // A timeout, an error, or EINTR all go back to checking `stop_`.
        if (::poll(&p, 1, kTickMs) <= 0) continue;
        const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        {
            // Counted before the thread starts, so a destructor waiting for `active_ == 0` cannot
            // miss a connection that is starting.
            std::lock_guard<std::mutex> lock(mutex_);
            ++active_;
        }
        try {
            std::thread([this, client] {
                Serve(client);
                std::lock_guard<std::mutex> lock(mutex_);
                --active_;
                idle_.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            ::close(client);
            std::lock_guard<std::mutex> lock(mutex_);
            --active_;
        }
    }
    // Run returns only after every connection it accepted has ended.
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return active_ == 0; });
}

int TunnelFront::Connect(int port) const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address = Loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return fd;
}

// Closes `client` on every return path through SocketCloser, including those that return early.
void TunnelFront::Serve(int client) {
    SocketCloser clientCloser{client};
    const int yes = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);

    // The request head decides where the connection goes; what was read goes on with it.
    std::string head;
    char buf[16384];
    // Reads until the blank line that ends the head or until kMaxHead; a closed or failed client
    // ends the connection, and Stop ends it between reads.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHead) {
        if (stop_) return;
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, kTickMs) <= 0) continue;
        const ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0) return;
        head.append(buf, static_cast<std::size_t>(n));
    }

    int port = plainPort_;
    std::string forward = head;
    // Example: "CONNECT Shop.X:443 HTTP/1.1" yields "Shop.X:443", then "Shop.X" without the port,
    // then "shop.x" to match the lower-case `tlsHosts_`.
    if (head.rfind("CONNECT ", 0) == 0) {
        std::string host = head.substr(8, head.find_first_of(" \r\n", 8) - 8);
        host = host.substr(0, host.rfind(':'));
        std::transform(host.begin(), host.end(), host.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // A CONNECT to a host not in the list gets a 502 and is closed; no tunnel is opened.
        if (std::find(tlsHosts_.begin(), tlsHosts_.end(), host) == tlsHosts_.end()) {
            constexpr char kRefused[] =
                "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            SendAll(client, kRefused, sizeof kRefused - 1);
            return;
        }
        constexpr char kOpen[] = "HTTP/1.1 200 Connection established\r\n\r\n";
        if (!SendAll(client, kOpen, sizeof kOpen - 1)) return;
        port = tlsPort_;
        // Only bytes that came after the CONNECT head, such as an early TLS hello, go to the TLS
        // server; the CONNECT head itself is never forwarded.
        forward = head.substr(head.find("\r\n\r\n") + 4);
    }
    const int upstream = Connect(port);
    if (upstream < 0) return;
    SocketCloser upstreamCloser{upstream};
    // A plain request goes to the plain server with its head included, because that server must
    // read the head too.
    if (!forward.empty() && !SendAll(upstream, forward.data(), forward.size())) return;
    Relay(client, upstream);
}

void TunnelFront::Relay(int a, int b) const {
    char buf[16384];
    while (!stop_) {
        pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        // A poll timeout leaves every `revents` at zero, so the loop only checks `stop_` again.
        if (::poll(p, 2, kTickMs) < 0 && errno != EINTR) return;
        for (int i = 0; i < 2; ++i) {
            // Hang-up and error also trigger a recv, which returns 0 or -1 and so ends the relay.
            if ((p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            const ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
            // Either side gone ends both: the other learns it when its socket closes.
            if (n <= 0 || !SendAll(p[1 - i].fd, buf, static_cast<std::size_t>(n))) return;
        }
    }
}

}  // namespace sorvane::sim
