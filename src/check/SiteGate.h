// SPDX-License-Identifier: GPL-3.0-or-later
// A check run's first question to the site, before any item: a search for a text that no
// title holds (SiteProbe). Whichever worker comes first asks it, the others wait for the
// answer; a site that answers with anything but its no-results text ends the run before a
// single verdict is given.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "check/SiteProbe.h"
#include "net/FetchTimeouts.h"

namespace sorvane {

class SiteGate {
public:
    enum class Passage {
        Open,     // the search answered as the file says (or could not be reached: the rows
                  // then fail one by one, as any search does)
        Closed,   // the run must end without a verdict: Message() says why
        Stopped,  // the run was stopped meanwhile
    };

    Passage Pass(const FetchTimeouts& timeouts, const std::atomic<bool>* running);
    // A search of the run, past the gate, showed a page that fits none of the file's shapes.
    void SawChangedPage() { m_changed = true; }
    // A page from the search host that is no search answer fits none of the file's shapes
    // unless it is the verification page (the site refusing); an empty page says nothing.
    static bool FitsNoShape(const std::string& searchHostPage);

    // The search showed pages that fit none of the site file's shapes.
    bool Changed() const { return m_changed; }
    // The gate ended the run before its first item.
    bool Closed() const;
    // What the run tells its front at its end (GBK): why the gate closed, or that pages
    // fit none of the file's shapes; empty when neither happened.
    std::string Message() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_answered;
    bool m_asked = false;               // guarded by m_lock
    bool m_done = false;                // guarded by m_lock
    Passage m_passage = Passage::Open;  // guarded by m_lock
    std::string m_message;              // guarded by m_lock
    std::atomic<bool> m_changed{false};
};

}  // namespace sorvane
