// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a site file: taken whole or refused whole, never a crash. A file taken gives
// hosts the program can put into an address and a count sentence it can read back; a file
// refused names why and leaves the site as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/SiteFileReader.h"
#include "download/OnSalePage.h"

namespace {

bool HostIsClean(const std::string& host) {
    if (host.empty()) return false;
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                        c == '_' || c == ':';
        if (!ok) return false;
    }
    return true;
}

bool HasControl(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const sorvane::Site defaults;
    sorvane::Site site;
    sorvane::SiteFileError error;
    // A folder that is not there: a relative ca_file names nothing readable.
    if (!sorvane::SiteFileReader::Parse(text, "/nonexistent-fuzz-dir/site.json", site, error)) {
        if (error.why.empty() || error.Text().empty()) std::abort();
        if (site.hosts != defaults.hosts || site.tls != defaults.tls ||
            site.texts.listCount != defaults.texts.listCount || !site.path.empty())
            std::abort();
        return 0;
    }
    for (const std::string& host : site.hosts)
        if (!HostIsClean(host)) std::abort();
    if (site.texts.loginOk.empty() || site.texts.noResults.empty()) std::abort();
    // The sentence as a page would show it, with a number: read back as that number.
    const std::string sentence =
        std::string(site.ListCountPrefix()) + "52" + std::string(site.ListCountSuffix());
    const sorvane::OnSalePage page(site);
    int total = -1;
    if (!HasControl(sentence) && (!page.ReadCount(sentence, total) || total != 52)) std::abort();
    return 0;
}
