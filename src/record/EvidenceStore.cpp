// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/EvidenceStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/AtomicFileWriter.h"
#include "record/RowRecord.h"

namespace sorvane {

EvidenceStore::EvidenceStore(std::string folder) : m_folder(std::move(folder)) {}

std::string EvidenceStore::SafeStem(const std::string& itemId) {
    std::string stem = itemId.empty() ? std::string("_") : itemId;
    for (char& c : stem) {
        const bool safe = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                          (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
        if (!safe) c = '_';
    }
    return stem;
}

std::string EvidenceStore::Keep(const std::string& itemId, const std::string& page) const {
    if (m_folder.empty()) return {};
    // Owner-only, like the profile it sits beside.
    ::mkdir(m_folder.c_str(), 0700);
    const std::string stem = SafeStem(itemId);
    const std::string path = m_folder + stem + "-" + UtcNowStamp() + ".html";
    AtomicFileWriter writer(path);
    if (!writer.Open() || !writer.Write(page.data(), page.size()) || !writer.Commit()) return {};
    Prune(stem);
    return path;
}

void EvidenceStore::Prune(const std::string& stem) const {
    // The stamps sort as text in time order, so the newest are the last names.
    const std::string prefix = stem + "-";
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + 21 && name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(name.size() - 5, 5, ".html") == 0)
            names.push_back(name);
    }
    if (names.size() <= static_cast<std::size_t>(kKeepPerItem)) return;
    std::sort(names.begin(), names.end());
    for (std::size_t i = 0; i + kKeepPerItem < names.size(); ++i)
        std::filesystem::remove(m_folder + names[i], ec);
}

}  // namespace sorvane
