// Fetches marketplace pages (GET, redirects followed by hand) and posts forms, on libcurl.
// Bodies are the server's bytes (GBK), with every CR dropped and CR LF after every line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "net/FetchTimeouts.h"

namespace sorvane {

class PageFetcher {
public:
    // Shows PostForm's two message boxes; the application routes it to a real box on the
    // UI thread, tests record the texts. Unset: nothing is shown.
    using MessageCallback = std::function<void(const std::string& text)>;
    static void SetMessageCallback(MessageCallback callback);

    // A redirect chain longer than this is a loop: the GET fails.
    static constexpr int kMaxRedirectHops = 10;

    explicit PageFetcher(FetchTimeouts timeouts = {});

    // GET `url` (http:// only); appends the body to `body` on a 2xx reply.
    bool GetPage(const std::string& url, std::string& body);
    // POST `form` to http://host:80/path; appends the reply on a 200-300 status.
    bool PostForm(const std::string& host, const std::string& path, const std::string& form,
                  std::string& reply);

    // Makes a relative redirect target absolute against `base`.
    static std::string ResolveLocation(std::string base, std::string location);
    // Appends a complete reply body to `text` as GetPage does: CRs dropped, CR LF per line.
    static void ReadLines(std::string_view replyBody, std::string& text);

    std::uint32_t StatusCode() const { return m_dwStatusCode; }
    // The Referer line that the next GetPage sends.
    const std::string& RefererHeader() const { return m_strRefererHeader; }

private:
    enum class Hop { Succeeded, Failed, Redirect };
    Hop FetchOnce(const std::string& url, std::string& body, std::string& next);
    static void ShowMessage(const std::string& text);

    FetchTimeouts m_timeouts;
    std::string m_strServer;
    std::string m_strObject;
    std::uint16_t m_nPort = 80;
    std::uint32_t m_dwServiceType = 0;
    std::uint32_t m_dwStatusCode = 0xFFFFFFFFu;
    std::string m_strRawHeaders;
    std::string m_strRefererHeader;
};

}  // namespace sorvane
