// SPDX-License-Identifier: GPL-3.0-or-later
// One way a message reaches the seller. Each Send is one attempt; AlertDelivery retries.
#pragma once

#include <atomic>
#include <string>

#include "notify/AlertMessage.h"

namespace sorvane {

class AlertChannel {
public:
    virtual ~AlertChannel() = default;
    // "mail", "webhook", "desktop", "command": the history's name of it.
    virtual std::string Name() const = 0;
    // Where it goes (recipients, an address), for the user and the history; may be empty.
    virtual std::string Target() const = 0;
    // True when the other side took the message; `answer` (UTF-8) is what it said, or why
    // it could not be reached.
    virtual bool Send(const AlertMessage& message, std::string& answer) = 0;

    // A flag set when the program closes: an attempt under way then gives up within about a
    // second instead of waiting for its time-out. Null: nothing stops it.
    void StopOn(const std::atomic<bool>* stop) { m_stop = stop; }

protected:
    const std::atomic<bool>* StopFlag() const { return m_stop; }
    bool Stopped() const { return m_stop != nullptr && m_stop->load(); }

private:
    const std::atomic<bool>* m_stop = nullptr;
};

}  // namespace sorvane
