// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/CurlTransfer.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <thread>

namespace sorvane {

namespace {

// "HTTP/1.1 302 Found" -> 302; 0 when the line carries no status.
long StatusOf(std::string_view line) {
    // The status is exactly three digits right after the first space. In "HTTP/1.1 302 Found" the
    // space is at 8 and the digits give 302. Fewer digits, as in "HTTP/1.1 20", or a fourth digit
    // gives 0.
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return 0;
    long status = 0;
    std::size_t digits = 0;
    for (std::size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        // The check comes before the digit is added, so the status never exceeds 999.
        if (++digits > 3) return 0;
        status = status * 10 + (line[i] - '0');
    }
    return digits == 3 ? status : 0;
}

bool IsConnectFailure(CURLcode rc) {
    // Only the connect time-out is set, so a time-out here means the connect never finished.
    return rc == CURLE_COULDNT_CONNECT || rc == CURLE_OPERATION_TIMEDOUT;
}

}  // namespace

// Keeps a reference to `easy`, so the handle must outlive the transfer; the timeouts are copied
// into m_timeouts, and `running` is only watched, never owned.
CurlTransfer::CurlTransfer(CurlEasy& easy, const FetchTimeouts& timeouts, long firstStatus,
                           long lastStatus, bool stopOnOtherStatus,
                           const std::atomic<bool>* running)
    : m_easy(easy),
      m_timeouts(timeouts),
      m_firstStatus(firstStatus),
      m_lastStatus(lastStatus),
      m_stopOnOtherStatus(stopOnOtherStatus),
      m_running(running) {}

// Sends header, body and progress callbacks to this object. NOPROGRESS must be 0, or OnProgress is
// never called and the stop, overall-deadline and idle checks never run. The first failing setopt
// ends the chain, and Perform then reports NoResponse.
bool CurlTransfer::Configure() {
    CURL* h = m_easy.get();
    return curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, m_timeouts.connectMs) == CURLE_OK &&
           curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader) == CURLE_OK &&
           curl_easy_setopt(h, CURLOPT_HEADERDATA, this) == CURLE_OK &&
           curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody) == CURLE_OK &&
           curl_easy_setopt(h, CURLOPT_WRITEDATA, this) == CURLE_OK &&
           curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress) == CURLE_OK &&
           curl_easy_setopt(h, CURLOPT_XFERINFODATA, this) == CURLE_OK &&
           curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
}

CurlTransfer::Outcome CurlTransfer::Perform(std::string& text) {
    // m_textStart marks where this transfer's output begins, so StartReply trims back only what
    // this transfer appended and keeps whatever the caller already had in `text`.
    m_text = &text;
    m_textStart = text.size();
    if (!m_easy || !Configure()) return Outcome::NoResponse;
    // A negative retry count means a single attempt; with 3, attempts 0 through 3 give four in
    // all.
    const int retries = m_timeouts.connectRetries < 0 ? 0 : m_timeouts.connectRetries;
    // Set once for all attempts, so retries and back-off pauses count against overallMs too.
    m_started = Clock::now();
    for (int attempt = 0;; ++attempt) {
        StartAttempt();
        const CURLcode rc =
            m_running != nullptr ? PerformWatched() : curl_easy_perform(m_easy.get());
        // An end asked for by OnHeader makes libcurl report a write error, yet the headers are in,
        // so it counts as complete. Finish flushes a last line without LF, but only when this
        // reply's body was being kept.
        if (rc == CURLE_OK || m_stoppedOnPurpose) {
            if (m_delivering) m_reader.Finish(text);
            return Outcome::Complete;
        }
        if (m_stopped) return Outcome::Stopped;
        if (m_tooLarge) return Outcome::TooLarge;
        if (rc == CURLE_TOO_MANY_REDIRECTS) return Outcome::TooManyRedirects;
        // Once a status line has arrived, the failure lies in the reply, not in connecting, so it
        // is never retried.
        if (m_gotReply) return Outcome::BodyFailed;
        if (!IsConnectFailure(rc) || attempt >= retries || PastDeadline())
            return Outcome::NoResponse;
        if (!BackOff()) return Outcome::Stopped;
    }
}

// Falls back to a plain curl_easy_perform when no multi handle can be made or the easy handle
// cannot join it.
CURLcode CurlTransfer::PerformWatched() {
    // libcurl asks for progress only about once a second while a server is silent; a run's
    // stop is looked at every tenth of a second here instead.
    struct MultiCloser {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };
    // The unique_ptr runs curl_multi_cleanup on every return path below.
    const std::unique_ptr<CURLM, MultiCloser> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), m_easy.get()) != CURLM_OK)
        return curl_easy_perform(m_easy.get());
    CURLcode result = CURLE_OK;
    for (int running = 1; running > 0;) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) break;
        if (StopAsked()) {
            m_stopped = true;
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Waits up to 100 ms for network activity, then loops to look at the stop flag again.
        curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
    }
    int queued = 0;
    // The DONE message carries the easy transfer's own result, which replaces the CURLE_OK set
    // above.
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    // The progress callback may have seen the stop first and ended the transfer itself.
    if (m_stopped) result = CURLE_ABORTED_BY_CALLBACK;
    // Detached before the unique_ptr cleans up the multi handle, so the easy handle can run the
    // next attempt.
    curl_multi_remove_handle(multi.get(), m_easy.get());
    return result;
}

