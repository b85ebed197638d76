// SPDX-License-Identifier: GPL-3.0-or-later
// The message as a desktop notification: org.freedesktop.Notifications on the session bus
// (sd-bus). A program without a session bus (a service of a user who is not logged in)
// has no desktop to show it on: Available() says so before anything is tried.
#pragma once

#include <string>

#include "notify/AlertChannel.h"

namespace sorvane {

class DesktopChannel : public AlertChannel {
public:
    static constexpr const char* kAppName = "宝贝屏蔽检测";
    static constexpr const char* kIcon = "io.github.sorvane.Sorvane";
    static constexpr int kTimeoutMs = 25000;  // how long the call waits for the server

    // Whether a session bus can be reached.
    static bool Available();

    std::string Name() const override { return "desktop"; }
    std::string Target() const override { return {}; }
    bool Send(const AlertMessage& message, std::string& answer) override;

    // The body as the notification server reads it: its markup subset escaped.
    static std::string EscapeBody(const std::string& text);
};

}  // namespace sorvane
