// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/HookReceiver.h"

#include <chrono>

namespace sorvane::test {

// Only single-segment paths of word characters reach this handler, and `m_answers` is keyed by the
// full path with its slash, e.g. "/alert".
HookReceiver::HookReceiver(std::map<std::string, std::pair<int, std::string>> answers)
    : m_answers(std::move(answers)) {
    m_server.Post(R"(/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
        // The handler runs on the server's thread while `Posts` reads from the test's thread, so
        // both take `m_mutex`.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posts.push_back({req.path, req.get_header_value("Content-Type"), req.body});
        const auto it = m_answers.find(req.path);
        res.status = it == m_answers.end() ? 200 : it->second.first;
        res.set_content(it == m_answers.end() ? "ok" : it->second.second, "application/json");
    });
    // Any free port is taken and bound before the thread starts, so `Url` is usable as soon as the
    // constructor returns.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HookReceiver::~HookReceiver() {
    // `stop` makes `listen_after_bind` return, without which `join` would wait forever.
    m_server.stop();
    m_thread.join();
}

// Copies the matching posts under the lock, in the order they arrived.
std::vector<HookPost> HookReceiver::Posts(const std::string& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<HookPost> posts;
    for (const HookPost& post : m_posts)
        if (post.path == path) posts.push_back(post);
    return posts;
}

}  // namespace sorvane::test
