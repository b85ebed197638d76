// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SmtpSink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace sorvane::test {
namespace {

bool SendLine(int fd, const std::string& line) {
    const std::string out = line + "\r\n";
    // MSG_NOSIGNAL keeps a client that has gone from raising SIGPIPE in the test process; a short
    // write returns false.
    return ::send(fd, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size());
}

// One line (CRLF taken off) from `fd`, with `buffer` keeping what came after it; false when
// the peer went or the stop flag rose.
bool ReadLine(int fd, std::string& buffer, std::string& line, const std::atomic<bool>& stop) {
    for (;;) {
        // Lines already in `buffer` are returned before waiting for more, since one `recv` may
        // bring several commands.
        const std::size_t end = buffer.find("\r\n");
        if (end != std::string::npos) {
            line = buffer.substr(0, end);
            buffer.erase(0, end + 2);
            return true;
        }
        pollfd p{fd, POLLIN, 0};
        // The 100 ms wait lets a raised stop flag end the session within about a tenth of a
        // second.
        const int ready = ::poll(&p, 1, 100);
        if (stop) return false;
        if (ready <= 0) continue;
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        // Zero means the peer closed the connection; a negative value means an error.
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

// Gets the text inside the first angle brackets, e.g. "MAIL FROM:<a@b> SIZE=9" gives "a@b";
// without brackets the argument comes back whole.
std::string Address(const std::string& argument) {
    const std::size_t open = argument.find('<');
    const std::size_t close = argument.find('>', open);
    if (open == std::string::npos || close == std::string::npos) return argument;
    return argument.substr(open + 1, close - open - 1);
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Characters outside the alphabet, such as '=' padding and CR/LF, are skipped; the NUL test is
// needed because `strchr` finds the terminator.
std::string Base64Decode(const std::string& in) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (const char c : in) {
        const char* at = std::strchr(kAlphabet, c);
        if (c == '\0' || at == nullptr) continue;  // line breaks, padding
        value = value << 6 | static_cast<unsigned>(at - kAlphabet);
        bits += 6;
        // Each full byte is emitted as soon as 8 bits are held, e.g. "QQ" gives 12 bits and one
        // byte, 65 ('A').
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

}  // namespace

SmtpSink::SmtpSink(bool refuse) : m_refuse(refuse) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // On any setup failure no thread starts and `m_port` stays 0, so `ok()` is false.
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listen, 8) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

SmtpSink::~SmtpSink() {
    // Serve and ReadLine check the flag every 100 ms, so `join` returns soon after.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listen >= 0) ::close(m_listen);
}

std::vector<SinkMail> SmtpSink::Mails() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mails;
}

// One session at a time: a second client waits in the backlog until the first one ends.
void SmtpSink::Serve() {
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Counted at accept, before the greeting, so refused and unfinished sessions count too.
        ++m_sessions;
        Session(fd);
        ::close(fd);
    }
}

void SmtpSink::Session(int fd) {
    std::string buffer, line;
    SinkMail mail;
    if (!SendLine(fd, "220 sink.test ESMTP")) return;
    while (ReadLine(fd, buffer, line, m_stop)) {
        // The verb is the first four characters in any case, so "mail FROM:<a@b>" is taken as
        // MAIL.
        const std::string verb = Upper(line.substr(0, 4));
        if (verb == "EHLO") {
            SendLine(fd, "250-sink.test");
            SendLine(fd, "250 8BITMIME");
        } else if (verb == "HELO") {
            SendLine(fd, "250 sink.test");
        } else if (verb == "MAIL") {
            // MAIL starts a new mail and drops the recipients of any earlier one not yet sent.
            mail = SinkMail{Address(line), {}, {}};
            SendLine(fd, "250 OK");
        } else if (verb == "RCPT") {
            if (m_refuse) {
                SendLine(fd, "451 4.3.0 mailbox busy, try later");
                // A refused RCPT adds no recipient, but a DATA that follows is still taken and
                // stored with an empty `to`.
                continue;
            }
            mail.to.push_back(Address(line));
            SendLine(fd, "250 OK");
        } else if (verb == "DATA") {
            SendLine(fd, "354 go ahead");
            std::string data;
            while (ReadLine(fd, buffer, line, m_stop) && line != ".")
                data += (line.rfind("..", 0) == 0 ? line.substr(1) : line) + "\r\n";
            mail.data = data;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_mails.push_back(mail);
            }
            SendLine(fd, "250 2.0.0 queued as 1");
        } else if (verb == "QUIT") {
            SendLine(fd, "221 bye");
            return;
        } else if (verb == "RSET" || verb == "NOOP") {
            SendLine(fd, "250 OK");
        } else {
            // Unknown verbs get 502 and the session goes on.
            SendLine(fd, "502 not here");
        }
    }
}

std::string MailHeader(const std::string& mail, const std::string& name) {
    const std::size_t headEnd = mail.find("\r\n\r\n");
    // Prefixing CRLF lets the first header match the same "\r\nName:" search as the others; the
    // match is case-sensitive, and a mail without a blank line is all head.
    const std::string head = "\r\n" + mail.substr(0, headEnd);
    const std::size_t at = head.find("\r\n" + name + ":");
    if (at == std::string::npos) return {};
    // The value with its folded lines.
    std::string value;
    // Starts just after the colon, so the value keeps its leading blank, which is trimmed at the
    // end.
    std::size_t pos = at + 2 + name.size() + 1;
    for (;;) {
        const std::size_t end = head.find("\r\n", pos);
        value += head.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // A following line that starts with a space or tab is a folded continuation: its CRLF is
        // dropped and its leading blank is kept.
        if (end == std::string::npos || end + 2 >= head.size() ||
            (head[end + 2] != ' ' && head[end + 2] != '\t'))
            break;
        pos = end + 2;
    }
    // Encoded words, and the blanks between two of them, as RFC 2047 reads them.
    std::string out;
    std::size_t i = 0;
    bool lastWasWord = false;
    while (i < value.size()) {
        const std::size_t word = value.find("=?", i);
        if (word == std::string::npos) {
            out += value.substr(i);
            break;
        }
        const std::string between = value.substr(i, word - i);
        // Blanks between two encoded words are dropped, so "=?x?B?A?= =?x?B?B?=" joins the decoded
        // texts of A and B with no space.
        if (!(lastWasWord && between.find_first_not_of(" \t") == std::string::npos)) out += between;
        const std::size_t q1 = value.find('?', word + 2);
        const std::size_t q2 = value.find('?', q1 + 1);
        const std::size_t end = value.find("?=", q2 + 1);
        // An unterminated encoded word is copied as it stands with the rest of the value.
        if (q1 == std::string::npos || q2 == std::string::npos || end == std::string::npos) {
            out += value.substr(word);
            break;
        }
        // The text between the third '?' and "?=" is base64-decoded; the charset and the encoding
        // letter are not read.
        out += Base64Decode(value.substr(q2 + 1, end - q2 - 1));
        i = end + 2;
        lastWasWord = true;
    }
    while (!out.empty() && out.front() == ' ') out.erase(0, 1);
    return out;
}

std::string MailBody(const std::string& mail) {
    const std::size_t headEnd = mail.find("\r\n\r\n");
    // A mail without a blank line has no body and gives an empty string.
    if (headEnd == std::string::npos) return {};
    // As a mail reader shows it: CRLF line ends read as LF.
    std::string text;
    // Everything after the blank line is base64-decoded as one piece.
    for (const char c : Base64Decode(mail.substr(headEnd + 4)))
        if (c != '\r') text += c;
    return text;
}

}  // namespace sorvane::test
