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
#include <string>
#include <thread>

#include "CatalogWatcher.h"
#include "CommandLine.h"
#include "RequestLog.h"
#include "Router.h"
#include "SessionStore.h"
#include "Shutdown.h"

namespace {

int Usage(const std::string& why) {
    std::fprintf(stderr, "market-sim: %s\n%s\n", why.c_str(), sorvane::sim::CommandLine::kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace sorvane::sim;
    Options options;
    std::string error;
    if (!CommandLine::Parse(argc, argv, options, error)) return Usage(error);

    CatalogWatcher catalogs;
    if (!catalogs.Load(options.catalog, options.shield, error)) {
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
    // Stalled answers hold a thread each; keep enough for three checkers, a download and
    // a few stalls at once.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server.set_write_timeout(120, 0);
    // Headers and body go out in separate writes: with Nagle's algorithm the body waits for
    // the client's delayed ACK, some 40 ms on every page of a keep-alive connection.
    server.set_tcp_nodelay(true);
    Router router(catalogs, sessions, log, shutdown, options.latencyMs);
    router.Install(server);

    const int port = options.port == 0
                         ? server.bind_to_any_port("127.0.0.1")
                         : (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
    if (port <= 0) {
        std::fprintf(stderr, "market-sim: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    std::printf("listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);

    std::atomic<bool> loopEnded{false};
    std::thread signalWaiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        shutdown.Request();
        // A signal right after start-up can come before the server loop runs, when stop()
        // does nothing: keep asking until the loop has ended.
        while (!loopEnded.load()) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const bool ok = server.listen_after_bind();
    loopEnded = true;
    if (!shutdown.Requested()) {
        // The server ended by itself: wake the signal thread so it can be joined.
        pthread_kill(signalWaiter.native_handle(), SIGTERM);
    }
    signalWaiter.join();
    return ok || shutdown.Requested() ? 0 : 1;
}
