// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's public port when some hosts speak https. A client reaches an https host
// the way it reaches one through any proxy: "CONNECT host:443", then TLS inside the tunnel.
// A tunnel to a tls host is joined to the simulator's own TLS server; every other
// connection (plain requests, proxy or origin form) is joined to its plain server. Both
// servers listen on loopback ports of their own that nobody else needs to know.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace sorvane::sim {

class TunnelFront {
public:
    // `tlsHosts`: host names (lower case, no port) that a CONNECT may reach.
    TunnelFront(std::vector<std::string> tlsHosts, int plainPort, int tlsPort);
    ~TunnelFront();
    TunnelFront(const TunnelFront&) = delete;
    TunnelFront& operator=(const TunnelFront&) = delete;

    // Listens on 127.0.0.1:port (0: a free one); the port, or -1.
    int Bind(int port);
    // Takes connections until Stop, then waits for the ones in progress to end.
    void Run();
    // Ends Run and every connection within a fraction of a second; any thread may call it.
    void Stop();

private:
    void Serve(int client);
    // Copies bytes both ways until either side closes or Stop.
    void Relay(int a, int b) const;
    int Connect(int port) const;

    std::vector<std::string> tlsHosts_;
    int plainPort_;
    int tlsPort_;
    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable idle_;
    int active_ = 0;  // connections being served; guarded by mutex_
};

}  // namespace sorvane::sim
