// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/WebhookChannel.h"

#include <nlohmann/json.hpp>

#include "notify/CurlHandle.h"

namespace sorvane {
namespace {

using Json = nlohmann::json;

// An answer is shown and kept; a robot's page of HTML is not worth more than this.
constexpr std::size_t kAnswerLimit = 300;

// curl write callback: keeps about 64 KiB of the answer at most, yet always reports every byte as
// taken, since returning less than size*count makes curl abort the transfer. The size check comes
// before the append, so the kept text can pass the cap by one chunk.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    const std::size_t n = size * count;
    if (body->size() < std::size_t{64} * 1024) body->append(data, n);
    return n;
}

std::string Dump(const Json& json) {
    // Compact output with non-ASCII left as UTF-8; invalid UTF-8 bytes are replaced instead of
    // making dump throw.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string WebhookChannel::Body(WebhookKind kind, const AlertMessage& m,
                                 const std::string& runJson) {
    // The robot kinds carry one text: the subject, a blank line, then the message text.
    const std::string content = m.subject + "\n\n" + m.text;
    switch (kind) {
        case WebhookKind::WeCom:
        case WebhookKind::DingTalk:
            return Dump({{"msgtype", "text"}, {"text", {{"content", content}}}});
        case WebhookKind::Feishu:
            return Dump({{"msg_type", "text"}, {"content", {{"text", content}}}});
        case WebhookKind::Generic:
            break;
    }
    // Generic hooks get the run's JSON when one was given; otherwise a small object of the
    // message's own fields.
    if (!runJson.empty()) return runJson;
    return Dump({{"account", m.account}, {"subject", m.subject}, {"text", m.text}});
}

bool WebhookChannel::Accepted(WebhookKind kind, long status, const std::string& body) {
    if (status < 200 || status > 299) return false;
    if (kind == WebhookKind::Generic) return true;
    // Parsed without exceptions: text that is not JSON becomes a discarded value, which is no
    // object and so counts as taken.
    const Json answer = Json::parse(body, nullptr, false);
    if (!answer.is_object()) return true;  // a proxy's empty 2xx: taken as it says
    // WeCom and DingTalk say errcode, Feishu code (older hooks StatusCode); 0 is success.
    for (const char* key : {"errcode", "code", "StatusCode"}) {
        const auto it = answer.find(key);
        if (it != answer.end() && it->is_number_integer()) return it->get<long long>() == 0;
    }
    return true;
}

bool WebhookChannel::Send(const AlertMessage& message, std::string& answer) {
    CurlHandle curl;
    if (!curl) {
        answer = "libcurl";
        return false;
    }
    const std::string body = Body(m_settings.kind, message, m_runJson);
    std::string reply;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, m_settings.url.c_str());
    // The transfer may use only http and https, and the peer's certificate and host name are
    // checked.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER,
                     curl.List("Content-Type: application/json; charset=utf-8"));
    // body outlives curl_easy_perform, which reads from this pointer; the explicit size spares
    // curl a strlen.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(kConnectTimeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(kTimeout.count()));
    curl.AbortOn(StopFlag());
    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
        answer = curl.ErrorText(rc);
        return false;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    std::string shown = reply.substr(0, kAnswerLimit);
    // Never half a UTF-8 character at the cut.
    if (reply.size() > kAnswerLimit)
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80)
            shown.pop_back();
    // After the continuation bytes go, a lead byte left at the end starts a cut character and goes
    // too: a cut leaving only C3 of C3 A9 drops the C3.
    if (reply.size() > kAnswerLimit && !shown.empty() &&
        static_cast<unsigned char>(shown.back()) >= 0xC0)
        shown.pop_back();
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
    answer = "HTTP " + std::to_string(status) + (shown.empty() ? "" : " " + shown);
    // Acceptance reads the whole reply, not the shortened text shown.
    return Accepted(m_settings.kind, status, reply);
}

}  // namespace sorvane
