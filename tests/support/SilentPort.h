// SPDX-License-Identifier: GPL-3.0-or-later
// A loopback port that takes every connection and never says a word: listening, so the
// system completes each connection, but nothing is ever read or written. A client waits
// there until its own time-out, as it would on a server that hangs.
#pragma once

#include <chrono>

namespace sorvane::test {

class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    bool ok() const { return m_port > 0; }
    int port() const { return m_port; }
    // Whether a client has connected, waiting up to `within` for one.
    bool Reached(std::chrono::milliseconds within) const;

private:
    int m_fd = -1;
    int m_port = 0;
};

}  // namespace sorvane::test
