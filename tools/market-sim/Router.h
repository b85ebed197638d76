// SPDX-License-Identifier: GPL-3.0-or-later
// Takes every request off the HTTP server, in proxy form (absolute URI) or origin form (Host
// header), finds the site and fault it is for, logs it, and sends the answer.
#pragma once

#include <httplib.h>

#include "CatalogWatcher.h"
#include "Reply.h"
#include "RequestLog.h"
#include "SessionStore.h"
#include "Shutdown.h"

namespace sorvane::sim {

class Router {
public:
    // `https`: this router serves the TLS server, whose requests came through a tunnel.
    Router(CatalogWatcher& catalogs, SessionStore& sessions, RequestLog& log, Shutdown& shutdown,
           long long latencyMs, bool https = false)
        : catalogs_(catalogs),
          sessions_(sessions),
          log_(log),
          shutdown_(shutdown),
          latencyMs_(latencyMs),
          https_(https) {}

    void Install(httplib::Server& server);

    // Splits a request target into host (lower case, no port), path and query. `hostHeader`
    // serves the origin form, whose scheme `https` tells. Returns the absolute URL for the log.
    static std::string SplitTarget(const std::string& target, const std::string& hostHeader,
                                   std::string& host, std::string& path, std::string& query,
                                   bool https = false);

private:
    void Handle(const httplib::Request& request, httplib::Response& response);
    void Send(Reply reply, const httplib::Request& request, httplib::Response& response);

    CatalogWatcher& catalogs_;
    SessionStore& sessions_;
    RequestLog& log_;
    Shutdown& shutdown_;
    long long latencyMs_;
    bool https_;
};

}  // namespace sorvane::sim
