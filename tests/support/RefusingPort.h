// SPDX-License-Identifier: GPL-3.0-or-later
// A loopback port that refuses every connection: bound but never listening, and held until
// the object goes so no other process can take it meanwhile.
#pragma once

namespace sorvane::test {

class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

}  // namespace sorvane::test
