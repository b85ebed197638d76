// A main window that writes down every call the download worker makes, in order, as one
// line each. A hook on progress texts lets a test press Cancel at a chosen moment.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/MainWindowApi.h"

namespace sorvane::test {

class RecordingWindow : public MainWindowApi {
public:
    // Seeds the two shopkeeper edit controls so GetDlgItemText returns the given name and
    // password; any other control id reads back as an empty string, because map operator[] inserts
    // an empty entry for it.
    RecordingWindow(std::string name, std::string password) {
        m_texts[kShopkeeperNameEdit] = std::move(name);
        m_texts[kShopkeeperPassEdit] = std::move(password);
    }

    // Called with every progress text after it is recorded.
    std::function<void(const std::string&)> onProgress;

    // Each read is logged too, so a test can see which fields the worker read and where those
    // reads fall among its other calls.
    std::string GetDlgItemText(int controlId) override {
        Record("text " + std::to_string(controlId));
        return m_texts[controlId];
    }
    void EnableControl(int controlId, bool enable) override {
        Record("enable " + std::to_string(controlId) + (enable ? " on" : " off"));
    }
    void EnableAccountControls(bool enable) override {
        Record(std::string("account controls ") + (enable ? "on" : "off"));
    }
    void SetStatusText(const std::string& text) override { Record("status " + text); }
    // The row is logged as a call first and then kept in m_rows, which ItemRowCount counts and
    // Rows returns.
    void AppendItemRow(const std::string& name, const std::string& link,
                       const std::string& id) override {
        Record("row " + name + "|" + link + "|" + id);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rows.push_back({name, link, id});
    }
    // Counts only rows added through AppendItemRow, so it starts at zero for every new window.
    int ItemRowCount() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_rows.size());
    }
    // The table-editing members do nothing: reads give empty text and HasDuplicateName reports
    // false, so no name is ever treated as a duplicate.
    std::string ItemText(int, int) override { return {}; }
    void SetItemText(int, int, const std::string&) override {}
    void EnsureItemVisible(int) override {}
    void ClearStatusColumn() override {}
    bool HasDuplicateName(const std::string&) override { return false; }
    // The hook runs after Record has returned and released the lock, so it may call back into this
    // object, for example Calls(), without blocking on the mutex.
    void SetProgressText(const std::string& text) override {
        Record("progress " + text);
        if (onProgress) onProgress(text);
    }
    void HideProgress() override { Record("hide"); }
    void ShowMessage(const std::string& text) override { Record("message " + text); }

    // Returns a copy taken under the lock, so a test can read it while the worker thread is still
    // recording.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    // Rows as name|link|id.
    std::vector<std::vector<std::string>> Rows() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_rows;
    }

private:
    void Record(std::string call) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(std::move(call));
    }

    std::mutex m_mutex;
    std::map<int, std::string> m_texts;
    std::vector<std::string> m_calls;
    std::vector<std::vector<std::string>> m_rows;
};

}  // namespace sorvane::test
