// SPDX-License-Identifier: GPL-3.0-or-later
// A web hook receiver on a loopback port for the tests: every POST is kept with its path and
// content type; a path answers as it was told (status and body), any other "ok".
#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sorvane::test {

struct HookPost {
    std::string path, contentType, body;
};

class HookReceiver {
public:
    // path -> (status, body of the answer)
    explicit HookReceiver(std::map<std::string, std::pair<int, std::string>> answers = {});
    ~HookReceiver();
    HookReceiver(const HookReceiver&) = delete;
    HookReceiver& operator=(const HookReceiver&) = delete;

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::vector<HookPost> Posts(const std::string& path) const;

private:
    std::map<std::string, std::pair<int, std::string>> m_answers;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<HookPost> m_posts;  // guarded by m_mutex
};

}  // namespace sorvane::test
