// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one request on a prepared easy handle: connect retries, the idle receive time-out,
// the reply size cap, the reply headers, and the body turned into lines as it arrives.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

#include "net/CurlEasy.h"
#include "net/FetchTimeouts.h"
#include "net/LineReader.h"

namespace sorvane {

class CurlTransfer {
public:
    enum class Outcome {
        Complete,          // the reply arrived as far as it was wanted
        NoResponse,        // nothing came back: no connection, or the send failed
        BodyFailed,        // the reply started but its body broke off or went silent
        TooLarge,          // the reply passed kMaxReplyBytes
        TooManyRedirects,  // only when libcurl follows redirects itself
        Stopped,           // the caller's run flag went down: the transfer was cut short
    };

    // A hostile server must not be able to exhaust memory with an endless reply.
    static constexpr std::size_t kMaxReplyBytes = std::size_t{64} << 20;

    // Bodies of replies with a status in [firstStatus, lastStatus] go to the text. With
    // `stopOnOtherStatus` a final reply outside that range ends the transfer once its
    // headers are in, since its body is of no use.
    // `running`, when given, is watched during the transfer (at least once a second): once
    // it reads false the transfer is abandoned.
    CurlTransfer(CurlEasy& easy, const FetchTimeouts& timeouts, long firstStatus, long lastStatus,
                 bool stopOnOtherStatus, const std::atomic<bool>* running = nullptr);
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Appends the wanted body to `text`, lines ending in CR LF. A reply that broke off
    // leaves its complete lines; a retried attempt or a followed redirect takes back what
    // the earlier reply appended.
    Outcome Perform(std::string& text);

    // Of the last reply: its status (0 when none came), whether all its headers arrived,
    // and its header lines joined by CR LF (status line first).
    long Status() const { return m_status; }
    bool HeadersComplete() const { return m_headersComplete; }
    const std::string& RawHeaders() const { return m_rawHeaders; }

private:
    using Clock = std::chrono::steady_clock;

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static int OnProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                          curl_off_t ulnow);

    bool Configure();
    // curl_easy_perform that also watches the run's flag between network events.
    CURLcode PerformWatched();
    bool StopAsked() const;
    bool PastDeadline() const;
    // The pause between two connect attempts; false when a stop came meanwhile.
    bool BackOff() const;
    void StartAttempt();
    void StartReply(long status);
    bool Wanted(long status) const { return status >= m_firstStatus && status <= m_lastStatus; }
    bool Count(std::size_t bytes);

    CurlEasy& m_easy;
    FetchTimeouts m_timeouts;
    long m_firstStatus;
    long m_lastStatus;
    bool m_stopOnOtherStatus;
    const std::atomic<bool>* m_running;

    std::string* m_text = nullptr;
    std::size_t m_textStart = 0;
    LineReader m_reader;
    std::string m_rawHeaders;
    long m_status = 0;
    bool m_gotReply = false;
    bool m_headersComplete = false;
    bool m_delivering = false;
    bool m_stoppedOnPurpose = false;
    bool m_tooLarge = false;
    bool m_stopped = false;
    std::size_t m_received = 0;
    curl_off_t m_lastDown = 0;
    curl_off_t m_lastUp = 0;
    Clock::time_point m_lastActivity;
    Clock::time_point m_started;
};

}  // namespace sorvane