bool CurlTransfer::StopAsked() const { return m_running != nullptr && !m_running->load(); }

bool CurlTransfer::PastDeadline() const {
    return Clock::now() - m_started > std::chrono::milliseconds(m_timeouts.overallMs);
}

// With retryBackoffMs 1000 this is about twenty 50 ms sleeps; the min shortens the last one so the
// pause does not run past `until`.
bool CurlTransfer::BackOff() const {
    // In short steps, so a stop during the pause between connect attempts is not kept waiting.
    const Clock::time_point until =
        Clock::now() + std::chrono::milliseconds(m_timeouts.retryBackoffMs);
    while (Clock::now() < until) {
        if (StopAsked()) return false;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(std::chrono::milliseconds(50), until - Clock::now()));
    }
    return !StopAsked();
}

// Clears per-attempt state; m_stopped is left alone because a stop always ends Perform.
void CurlTransfer::StartAttempt() {
    StartReply(0);
    m_gotReply = false;
    m_stoppedOnPurpose = false;
    m_tooLarge = false;
    m_received = 0;
    m_lastDown = 0;
    m_lastUp = 0;
    m_lastActivity = Clock::now();
}

void CurlTransfer::StartReply(long status) {
    // Drops whatever an earlier reply or attempt appended, back to where this transfer began.
    m_text->resize(m_textStart);
    m_reader.Reset();
    m_rawHeaders.clear();
    m_status = status;
    m_headersComplete = false;
    // For a GET wanting 200-299, a 302 gets m_delivering false, so its body is counted but never
    // kept.
    m_delivering = Wanted(status);
}

// Header and body bytes both count. m_received resets per attempt, not per reply, so replies that
// libcurl follows in one attempt add up. A false return makes the callback return 0, which aborts
// the transfer.
bool CurlTransfer::Count(std::size_t bytes) {
    m_lastActivity = Clock::now();
    m_received += bytes;
    if (m_received > kMaxReplyBytes) m_tooLarge = true;
    return !m_tooLarge;
}

std::size_t CurlTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<CurlTransfer*>(self);
    const std::size_t bytes = size * count;
    if (!t.Count(bytes)) return 0;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
        // Every reply of the transfer (an interim 1xx, a redirect that libcurl follows)
        // starts afresh; only the last one counts.
        t.StartReply(StatusOf(line));
        t.m_gotReply = true;
    }
    // Each non-empty header line is kept; the blank line that ends a header block falls through.
    if (!line.empty()) {
        t.m_rawHeaders.append(line);
        t.m_rawHeaders.append("\r\n");
        return bytes;
    }
    // The blank line after an interim 1xx is not the end, since the final reply follows; for
    // example 100 then 200.
    if (t.m_status >= 200) {
        t.m_headersComplete = true;
        if (!t.m_delivering && t.m_stopOnOtherStatus) {
            t.m_stoppedOnPurpose = true;
            // Returning 0 aborts with a write error, which Perform turns into Complete through
            // m_stoppedOnPurpose.
            return 0;
        }
    }
    return bytes;
}

std::size_t CurlTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<CurlTransfer*>(self);
    const std::size_t bytes = size * count;
    if (!t.Count(bytes)) return 0;
    if (t.m_delivering) t.m_reader.Feed(std::string_view(data, bytes), *t.m_text);
    return bytes;
}

int CurlTransfer::OnProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t,
                             curl_off_t ulnow) {
    auto& t = *static_cast<CurlTransfer*>(self);
    if (t.StopAsked()) {
        t.m_stopped = true;
        return 1;
    }
    const Clock::time_point now = Clock::now();
    // Passing the overall deadline aborts without setting a flag. Perform then gives BodyFailed if
    // a reply had started, and NoResponse otherwise.
    if (now - t.m_started > std::chrono::milliseconds(t.m_timeouts.overallMs)) return 1;
    // Any change in either byte counter counts as activity and restarts the idle clock.
    if (dlnow != t.m_lastDown || ulnow != t.m_lastUp) {
        t.m_lastDown = dlnow;
        t.m_lastUp = ulnow;
        t.m_lastActivity = now;
    }
    // No byte either way for the whole idle time ends the transfer; libcurl calls this at
    // least once a second while it waits.
    return now - t.m_lastActivity > std::chrono::milliseconds(t.m_timeouts.receiveIdleMs) ? 1 : 0;
}

}  // namespace sorvane
