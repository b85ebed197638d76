// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/PageFetcher.h"

#include <utility>

#include "common/ActiveSite.h"
#include "common/CodePageConverter.h"
#include "common/Gbk.h"
#include "net/CurlEasy.h"
#include "net/CurlTransfer.h"
#include "net/HttpUrl.h"
#include "net/LineReader.h"
#include "net/RequestHeaders.h"
#include "net/WireUrl.h"

namespace sorvane {

namespace {

constexpr std::uint32_t kServiceHttp = 3;

constexpr const char* kGetHeaders = "Accept: text/*\r\nUser-Agent: Mozilla/4.0 404 0 64";
constexpr const char* kPostHeaders =
    "Accept: text/*\r\nUser-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; zh-CN; rv:1.9.2) "
    "Firefox/3.6";
constexpr const char* kPostContentType = "Content-Type: application/x-www-form-urlencoded";
constexpr const char* kPostAcceptAny = "Accept: */*";

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of the reply's Location header, looked up by name (any case) so that a header
// such as Content-Location is never taken for it.
bool FindLocation(std::string_view rawHeaders, std::string& location) {
    // The name must be followed at once by ':'. "Location: /a" matches, while in
    // "Content-Location:" byte 8 is not ':', and "Location :" does not match either.
    constexpr std::string_view kName = "location";
    while (!rawHeaders.empty()) {
        const std::size_t end = rawHeaders.find("\r\n");
        const std::string_view line = rawHeaders.substr(0, end);
        // A last line with no CR LF is still read, and then the loop ends.
        rawHeaders.remove_prefix(end == std::string_view::npos ? rawHeaders.size() : end + 2);
        if (line.size() <= kName.size() || line[kName.size()] != ':') continue;
        bool same = true;
        for (std::size_t i = 0; i < kName.size() && same; ++i) same = Lower(line[i]) == kName[i];
        if (!same) continue;
        std::string_view value = line.substr(kName.size() + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        location.assign(value);
        return true;
    }
    return false;
}

// Whether a '/' character starts at or after byte `from`; stepping begins at the start so a
// trail byte is never read as a character of its own.
bool HasSlashFrom(std::string_view text, std::size_t from) {
    // Starts at byte 0 so GBK trail bytes are stepped over, then reports the first '/' found at or
    // past `from`.
    for (std::size_t pos = gbk::FindChar(text, '/'); pos != gbk::npos;
         pos = gbk::FindChar(text, '/', pos + 1))
        if (pos >= from) return true;
    return false;
}

// Position of the n-th '/' character of `text` (n from 1), stepping over double-byte characters.
std::size_t NthSlash(std::string_view text, std::size_t n) {
    std::size_t pos = gbk::FindChar(text, '/');
    for (std::size_t seen = 1; pos != gbk::npos && seen < n; ++seen)
        pos = gbk::FindChar(text, '/', pos + 1);
    return pos;
}

std::size_t CountOf(std::string_view text, std::string_view needle) {
    std::size_t count = 0;
    // Moves on by the needle's length, so matches never overlap: "../../" counts 2.
    for (std::size_t pos = gbk::Find(text, needle); pos != gbk::npos;
         pos = gbk::Find(text, needle, pos + needle.size()))
        ++count;
    return count;
}

}  // namespace

// The first Referer points at the browse host's search page; FetchOnce replaces it after each
// reply.
PageFetcher::PageFetcher(FetchTimeouts timeouts, const std::atomic<bool>* running)
    : m_site(ActiveSite::Get()),
      m_timeouts(timeouts),
      m_running(running),
      m_strRefererHeader("Referer: " + m_site->Origin(SiteHost::Browse) + "/browse/ad_search.htm") {
}

bool PageFetcher::UseSiteCertificates(void* easy) const {
    // With no caFile, libcurl keeps its default CA store.
    return m_site->caFile.empty() || curl_easy_setopt(static_cast<CURL*>(easy), CURLOPT_CAINFO,
                                                      m_site->caFile.c_str()) == CURLE_OK;
}

void PageFetcher::ReadLines(std::string_view replyBody, std::string& text) {
    LineReader reader;
    reader.Feed(replyBody, text);
    reader.Finish(text);
}

bool PageFetcher::GetPage(const std::string& url, std::string& body) {
    m_bStopped = false;
    m_bTooLarge = false;
    std::string current = url;
    // The first fetch is hop 0, and a redirect at hop kMaxRedirectHops fails. So at most
    // kMaxRedirectHops redirects are followed.
    for (int hop = 0;; ++hop) {
        std::string next;
        switch (FetchOnce(current, body, next)) {
            case Hop::Succeeded:
                return true;
            case Hop::Failed:
                return false;
            case Hop::Redirect:
                break;
        }
        if (hop >= kMaxRedirectHops) {
            body.clear();
            return false;
        }
        current = std::move(next);
    }
}

PageFetcher::Hop PageFetcher::FetchOnce(const std::string& url, std::string& body,
                                        std::string& next) {
    // 0xFFFFFFFF stays the status whenever no reply status is recorded; each hop's URL is kept in
    // m_strLastUrl.
    m_dwStatusCode = 0xFFFFFFFFu;
    m_dwServiceType = 0;
    m_strLastUrl = url;

    HttpUrl parsed;
    if (!HttpUrl::Parse(url, parsed)) return Hop::Failed;
    m_dwServiceType = kServiceHttp;
    m_strServer = parsed.server;
    m_strObject = parsed.object;
    m_nPort = parsed.port;

    // Each hop gets a fresh handle. Redirects are followed by this loop, not by libcurl, since
    // FOLLOWLOCATION is never set here.
    CurlEasy easy;
    if (!easy) return Hop::Failed;
    const std::string wire = parsed.WireForm();
    if (curl_easy_setopt(easy.get(), CURLOPT_URL, wire.c_str()) != CURLE_OK ||
        !UseSiteCertificates(easy.get()))
        return Hop::Failed;

    RequestHeaders headers;
    if (!headers.AddIfNew(kGetHeaders) || !headers.AddIfNew(m_strRefererHeader) ||
        !easy.SetHeaders(headers.lines()))
        return Hop::Failed;

    // Only 2xx bodies are kept; any other final status ends the transfer once its headers are in,
    // so a redirect's body is never downloaded.
    CurlTransfer transfer(easy, m_timeouts, 200, 299, /*stopOnOtherStatus=*/true, m_running);
    const CurlTransfer::Outcome outcome = transfer.Perform(body);
    if (outcome == CurlTransfer::Outcome::Stopped) {
        m_bStopped = true;
        body.clear();
        return Hop::Failed;
    }
    // Without complete headers there is no status to act on, so any outcome fails here, NoResponse
    // and BodyFailed included.
    if (outcome == CurlTransfer::Outcome::TooLarge || !transfer.HeadersComplete()) {
        m_bTooLarge = outcome == CurlTransfer::Outcome::TooLarge;
        body.clear();
        return Hop::Failed;
    }

    // The next GET on this object (a redirect or the caller's next page) names this URL.
    // The wire form keeps control bytes out of the header line.
    m_strRefererHeader = "Referer: " + WireUrl::Encode(url);
    m_dwStatusCode = static_cast<std::uint32_t>(transfer.Status());
    const long status = transfer.Status();

    // Only a 2xx with a Complete outcome succeeds; a body that broke off makes the hop fail.
    if (status >= 200 && status <= 299)
        return outcome == CurlTransfer::Outcome::Complete ? Hop::Succeeded : Hop::Failed;
    if (status >= 300 && status <= 306) {
        m_strRawHeaders = transfer.RawHeaders();
        std::string location;
        if (!FindLocation(m_strRawHeaders, location)) return Hop::Failed;
        if (!gbk::Contains(location, "http://") && !gbk::Contains(location, "https://"))
            location = ResolveLocation(url, location);
        body.clear();
        next = std::move(location);
        return Hop::Redirect;
    }
    body.clear();
    return Hop::Failed;
}

bool PageFetcher::PostForm(const std::string& host, const std::string& path,
                           const std::string& form, std::string& reply, bool tls) {
    // Converted once, on the first call, and reused afterwards.
    static const std::string kNoAddress = Utf8ToGbk("找不到网络地址");
    m_bStopped = false;
    m_bTooLarge = false;
    m_dwStatusCode = 0xFFFFFFFFu;
    m_strPostFailure.clear();

    // The host as a site file names it: a name, or a name and a port.
    HttpUrl target;
    // A host carrying path, query, fragment or user-information characters is refused, since Parse
    // would cut them off without a word.
    const bool hostOk = host.find_first_of("/?#@") == std::string::npos &&
                        HttpUrl::Parse((tls ? "https://" : "http://") + host, target);
    CurlEasy easy;
    if (!easy || !hostOk) {
        m_strPostFailure = "sorry,connection to the server failed";
        return false;
    }
    // The path gets a leading '/' when it lacks one, replacing the object that Parse made.
    target.object = (!path.empty() && path.front() == '/') ? path : "/" + path;
    const std::string wire = target.WireForm();
    // The wire form must also pass libcurl's own URL parser; if not, the user is given kNoAddress.
    CURLU* check = curl_url();
    const bool urlOk =
        check != nullptr && curl_url_set(check, CURLUPART_URL, wire.c_str(), 0) == CURLUE_OK;
    curl_url_cleanup(check);
    if (!urlOk || curl_easy_setopt(easy.get(), CURLOPT_URL, wire.c_str()) != CURLE_OK) {
        m_strPostFailure = kNoAddress;
        return false;
    }
    // A certificate-file failure returns false with m_strPostFailure left empty.
    if (!UseSiteCertificates(easy.get())) return false;

    // Results ignored on purpose: a header that cannot be added is simply not sent.
    RequestHeaders headers;
    headers.AddIfNew(kPostHeaders);
    headers.AddIfNew(kPostContentType);
    headers.AddIfNew(kPostAcceptAny);

    CURL* h = easy.get();
    // The size is set along with the data pointer, so the form's bytes are sent as given. `form`
    // stays alive until Perform returns.
    const bool ready = easy.SetHeaders(headers.lines()) &&
                       curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                                        static_cast<curl_off_t>(form.size())) == CURLE_OK &&
                       curl_easy_setopt(h, CURLOPT_POSTFIELDS, form.data()) == CURLE_OK &&
                       curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
                       // Left alone, this libcurl follows a redirect loop for ever.
                       curl_easy_setopt(h, CURLOPT_MAXREDIRS, long{kMaxRedirectHops}) == CURLE_OK;
    if (!ready) return false;

