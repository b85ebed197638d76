// SPDX-License-Identifier: GPL-3.0-or-later
// A body sent the way a fault shapes it: filler bytes first, then the page; one pause after
// some bytes (a stall); one byte at a time after some bytes (a drip). Every wait ends early
// when the server stops or the client has gone, so no thread is held by a reader that left.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

#include "Reply.h"
#include "Shutdown.h"

namespace sorvane::sim {

class ShapedBody {
public:
    // Takes the body, the padding and the pauses from `reply`.
    explicit ShapedBody(Reply&& reply);

    std::size_t size() const { return padding_ + body_.size(); }
    // Sends the next piece from `offset`; false when the client is gone or the server stops.
    bool WriteNext(std::size_t offset, httplib::DataSink& sink, Shutdown& shutdown);

private:
    void Fill(std::size_t offset, std::size_t length, std::string& out) const;
    static bool Wait(double seconds, httplib::DataSink& sink, Shutdown& shutdown);

    std::string body_;
    std::size_t padding_ = 0;
    std::size_t stallAt_ = 0;
    double stallSeconds_ = 0;  // 0: no stall
    bool stalled_ = false;
    std::size_t dripFrom_ = 0;
    double dripSeconds_ = 0;  // 0: no drip
};

}  // namespace sorvane::sim
