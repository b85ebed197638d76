// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/SiteGate.h"

#include "check/CheckTexts.h"
#include "common/ActiveSite.h"
#include "common/Gbk.h"
#include "common/SiteFileTexts.h"

namespace sorvane {

// The first caller marks the gate asked under the lock and runs the probe itself. Callers that
// arrive meanwhile wait on m_answered until m_done, and any later caller gets the stored passage
// at once, so every worker of a run gets the same answer from a single probe.
SiteGate::Passage SiteGate::Pass(const FetchTimeouts& timeouts, const std::atomic<bool>* running) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_asked) {
        m_answered.wait(lock, [this] { return m_done; });
        return m_passage;
    }
    m_asked = true;
    // The probe runs without the lock, so Closed() and Message() stay readable during the network
    // wait. Until m_done is set they report not closed and an empty message.
    lock.unlock();

    Passage passage = Passage::Open;
    std::string message;
    // Answered and Unreachable both leave the passage Open: a probe that gets no page does not end
    // the run.
    switch (SiteProbe::Run(timeouts, running)) {
        case ProbeOutcome::Answered:
        case ProbeOutcome::Unreachable:
            break;
        case ProbeOutcome::Stopped:
            passage = Passage::Stopped;
            break;
        case ProbeOutcome::Verification:
            passage = Passage::Closed;
            message = TextSearchRefused(TextSearchFailed(SearchFailure::Verification, 0));
            break;
        case ProbeOutcome::Changed:
        case ProbeOutcome::OffSite:
            passage = Passage::Closed;
            // m_changed is set as well, so Changed() also reports a changed page that the gate
            // itself caught.
            message = TextSitePagesChanged(SitePage::Search, *ActiveSite::Get());
            m_changed = true;
            break;
    }

    // The answer is stored under the lock before notify_all, so each waiter's predicate sees
    // m_done true together with the final passage and message.
    lock.lock();
    m_passage = passage;
    m_message = std::move(message);
    m_done = true;
    m_answered.notify_all();
    return passage;
}

bool SiteGate::FitsNoShape(const std::string& searchHostPage) {
    // A page of only spaces, tabs or line breaks, such as "\r\n", gives npos and so counts as
    // fitting.
    if (searchHostPage.find_first_not_of(" \t\r\n") == std::string::npos) return false;
    return !gbk::Contains(searchHostPage, ActiveSite::Get()->texts.verification);
}

bool SiteGate::Closed() const {
    std::lock_guard<std::mutex> lock(m_lock);
    // This reads false while the probe is still on its way, because m_done is only set after it
    // returns.
    return m_done && m_passage == Passage::Closed;
}

std::string SiteGate::Message() const {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The gate's own message comes first. Otherwise, when a later search saw a changed page,
        // the text is built from the site active at the time of the call.
        if (!m_message.empty()) return m_message;
    }
    return m_changed ? TextSitePagesChanged(SitePage::Search, *ActiveSite::Get()) : std::string();
}

}  // namespace sorvane
