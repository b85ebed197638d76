// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a text file or a document: detection, conversion and the round trip back to a
// file must neither crash nor read out of bounds.
#include "profile/TextFile.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "profile/EncodingDetection.h"
#include "profile/MarkupDoc.h"

namespace {

// tmpfs when there is one, so the fsync of every save costs nothing.
std::string ScratchDir() {
    std::string tmpl =
        access("/dev/shm", W_OK) == 0 ? "/dev/shm/textfile-XXXXXX" : "/tmp/textfile-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) abort();
    return tmpl + "/";
}

const std::string& Dir() {
    static const std::string dir = ScratchDir();
    static const bool cleanup = [] {
        atexit([] {
            std::remove((Dir() + "in").c_str());
            std::remove((Dir() + "out").c_str());
            rmdir(Dir().c_str());
        });
        return true;
    }();
    (void)cleanup;
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    int multiByte = 0;
    bool truncated = false;
    sorvane::IsValidUtf8(bytes.data(), bytes.size(), &multiByte, &truncated);
    sorvane::GetDeclaredEncoding(bytes);

    const std::string in = Dir() + "in";
    const std::string out = Dir() + "out";
    std::FILE* f = std::fopen(in.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    std::string text;
    std::string report;
    uint32_t flags = 0;
    if (sorvane::ReadTextFile(in, text, &report, &flags)) {
        sorvane::WriteTextFile(out, text, &report, &flags);
        sorvane::ReadTextFile(out, text, &report, &flags);
    }
    // The same bytes as a document: load, save in its own encoding, load again.
    sorvane::MarkupDoc doc;
    doc.Load(in);
    doc.Save(out);
    doc.Load(out);
    return 0;
}
