// SPDX-License-Identifier: GPL-3.0-or-later
// market-sim: a local stand-in for the marketplace's web site, as HTTP proxy and origin
// server on 127.0.0.1. See README.md beside this file.
#include <httplib.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CatalogWatcher.h"
#include "CommandLine.h"
#include "RequestLog.h"
#include "Router.h"
#include "SessionStore.h"
#include "Shutdown.h"
#include "TunnelFront.h"
#include "common/SiteFileReader.h"

namespace {

using namespace sorvane::sim;

int Usage(const std::string& why) {
    std::fprintf(stderr, "market-sim: %s\n%s\n", why.c_str(), CommandLine::kUsage);
    return 2;
}

void Configure(httplib::Server& server) {
    // Stalled answers hold a thread each; keep enough for three checkers, a download and
    // a few stalls at once.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server.set_write_timeout(120, 0);
    // Headers and body go out in separate writes: with Nagle's algorithm the body waits for
    // the client's delayed ACK, some 40 ms on every page of a keep-alive connection.
    server.set_tcp_nodelay(true);
}

// The host names of a site that speak https, without their ports.
std::vector<std::string> TlsHosts(const sorvane::Site& site) {
    using sorvane::SiteHost;
    std::vector<std::string> names;
    for (const SiteHost h :
         {SiteHost::Login, SiteHost::Seller, SiteHost::Item, SiteHost::Search, SiteHost::Browse}) {
        if (!site.Tls(h)) continue;
        const std::string& host = site.Host(h);
        names.push_back(host.front() == '[' ? host : host.substr(0, host.rfind(':')));
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!CommandLine::Parse(argc, argv, options, error)) return Usage(error);

    std::optional<sorvane::Site> site;
    if (!options.site.empty()) {
        sorvane::Site read;
        sorvane::SiteFileError siteError;
        if (!sorvane::SiteFileReader::Read(options.site, read, siteError)) {
            std::fprintf(stderr, "market-sim: %s\n", siteError.Text().c_str());
            return 2;
        }
        site = std::move(read);
    }
    const std::vector<std::string> tlsHosts = site ? TlsHosts(*site) : std::vector<std::string>{};
    if (!tlsHosts.empty() && options.tlsCert.empty())
        return Usage("the site file names tls hosts: --tls-cert and --tls-key are needed");

    CatalogWatcher catalogs;
    if (!catalogs.Load(options.catalog, options.shield, error, site)) {
        std::fprintf(stderr, "market-sim: %s\n", error.c_str());
        return 2;
    }
    RequestLog log;
    if (!options.log.empty() && !log.Open(options.log)) {
        std::fprintf(stderr, "market-sim: cannot write %s\n", options.log.c_str());
        return 2;
    }

    // Signals go to one thread that stops the server; every other thread blocks them.
    // A reader that goes away (the test harness closes our stdout) must not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    SessionStore sessions;
    Shutdown shutdown;
    httplib::Server server;
    Configure(server);
    Router router(catalogs, sessions, log, shutdown, options.latencyMs);
    router.Install(server);

    // With https hosts the public port is the tunnel front, and both servers sit behind it.
    std::unique_ptr<httplib::SSLServer> secure;
    std::unique_ptr<Router> secureRouter;
    std::unique_ptr<TunnelFront> front;
    int port = -1;
    if (tlsHosts.empty()) {
        port = options.port == 0
                   ? server.bind_to_any_port("127.0.0.1")
                   : (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
    } else {
        secure =
            std::make_unique<httplib::SSLServer>(options.tlsCert.c_str(), options.tlsKey.c_str());
        if (!secure->is_valid()) {
            std::fprintf(stderr, "market-sim: cannot use the certificate %s with the key %s\n",
                         options.tlsCert.c_str(), options.tlsKey.c_str());
            return 2;
        }
        Configure(*secure);
        secureRouter = std::make_unique<Router>(catalogs, sessions, log, shutdown,
                                                options.latencyMs, /*https=*/true);
        secureRouter->Install(*secure);
        const int plainPort = server.bind_to_any_port("127.0.0.1");
        const int tlsPort = secure->bind_to_any_port("127.0.0.1");
        if (plainPort > 0 && tlsPort > 0) {
            front = std::make_unique<TunnelFront>(tlsHosts, plainPort, tlsPort);
            port = front->Bind(options.port);
        }
    }
    if (port <= 0) {
        std::fprintf(stderr, "market-sim: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    std::printf("listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);

    std::atomic<bool> loopEnded{false};
    auto stopAll = [&] {
        server.stop();
        if (secure) secure->stop();
        if (front) front->Stop();
    };
    std::thread signalWaiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        shutdown.Request();
        // A signal right after start-up can come before the server loop runs, when stop()
        // does nothing: keep asking until the loop has ended.
        while (!loopEnded.load()) {
            stopAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    bool ok = true;
    if (front) {
        std::atomic<int> serving{2};
        std::thread plain([&] {
            server.listen_after_bind();
            --serving;
        });
        std::thread tls([&] {
            secure->listen_after_bind();
            --serving;
        });
        front->Run();
        // The front ends only when asked to; the servers follow it, even one whose loop
        // had not begun yet.
        while (serving.load() > 0) {
            stopAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        plain.join();
        tls.join();
    } else {
        ok = server.listen_after_bind();
    }
    loopEnded = true;
    if (!shutdown.Requested()) {
        // The server ended by itself: wake the signal thread so it can be joined.
        // The signal thread waits in sigwait for exactly this; nothing is terminated by it.
        // NOLINTNEXTLINE(bugprone-bad-signal-to-kill-thread)
        pthread_kill(signalWaiter.native_handle(), SIGTERM);
    }
    signalWaiter.join();
    return ok || shutdown.Requested() ? 0 : 1;
}
