// SPDX-License-Identifier: GPL-3.0-or-later
// A mail server on a loopback port for the tests: it speaks enough SMTP for libcurl to hand
// over a mail (EHLO, MAIL, RCPT, DATA, QUIT) and keeps every mail it took. It can refuse
// every recipient instead, as a server that is down for mail would.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sorvane::test {

struct SinkMail {
    std::string from;             // MAIL FROM's address, without the brackets
    std::vector<std::string> to;  // RCPT TO's addresses
    std::string data;             // the mail as sent, dot-stuffing undone, CRLF kept
};

class SmtpSink {
public:
    // `refuse`: every RCPT is answered 451 (a passing failure), so no mail is taken.
    explicit SmtpSink(bool refuse = false);
    ~SmtpSink();
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    bool ok() const { return m_port > 0; }
    int port() const { return m_port; }
    std::string Url() const { return "smtp://127.0.0.1:" + std::to_string(m_port); }
    std::vector<SinkMail> Mails() const;
    int Sessions() const { return m_sessions; }

private:
    void Serve();
    void Session(int fd);

    const bool m_refuse;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sessions{0};
    mutable std::mutex m_mutex;
    std::vector<SinkMail> m_mails;  // guarded by m_mutex
    std::thread m_thread;
};

// The parts of a mail that tests read: a header's value with RFC 2047 words decoded, and a
// base64 body decoded, its CRLF line ends read as LF.
std::string MailHeader(const std::string& mail, const std::string& name);
std::string MailBody(const std::string& mail);

}  // namespace sorvane::test
