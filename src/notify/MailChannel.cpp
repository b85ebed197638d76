// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/MailChannel.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include "notify/CurlHandle.h"

namespace sorvane {
namespace {

// The 64 base64 digits in value order: a 6-bit group of value n is written as kBase64[n].
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes with '=' padding and no line breaks; callers fold the result themselves. Worked: 5 bytes
// give one full group of 4 characters, then the 2 leftover bytes give 3 characters and one '=', 8
// in all, as the reserve of (5 + 2) / 3 * 4 predicts.
std::string Base64(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // `i + 2 < size` keeps a whole 3-byte group in range; the loop leaves 0, 1 or 2 bytes for the
    // tail below.
    for (; i + 2 < bytes.size(); i += 3) {
        // Casting through unsigned char keeps bytes of 0x80 and above from sign-extending into the
        // upper bits of `v`.
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {kBase64[v >> 18], kBase64[(v >> 12) & 63], kBase64[(v >> 6) & 63], kBase64[v & 63]};
    }
    // One leftover byte ends in "==", two end in a single '='; the absent byte stays zero in `v`.
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// The length of the UTF-8 character starting with `lead`.
std::size_t CharLength(unsigned char lead) {
    // ASCII and continuation bytes (0x80 to 0xBF) both count as 1, so a stray continuation byte is
    // stepped over one byte at a time rather than stalling the caller.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The current local time in the day-name, month-name form with a numeric zone that the Date header
// takes.
std::string RfcDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[64];
    // English names whatever the locale: the header's grammar asks for them.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_gmtoff is seconds east of UTC; in minutes an offset of -330 prints as "-0530" (330 / 60 =
    // 5, 330 % 60 = 30). The sign is written apart so labs keeps both fields positive.
    const long offset = local.tm_gmtoff / 60;
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  kDays[local.tm_wday], local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                  std::labs(offset) / 60, std::labs(offset) % 60);
    return buf;
}

// Everything after the last '@'; an address without one gives "localhost".
std::string Domain(const std::string& address) {
    const std::size_t at = address.rfind('@');
    return at == std::string::npos ? std::string("localhost") : address.substr(at + 1);
}

// Distinct per call: seconds, process id, a per-process counter (atomic, so concurrent sends
// differ) and 32 random bits, under the sender's domain.
std::string MessageId(const std::string& from) {
    static std::atomic<unsigned> serial{0};
    std::random_device random;
    char buf[96];
    std::snprintf(buf, sizeof buf, "<%lld.%d.%u.%08x@", static_cast<long long>(std::time(nullptr)),
                  static_cast<int>(::getpid()), serial++, random());
    return buf + Domain(from) + ">";
}

// ReadUpload's position in the composed mail; `data` must outlive the transfer.
struct Upload {
    const std::string* data;
    std::size_t done = 0;
};

// curl's read callback: hands out up to size * count bytes per call and returns 0 once `done`
// reaches the end, which curl takes as the end of the upload.
std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const std::size_t n = std::min(size * count, upload->data->size() - upload->done);
    // curl reads `n` bytes of the message: a slice, not a C string.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    std::memcpy(buffer, upload->data->data() + upload->done, n);
    upload->done += n;
    return n;
}

}  // namespace

// Printable ASCII of up to 60 bytes without "=?" goes out as is, an empty subject included;
// anything else becomes base64 encoded words of at most kChunk bytes each, cut only at UTF-8
// character boundaries and joined by CRLF and a space, which folds the header. Worked: 15
// three-byte characters (45 bytes) give a word of 13 characters (39 bytes) and one of 2 (6 bytes).
std::string MailChannel::EncodeHeader(const std::string& text) {
    bool plain = true;
    for (const char c : text)
        plain =
            plain && static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    // "=?" in plain text would be read as the start of an encoded word, so such text is encoded
    // too.
    if (plain && text.size() <= 60 && text.find("=?") == std::string::npos) return text;
    // 39 bytes make 52 base64 characters: with "=?UTF-8?B?", "?=" and "Subject: " in front
    // the first line takes 73 columns.
    constexpr std::size_t kChunk = 39;
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = i;
        while (end < text.size()) {
            const std::size_t next = end + CharLength(static_cast<unsigned char>(text[end]));
            if (next - i > kChunk) break;
            // min() keeps a lead byte whose length runs past the end from carrying `end` beyond
            // the text.
            end = std::min(next, text.size());
        }
        if (end == i)
            end = std::min(text.size(), i + CharLength(static_cast<unsigned char>(text[i])));
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(text.substr(i, end - i)) + "?=";
        i = end;
    }
    return out;
}

