#include "Router.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "FaultShaper.h"
#include "common/CodePageConverter.h"

namespace sorvane::sim {

namespace {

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

// The filler that a body of M megabytes starts with: no digits (an item ID must not turn
// up by chance) and none of the texts the product looks for.
const std::string& PaddingLine() {
    static const std::string line =
        "<p>" + Utf8ToGbk("填充内容，与本页无关，仅用于增大页面体积。") + "</p>\r\n";
    return line;
}

// Streams padding then body, pausing once where the fault says.
struct ShapedBody {
    std::string body;
    std::size_t padding = 0;
    long long stallAt = -1;
    double stallSeconds = 0;
    bool stalled = false;

    std::size_t size() const { return padding + body.size(); }

    void Fill(std::size_t offset, std::size_t length, std::string& out) const {
        const std::string& line = PaddingLine();
        const std::size_t wholeLines = padding / line.size() * line.size();
        const std::size_t end = offset + length;
        out.clear();
        out.reserve(length);
        std::size_t p = offset;
        while (p < end && p < wholeLines) {
            const std::size_t at = p % line.size();
            const std::size_t n = std::min(line.size() - at, std::min(end, wholeLines) - p);
            out.append(line, at, n);
            p += n;
        }
        if (p < end && p < padding) {
            // Never half a GBK character before the page starts.
            const std::size_t n = std::min(end, padding) - p;
            out.append(n, ' ');
            p += n;
        }
        if (p < end) out.append(body, p - padding, end - p);
    }
};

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
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Patch(".*", handler);
}

std::string Router::SplitTarget(const std::string& target, const std::string& hostHeader,
                                std::string& host, std::string& path, std::string& query) {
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
        url = target;
    } else {
        host = HostWithoutPort(hostHeader);
        url = "http://" + hostHeader + target;
    }
    const std::size_t q = pathAndQuery.find('?');
    path = pathAndQuery.substr(0, q);
    query = q == std::string::npos ? std::string() : pathAndQuery.substr(q + 1);
    return url;
}

void Router::Handle(const httplib::Request& req, httplib::Response& res) {
    SimRequest sim;
    sim.method = req.method;
    const std::string url =
        SplitTarget(req.target, req.get_header_value("Host"), sim.host, sim.path, sim.query);
    sim.cookie = req.get_header_value("Cookie");
    sim.body = req.body;

    const Fault* fault = catalog_.FindFault(sim.host, sim.path, sim.query);
    shutdown_.Sleep(latencyMs_ + (fault != nullptr ? fault->latencyMs : 0));

    Reply reply;
    if (fault == nullptr || FaultShaper::KeepsPage(*fault)) {
        const bool endless = fault != nullptr && fault->endlessNextPage;
        if (!pages_.Serve(sim, endless, reply)) {
            reply.status = 502;
            reply.body = SitePages::StatusPage(502);
        }
    }
    if (fault != nullptr) FaultShaper::Apply(*fault, sim, reply);

    // Logged before the body goes out, so the line is there once the client has its answer.
    log_.Write({req.method, url, reply.status, req.get_header_value("Referer"), sim.cookie,
                req.get_header_value("User-Agent"), req.get_header_value("Accept")});
    Send(std::move(reply), req, res);
}

void Router::Send(Reply reply, const httplib::Request& req, httplib::Response& res) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (reply.status == 204 || reply.status == 304) return;
    if (reply.paddingBytes == 0 && reply.stallSeconds <= 0) {
        res.set_content(reply.body, kContentType);
        return;
    }
    if (req.method == "HEAD") {
        res.set_content(std::string(reply.paddingBytes, ' ') + reply.body, kContentType);
        return;
    }
    auto shaped = std::make_shared<ShapedBody>();
    shaped->body = std::move(reply.body);
    shaped->padding = reply.paddingBytes;
    shaped->stallAt = reply.stallSeconds > 0 ? reply.stallAfterBytes : -1;
    shaped->stallSeconds = reply.stallSeconds;
    Shutdown& shutdown = shutdown_;
    res.set_content_provider(
        shaped->size(), kContentType,
        [shaped, &shutdown](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            const auto stallAt = static_cast<std::size_t>(shaped->stallAt);
            if (shaped->stallAt >= 0 && !shaped->stalled && offset == stallAt) {
                shaped->stalled = true;
                if (!shutdown.Sleep(static_cast<long long>(shaped->stallSeconds * 1000))) {
                    return false;
                }
            }
            std::size_t chunk = std::min<std::size_t>(length, 64 * 1024);
            if (shaped->stallAt >= 0 && !shaped->stalled && offset < stallAt) {
                chunk = std::min(chunk, stallAt - offset);
            }
            std::string bytes;
            shaped->Fill(offset, chunk, bytes);
            return sink.write(bytes.data(), bytes.size());
        });
}

}  // namespace sorvane::sim
