// SPDX-License-Identifier: GPL-3.0-or-later
#include "Router.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "FaultShaper.h"
#include "ShapedBody.h"
#include "SitePages.h"

namespace sorvane::sim {

namespace {

// Every body goes out labelled as GBK HTML.
constexpr const char* kContentType = "text/html; charset=GBK";

std::string HostWithoutPort(std::string authority) {
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos) {
        authority.erase(0, at + 1);
    }
    if (const std::size_t colon = authority.find(':'); colon != std::string::npos) {
        authority.resize(colon);
    }
    for (char& c : authority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return authority;
}

}  // namespace

void Router::Install(httplib::Server& server) {
    // Methods without a body are taken before routing, which keeps a long URL away from
    // the library's regex matcher; a POST needs routing so the library reads its body.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "POST" || req.method == "PUT" || req.method == "PATCH") {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        Handle(req, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Handle(req, res);
    };
    // The ".*" pattern takes body-carrying requests to any path.
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Patch(".*", handler);
}

std::string Router::SplitTarget(const std::string& target, const std::string& hostHeader,
                                std::string& host, std::string& path, std::string& query,
                                bool https) {
    std::string pathAndQuery = target;
    std::string url;
    const bool absolute =
        target.size() >= 7 &&
        std::equal(target.begin(), target.begin() + 7, "http://",
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    if (absolute) {
        const std::size_t end = target.find_first_of("/?", 7);
        host = HostWithoutPort(target.substr(7, end == std::string::npos ? end : end - 7));
        pathAndQuery = end == std::string::npos ? "/" : target.substr(end);
        if (!pathAndQuery.empty() && pathAndQuery[0] == '?')
            pathAndQuery.insert(pathAndQuery.begin(), '/');
        // An absolute target is logged as received. An origin-form target is rebuilt from the Host
        // header, keeping its case and port.
        url = target;
    } else {
        host = HostWithoutPort(hostHeader);
        url = (https ? "https://" : "http://") + hostHeader + target;
    }
    // The split is at the first '?', and a target without one gets an empty query.
    const std::size_t q = pathAndQuery.find('?');
    path = pathAndQuery.substr(0, q);
    query = q == std::string::npos ? std::string() : pathAndQuery.substr(q + 1);
    return url;
}

void Router::Handle(const httplib::Request& req, httplib::Response& res) {
    SimRequest sim;
    sim.method = req.method;
    sim.https = https_;
    const std::string url = SplitTarget(req.target, req.get_header_value("Host"), sim.host,
                                        sim.path, sim.query, https_);
    sim.cookie = req.get_header_value("Cookie");
    sim.body = req.body;

    // One catalog for the whole request, even when a reload swaps it meanwhile.
    const std::shared_ptr<const Catalog> catalog = catalogs_.Current();
    const Fault* fault = catalog->FindFault(sim.host, sim.path, sim.query);
    // Challenges is called only when a fault matches, once per request, so its counter counts
    // matching requests only.
    const bool challenged = fault != nullptr && FaultShaper::Challenges(*fault);
    // The pause is the global latency plus the matching fault's own.
    shutdown_.Sleep(latencyMs_ + (fault != nullptr ? fault->latencyMs : 0));

    Reply reply;
    // Without a fault, or when the fault keeps the page, the page is built. Otherwise nothing is
    // served, so for example a login behind a replacing fault opens no session.
    if (fault == nullptr || FaultShaper::KeepsPage(*fault, challenged)) {
        const bool endless = fault != nullptr && fault->endlessNextPage;
        if (!SitePages(*catalog, sessions_).Serve(sim, endless, reply)) {
            reply.status = 502;
            reply.body = SitePages::StatusPage(502);
        }
    }
    // Apply runs after the page is built so it can reshape that page's status, headers and body.
    if (fault != nullptr)
        FaultShaper::Apply(*fault, challenged, catalog->site().texts.verification, sim, reply);

    // Logged before the body goes out, so the line is there once the client has its answer.
    log_.Write({req.method, url, reply.status, req.get_header_value("Referer"), sim.cookie,
                req.get_header_value("User-Agent"), req.get_header_value("Accept")});
    Send(std::move(reply), req, res);
}

void Router::Send(Reply reply, const httplib::Request& req, httplib::Response& res) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    // A 204 or 304 gets its headers and no content.
    if (reply.status == 204 || reply.status == 304) return;
    // Without padding, stall or drip, the body goes out in one piece.
    if (reply.paddingBytes == 0 && reply.stallSeconds <= 0 && reply.dripSeconds <= 0) {
        res.set_content(reply.body, kContentType);
        return;
    }
    // A HEAD request gets the padding as spaces plus the body as plain content, so the length
    // matches the shaped body without any waiting.
    if (req.method == "HEAD") {
        res.set_content(std::string(reply.paddingBytes, ' ') + reply.body, kContentType);
        return;
    }
    // The provider is called once per chunk and may run after this method returns. The shared
    // ShapedBody carries its state, such as whether the stall has happened, from call to call.
    auto shaped = std::make_shared<ShapedBody>(std::move(reply));
    Shutdown& shutdown = shutdown_;
    res.set_content_provider(
        shaped->size(), kContentType,
        [shaped, &shutdown](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            return shaped->WriteNext(offset, sink, shutdown);
        });
}

}  // namespace sorvane::sim
