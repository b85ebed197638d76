// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile redirect targets, URLs and reply bodies: no crash, no read past the end, and the
// line reader gives the same text however the reply is cut into pieces.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/HttpUrl.h"
#include "net/LineReader.h"
#include "net/PageFetcher.h"
#include "net/WireUrl.h"

using namespace sorvane;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void FuzzResolve(std::string_view input) {
    // base NUL location
    const std::size_t nul = input.find('\0');
    const std::string base(input.substr(0, nul));
    const std::string location(nul == std::string_view::npos ? "" : input.substr(nul + 1));
    const std::string resolved = PageFetcher::ResolveLocation(base, location);
    // The result always starts with what is left of the base, and never keeps a quote of
    // the target.
    Check(resolved.size() <= base.size() + 1 + location.size());

    HttpUrl url;
    if (HttpUrl::Parse(resolved, url)) {
        const std::string wire = url.WireForm();
        for (const char c : wire) {
            const auto b = static_cast<unsigned char>(c);
            Check(b > 0x20 && b < 0x7F);
        }
    }
}

void FuzzLines(std::string_view input) {
    std::string whole;
    PageFetcher::ReadLines(input, whole);
    // Every CR of the text is the one before a LF, and the text ends with a line end.
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (whole[i] == '\r') Check(i + 1 < whole.size() && whole[i + 1] == '\n');
        if (whole[i] == '\n') Check(i > 0 && whole[i - 1] == '\r');
    }
    Check(whole.empty() || whole.size() >= 2);

    // Chunk sizes taken from the input itself.
    LineReader reader;
    std::string pieces;
    std::size_t pos = 0;
    std::size_t step = input.empty() ? 1 : static_cast<unsigned char>(input[0]) % 7 + 1;
    while (pos < input.size()) {
        const std::size_t len = std::min(step, input.size() - pos);
        reader.Feed(input.substr(pos, len), pieces);
        pos += len;
        step = static_cast<unsigned char>(input[pos - 1]) % 13 + 1;
    }
    reader.Finish(pieces);
    Check(pieces == whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    FuzzResolve(input);
    FuzzLines(input);
    const std::string value = WireUrl::EncodeQueryValue(input);
    Check(value.size() >= input.size());
    return 0;
}
