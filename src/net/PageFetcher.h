// Fetches marketplace pages (GET, redirects followed by hand) and posts forms, on libcurl.
// Bodies are the server's bytes (GBK), with every CR dropped and CR LF after every line.
#pragma once

#include "net/FetchTimeouts.h"

#include <cstdint>
#include <functional>
#include <string>

namespace sorvane {

class PageFetcher {
public:
    // Shows PostForm's two message boxes; the application routes it to a real box on the
    // UI thread, tests record the texts. Unset: nothing is shown.
    using MessageCallback = std::function<void(const std::string& text)>;
    static void SetMessageCallback(MessageCallback callback);

    explicit PageFetcher(FetchTimeouts timeouts = {});

    // GET `url` (http:// only); appends the body to `body` on a 2xx reply.
    bool GetPage(const std::string& url, std::string& body);
    // POST `form` to http://host:80/path; appends the reply on a 200-300 status.
    bool PostForm(const std::string& host, const std::string& path, const std::string& form,
                  std::string& reply);

    // Makes a relative redirect target absolute against `base`.
    static std::string ResolveLocation(std::string base, std::string location);

    std::uint32_t StatusCode() const { return m_dwStatusCode; }

private:
    FetchTimeouts m_timeouts;
    std::string m_strServer;
    std::string m_strObject;
    std::uint16_t m_nPort = 80;
    std::uint32_t m_dwServiceType = 0;
    std::uint32_t m_dwStatusCode = 0xFFFFFFFFu;
    std::string m_strRawHeaders;
    std::string m_strLine;
    std::string m_strRefererHeader;
};

}  // namespace sorvane
