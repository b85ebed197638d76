// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/EvidenceStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/AtomicFileWriter.h"
#include "record/RowRecord.h"

namespace sorvane {

EvidenceStore::EvidenceStore(std::string folder) : m_folder(std::move(folder)) {}

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Case-insensitive (ASCII) search for a lower-case needle.
std::size_t FindNoCase(const std::string& text, std::string_view needle, std::size_t from) {
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && Lower(text[i + k]) == needle[k]) ++k;
        if (k == needle.size()) return i;
    }
    return std::string::npos;
}

}  // namespace

std::string EvidenceStore::Inert(const std::string& page) {
    // The policy comes before anything the page says, so it governs the whole page: nothing
    // runs, nothing is fetched (from the site or anywhere), no form is sent; the page's own
    // inline styles still apply, so it looks as the search showed it, less its pictures.
    static const std::string kPolicy =
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'; img-src data:; form-action 'none'; base-uri 'none'\">\r\n";
    std::size_t at = 0;
    while (at < page.size() &&
           (page[at] == ' ' || page[at] == '\t' || page[at] == '\r' || page[at] == '\n'))
        ++at;
    // After a doctype, which must stay first.
    if (FindNoCase(page, "<!doctype", at) == at) {
        const std::size_t end = page.find('>', at);
        at = end == std::string::npos ? page.size() : end + 1;
    } else {
        at = 0;
    }
    std::string out = page.substr(0, at) + kPolicy + page.substr(at);
    // A refresh leads the browser elsewhere whatever the policy says: it is made a name that
    // means nothing.
    constexpr std::string_view kRefresh = "refresh";
    for (std::size_t p = FindNoCase(out, "http-equiv", 0); p != std::string::npos;
         p = FindNoCase(out, "http-equiv", p + 1)) {
        std::size_t v = p + 10;
        while (v < out.size() &&
               (out[v] == ' ' || out[v] == '=' || out[v] == '"' || out[v] == '\''))
            ++v;
        if (FindNoCase(out, kRefresh, v) == v) out.replace(v, kRefresh.size(), "x-no-go");
    }
    return out;
}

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
    std::string path = m_folder + stem + "-" + UtcNowStamp() + ".html";
    const std::string inert = Inert(page);
    AtomicFileWriter writer(path);
    if (!writer.Open() || !writer.Write(inert.data(), inert.size()) || !writer.Commit()) return {};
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
        // What a killed save left goes, as the profile's does (once it is old enough to be
        // no save under way).
        if (const std::size_t tmp = name.rfind(".html.tmp-"); tmp != std::string::npos) {
            AtomicFileWriter::RemoveStaleTemps(m_folder + name.substr(0, tmp + 5));
            continue;
        }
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
