// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShapedBody.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "common/CodePageConverter.h"

namespace sorvane::sim {

namespace {

// The filler that a body of M megabytes starts with: no digits (an item ID must not turn
// up by chance) and none of the texts the product looks for.
const std::string& PaddingLine() {
    static const std::string line =
        "<p>" + Utf8ToGbk("填充内容，与本页无关，仅用于增大页面体积。") + "</p>\r\n";
    return line;
}

constexpr std::size_t kChunk = std::size_t{64} * 1024;

}  // namespace

ShapedBody::ShapedBody(Reply&& reply)
    : body_(std::move(reply.body)),
      padding_(reply.paddingBytes),
      stallSeconds_(reply.stallSeconds > 0 ? reply.stallSeconds : 0),
      dripSeconds_(reply.dripSeconds > 0 ? reply.dripSeconds : 0) {
    if (stallSeconds_ > 0)
        stallAt_ = static_cast<std::size_t>(std::max(0LL, reply.stallAfterBytes));
    if (dripSeconds_ > 0) {
        dripFrom_ = static_cast<std::size_t>(std::max(0LL, reply.dripAfterBytes));
        dripFrom_ = std::min(dripFrom_, size());
    }
}

bool ShapedBody::WriteNext(std::size_t offset, httplib::DataSink& sink, Shutdown& shutdown) {
    if (stallSeconds_ > 0 && !stalled_ && offset == stallAt_) {
        stalled_ = true;
        if (!Wait(stallSeconds_, sink, shutdown)) return false;
    }
    std::size_t chunk = kChunk;
    if (stallSeconds_ > 0 && !stalled_ && offset < stallAt_) {
        chunk = std::min(chunk, stallAt_ - offset);
    }
    if (dripSeconds_ > 0) {
        if (offset >= dripFrom_) {
            // A pause before every byte but the body's very first.
            if (offset > 0 && !Wait(dripSeconds_, sink, shutdown)) return false;
            chunk = 1;
        } else {
            chunk = std::min(chunk, dripFrom_ - offset);
        }
    }
    chunk = std::min(chunk, size() - std::min(offset, size()));
    std::string bytes;
    Fill(offset, chunk, bytes);
    return sink.write(bytes.data(), bytes.size());
}

bool ShapedBody::Wait(double seconds, httplib::DataSink& sink, Shutdown& shutdown) {
    // In slices, looking between them whether the client is still there.
    constexpr long long kSliceMs = 100;
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::microseconds(std::llround(seconds * 1e6));
    for (;;) {
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   end - std::chrono::steady_clock::now())
                                   .count();
        if (left <= 0) return !shutdown.Requested();
        if (!shutdown.Sleep(std::min(left, kSliceMs))) return false;
        if (sink.is_writable && !sink.is_writable()) return false;
    }
}

void ShapedBody::Fill(std::size_t offset, std::size_t length, std::string& out) const {
    const std::string& line = PaddingLine();
    const std::size_t wholeLines = padding_ / line.size() * line.size();
    const std::size_t end = offset + length;
    out.clear();
    out.reserve(length);
    std::size_t p = offset;
    while (p < end && p < wholeLines) {
        const std::size_t at = p % line.size();
        const std::size_t n = std::min(line.size() - at, std::min(end, wholeLines) - p);
        out.append(line, at, n);
        p += n;
    }
    if (p < end && p < padding_) {
        // Never half a GBK character before the page starts.
        const std::size_t n = std::min(end, padding_) - p;
        out.append(n, ' ');
        p += n;
    }
    if (p < end) out.append(body_, p - padding_, end - p);
}

}  // namespace sorvane::sim
