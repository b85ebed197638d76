// Takes every request off the HTTP server, in proxy form (absolute URI) or origin form (Host
// header), finds the site and fault it is for, logs it, and sends the answer.
#pragma once

#include <httplib.h>

#include "Catalog.h"
#include "RequestLog.h"
#include "Shutdown.h"
#include "SitePages.h"

namespace sorvane::sim {

class Router {
public:
    Router(const Catalog& catalog, const SitePages& pages, RequestLog& log, Shutdown& shutdown,
           long long latencyMs)
        : catalog_(catalog), pages_(pages), log_(log), shutdown_(shutdown), latencyMs_(latencyMs) {}

    void Install(httplib::Server& server);

    // Splits a request target into host (lower case, no port), path and query. `hostHeader`
    // serves the origin form. Returns the absolute URL for the log.
    static std::string SplitTarget(const std::string& target, const std::string& hostHeader,
                                   std::string& host, std::string& path, std::string& query);

private:
    void Handle(const httplib::Request& request, httplib::Response& response);
    void Send(Reply reply, const httplib::Request& request, httplib::Response& response);

    const Catalog& catalog_;
    const SitePages& pages_;
    RequestLog& log_;
    Shutdown& shutdown_;
    long long latencyMs_;
};

}  // namespace sorvane::sim
