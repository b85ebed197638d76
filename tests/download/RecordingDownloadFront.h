// SPDX-License-Identifier: GPL-3.0-or-later
// A download front that writes down every call, in order, as one line each. A hook on the
// progress calls lets a test press Cancel at a chosen moment.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "download/DownloadFront.h"
#include "download/DownloadTexts.h"

namespace sorvane::test {

class RecordingDownloadFront : public DownloadFront {
public:
    // Called with every status text and every page begun (as its progress text).
    std::function<void(const std::string&)> onProgress;

    void Status(const std::string& text) override {
        Record("status " + text);
        if (onProgress) onProgress(text);
    }
    void PageBegun(int page, int itemsSoFar) override {
        Record("page " + std::to_string(page) + " after " + std::to_string(itemsSoFar));
        if (onProgress) onProgress(TextPageProgress(page));
    }
    void ItemRead(const ItemRecord& item) override {
        Record("row " + item.name + "|" + item.link + "|" + item.id);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rows.push_back({item.name, item.link, item.id});
    }
    void Message(const std::string& text) override { Record("message " + text); }
    void DownloadEnded(const DownloadSummary& summary) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_summary = summary;
        m_calls.push_back("ended");
    }

    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const std::string& call : Calls())
            if (call.rfind("message ", 0) == 0) out.push_back(call.substr(8));
        return out;
    }
    // Rows as name|link|id.
    std::vector<std::vector<std::string>> Rows() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_rows;
    }
    DownloadSummary Summary() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_summary;
    }

private:
    void Record(std::string call) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(std::move(call));
    }

    std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::vector<std::vector<std::string>> m_rows;
    DownloadSummary m_summary;
};

}  // namespace sorvane::test
