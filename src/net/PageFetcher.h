// SPDX-License-Identifier: GPL-3.0-or-later
// Fetches marketplace pages (GET, redirects followed by hand) and posts forms, on libcurl.
// Bodies are the server's bytes (GBK), with every CR dropped and CR LF after every line.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/FetchTimeouts.h"

namespace sorvane {

struct Site;

class PageFetcher {
public:
    // A redirect chain longer than this is a loop: the GET fails.
    static constexpr int kMaxRedirectHops = 10;

    // `running`, when given, is a run's flag: once it reads false, a request in flight is cut
    // short and fails, and Stopped() tells so.
    explicit PageFetcher(FetchTimeouts timeouts = {}, const std::atomic<bool>* running = nullptr);

    // GET `url` (http:// or https://); appends the body to `body` on a 2xx reply.
    bool GetPage(const std::string& url, std::string& body);
    // POST `form` to http://host/path (https:// with `tls`); `host` may name a port.
    // Appends the reply on a 200-300 status. A form that could not even be sent leaves the
    // words for the user in PostFailure().
    bool PostForm(const std::string& host, const std::string& path, const std::string& form,
                  std::string& reply, bool tls = false);

    // Makes a relative redirect target absolute against `base`.
    static std::string ResolveLocation(std::string base, std::string location);
    // Appends a complete reply body to `text` as GetPage does: CRs dropped, CR LF per line.
    static void ReadLines(std::string_view replyBody, std::string& text);

    // Status of the last reply (-1 when none came).
    std::uint32_t StatusCode() const { return m_dwStatusCode; }
    // The URL of the last request made, after every redirect followed.
    const std::string& LastUrl() const { return m_strLastUrl; }
    // What the user is told of the last PostForm that could not be sent (GBK); empty when
    // it was sent.
    const std::string& PostFailure() const { return m_strPostFailure; }
    // Whether the last call failed because the run was stopped.
    bool Stopped() const { return m_bStopped; }
    // Whether the last call failed because the reply passed the size cap.
    bool TooLarge() const { return m_bTooLarge; }
    // The Referer line that the next GetPage sends.
    const std::string& RefererHeader() const { return m_strRefererHeader; }

private:
    enum class Hop { Succeeded, Failed, Redirect };
    Hop FetchOnce(const std::string& url, std::string& body, std::string& next);
    // Certificates of https hosts are checked against the site's CA file when it names one.
    bool UseSiteCertificates(void* easy) const;

    // The site of this fetcher's whole life: its Referer start and its certificates.
    std::shared_ptr<const Site> m_site;
    FetchTimeouts m_timeouts;
    const std::atomic<bool>* m_running;
    bool m_bStopped = false;
    bool m_bTooLarge = false;
    std::string m_strLastUrl;
    std::string m_strServer;
    std::string m_strObject;
    std::uint16_t m_nPort = 80;
    std::uint32_t m_dwServiceType = 0;
    std::uint32_t m_dwStatusCode = 0xFFFFFFFFu;
    std::string m_strRawHeaders;
    std::string m_strRefererHeader;
    std::string m_strPostFailure;
};

}  // namespace sorvane