    // No status ends the transfer early here. Redirect bodies (302 and the like) fall outside
    // 200-300 and are trimmed at the next status line, so only the final reply's body is left.
    CurlTransfer transfer(easy, m_timeouts, 200, 300, /*stopOnOtherStatus=*/false, m_running);
    const CurlTransfer::Outcome outcome = transfer.Perform(reply);
    // With no status line the status stays 0xFFFFFFFF, which SignInSeller reads as Unreachable.
    if (transfer.Status() > 0) m_dwStatusCode = static_cast<std::uint32_t>(transfer.Status());
    m_bStopped = outcome == CurlTransfer::Outcome::Stopped;
    m_bTooLarge = outcome == CurlTransfer::Outcome::TooLarge;
    // Only an oversize reply is cleared; other failures keep what arrived, so the caller can still
    // read it.
    if (m_bTooLarge) reply.clear();
    return outcome == CurlTransfer::Outcome::Complete;
}

std::string PageFetcher::ResolveLocation(std::string base, std::string location) {
    if (base.size() < 8 || !HasSlashFrom(base, 8)) base += '/';
    location = gbk::RemoveChar(location, '\'');

    if (gbk::Contains(location, "../") && location.front() != '/') {
        const std::size_t k = CountOf(location, "../");
        location = gbk::ReplaceAll(location, "../", "");
        std::size_t n = 0;
        for (std::size_t pos = gbk::FindChar(base, '/'); pos != gbk::npos;
             pos = gbk::FindChar(base, '/', pos + 1))
            ++n;
        const std::size_t m = (n > k && n - k > 3) ? n - k : 3;
        const std::size_t cut = NthSlash(base, m);
        if (cut != gbk::npos) base.resize(cut + 1);
        if (base.empty() || base.back() != '/') base += '/';
        return base + location;
    }
    if (!location.empty() && location.front() == '/') {
        const std::size_t cut = NthSlash(base, 3);
        if (cut != gbk::npos) base.resize(cut);
        return base + location;
    }
    const std::size_t last = gbk::FindLastChar(base, '/');
    if (last != gbk::npos && last >= 1) base.resize(last + 1);
    return base + location;
}

}  // namespace sorvane
