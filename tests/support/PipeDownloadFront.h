// SPDX-License-Identifier: GPL-3.0-or-later
// A download front for a child process: it tells the parent of every item read, one ID a
// line, the moment it is read, so the parent knows what a kill of the child may cost.
#pragma once

#include <unistd.h>

#include <string>

#include "download/DownloadFront.h"

namespace sorvane::test {

class PipeDownloadFront : public DownloadFront {
public:
    explicit PipeDownloadFront(int fd) : m_fd(fd) {}
    void Status(const std::string&) override {}
    void PageBegun(int, int) override {}
    void ItemRead(const ItemRecord& item) override {
        const std::string line = item.id + '\n';
        if (::write(m_fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            ::_exit(3);
    }
    void Message(const std::string&) override {}
    void DownloadEnded(const DownloadSummary&) override {}

private:
    int m_fd;
};

}  // namespace sorvane::test
