// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestLog.h"

namespace sorvane::sim {

namespace {

// A tab or line break inside a field would break the one-line-per-request format.
void AppendField(std::string& line, const std::string& field) {
    // Each tab, CR or LF becomes a space, so a line always holds its seven fields.
    for (const char c : field) line.push_back(c == '\t' || c == '\r' || c == '\n' ? ' ' : c);
}

}  // namespace

bool RequestLog::Open(const std::string& path) {
    // "wb" truncates any earlier file. A reset closes a log that was already open.
    file_.reset(std::fopen(path.c_str(), "wb"));
    return file_ != nullptr;
}

void RequestLog::Write(const LogEntry& e) {
    if (!file_) return;
    std::string line;
    AppendField(line, e.method);
    line += '\t';
    AppendField(line, e.url);
    line += '\t';
    line += std::to_string(e.status);
    for (const std::string* field : {&e.referer, &e.cookie, &e.userAgent, &e.accept}) {
        line += '\t';
        AppendField(line, *field);
    }
    line += '\n';
    // The line is built outside the lock; only the write and flush are serialized, so lines from
    // concurrent requests never interleave.
    std::lock_guard<std::mutex> lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), file_.get());
    std::fflush(file_.get());
}

}  // namespace sorvane::sim
