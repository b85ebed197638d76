// SPDX-License-Identifier: GPL-3.0-or-later
// Two sides of a comparison taken in turns, each first in every other round, so that neither
// gains from the order (a warm cache, a quiet moment on the machine).
#pragma once

namespace sorvane::bench {

class InTurns {
public:
    template <typename First, typename Second>
    void Run(First&& first, Second&& second) {
        if (m_firstLeads) {
            first();
            second();
        } else {
            second();
            first();
        }
        m_firstLeads = !m_firstLeads;
    }

private:
    bool m_firstLeads = true;
};

}  // namespace sorvane::bench