// The To line joins every recipient with ", ", as Target does; the header block ends with the
// empty line before the body.
std::string MailChannel::Compose(const MailSettings& s, const AlertMessage& m) {
    std::string to;
    for (const std::string& address : s.to) to += (to.empty() ? "" : ", ") + address;
    std::string mail = "Date: " + RfcDate() + "\r\n" + "From: " + s.from + "\r\n" + "To: " + to +
                       "\r\n" + "Subject: " + EncodeHeader(m.subject) + "\r\n" +
                       "Message-ID: " + MessageId(s.from) + "\r\n" +
                       "MIME-Version: 1.0\r\n"
                       "Content-Type: text/plain; charset=UTF-8\r\n"
                       "Content-Transfer-Encoding: base64\r\n"
                       "X-Mailer: sorvane\r\n\r\n";
    // Text goes in its canonical form, CRLF line ends, before it is encoded.
    std::string text;
    for (const char c : m.text) {
        // Adds '\r' before each '\n' not already preceded by one: "a\nb" becomes "a\r\nb",
        // "a\r\nb" stays, a lone '\r' is kept.
        if (c == '\n' && (text.empty() || text.back() != '\r')) text += '\r';
        text += c;
    }
    const std::string body = Base64(text);
    // Base64 lines of at most 76 characters, each ending in CRLF; an empty text gives no body
    // lines.
    for (std::size_t i = 0; i < body.size(); i += 76) mail += body.substr(i, 76) + "\r\n";
    return mail;
}

std::string MailChannel::Target() const {
    std::string to;
    for (const std::string& address : m_settings.to) to += (to.empty() ? "" : ", ") + address;
    return to;
}

// True only when curl_easy_perform succeeds; `answer` then reads "SMTP " plus the last response
// code, otherwise curl's error text, or "libcurl" when no handle could be made.
bool MailChannel::Send(const AlertMessage& message, std::string& answer) {
    CurlHandle curl;
    if (!curl) {
        answer = "libcurl";
        return false;
    }
    const std::string mail = Compose(m_settings, message);
    // `upload` and `mail` live on this frame through curl_easy_perform, which reads the mail
    // through this pointer.
    Upload upload{&mail};
    CURL* h = curl.get();
    curl_slist* rcpt = nullptr;
    for (const std::string& address : m_settings.to) rcpt = curl.List("<" + address + ">");
    const std::string from = "<" + m_settings.from + ">";
    const bool smtps = m_settings.url.rfind("smtps://", 0) == 0;
    curl_easy_setopt(h, CURLOPT_URL, m_settings.url.c_str());
    // Limits the transfer to the two SMTP schemes, so a URL of any other scheme fails instead of
    // being fetched.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // STARTTLS whenever the server offers it; smtps:// is TLS from the first byte anyway.
    curl_easy_setopt(h, CURLOPT_USE_SSL, smtps ? long{CURLUSESSL_ALL} : long{CURLUSESSL_TRY});
    // Both the peer certificate and the host name in it are checked.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
    // Login is set when either field is given; both empty sends no authentication.
    if (!m_settings.user.empty() || !m_settings.password.empty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, m_settings.user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, m_settings.password.c_str());
    }
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    // The exact size tells curl where the upload ends.
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mail.size()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(kConnectTimeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(kTimeout.count()));
    curl.AbortOn(StopFlag());
    const CURLcode rc = curl_easy_perform(h);
    long code = 0;
    // Read before `rc` is checked; only the success path uses it.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    if (rc != CURLE_OK) {
        answer = curl.ErrorText(rc);
        return false;
    }
    answer = "SMTP " + std::to_string(code);
    return true;
}

}  // namespace sorvane
