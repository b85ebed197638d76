// SPDX-License-Identifier: GPL-3.0-or-later
// One tab-separated line per request: method, URL as received, status, Referer, Cookie,
// User-Agent, Accept. Each line is flushed at once so a test can read it while we run.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace sorvane::sim {

struct LogEntry {
    std::string method, url;
    int status = 0;
    std::string referer, cookie, userAgent, accept;
};

class RequestLog {
public:
    // An unopened log writes nothing.
    bool Open(const std::string& path);
    void Write(const LogEntry& entry);

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::mutex mutex_;
    std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace sorvane::sim
