// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/DesktopChannel.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstring>

namespace sorvane {
namespace {

// The holders of what sd-bus hands out.
struct Bus {
    sd_bus* bus = nullptr;
    ~Bus() { sd_bus_flush_close_unref(bus); }
};
struct Message {
    sd_bus_message* m = nullptr;
    ~Message() { sd_bus_message_unref(m); }
};
struct Slot {
    sd_bus_slot* s = nullptr;
    ~Slot() { sd_bus_slot_unref(s); }
};

// A notification shows a few lines; a long list is cut where a line ends.
constexpr std::size_t kBodyLimit = 2000;

// How often a call that waits for its answer looks whether it was stopped.
constexpr std::uint64_t kStopPollUs = 100000;

// The answer to the call, once it came (an error, or the bus's own time-out, included).
struct Answer {
    bool came = false;
    std::uint32_t id = 0;
    std::string error;  // empty: the notification was shown
};

int OnAnswer(sd_bus_message* m, void* user, sd_bus_error*) {
    auto* answer = static_cast<Answer*>(user);
    answer->came = true;
    if (const sd_bus_error* e = sd_bus_message_get_error(m)) {
        answer->error = std::string(e->name ? e->name : "error") +
                        (e->message ? std::string(": ") + e->message : "");
    } else if (sd_bus_message_read(m, "u", &answer->id) < 0) {
        answer->id = 0;
    }
    return 1;
}

}  // namespace

bool DesktopChannel::Available() {
    Bus bus;
    return sd_bus_open_user(&bus.bus) >= 0;
}

std::string DesktopChannel::EscapeBody(const std::string& text) {
    std::string cut = text;
    if (cut.size() > kBodyLimit) {
        const std::size_t line = cut.rfind('\n', kBodyLimit);
        cut.resize(line == std::string::npos ? 0 : line);
        cut += "\n…";
    }
    std::string out;
    for (const char c : cut) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool DesktopChannel::Send(const AlertMessage& message, std::string& answer) {
    Bus bus;
    int r = sd_bus_open_user(&bus.bus);
    if (r < 0) {
        answer = std::string("没有会话总线：") + std::strerror(-r);
        return false;
    }
    Message call;
    r = sd_bus_message_new_method_call(bus.bus, &call.m, "org.freedesktop.Notifications",
                                       "/org/freedesktop/Notifications",
                                       "org.freedesktop.Notifications", "Notify");
    const std::string body = EscapeBody(message.text);
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    if (r >= 0)
        r = sd_bus_message_append(call.m, "susssasa{sv}i", kAppName, 0u, kIcon,
                                  message.subject.c_str(), body.c_str(), 0, 0, -1);
    // Sent and then waited for in short steps, so that a stop is heard while the server is
    // silent; the slot going cancels the call.
    Answer got;
    Slot slot;
    if (r >= 0)
        r = sd_bus_call_async(bus.bus, &slot.s, call.m, &OnAnswer, &got,
                              static_cast<std::uint64_t>(kTimeoutMs) * 1000);
    while (r >= 0 && !got.came) {
        if (Stopped()) return false;
        r = sd_bus_process(bus.bus, nullptr);
        if (r == 0) r = sd_bus_wait(bus.bus, kStopPollUs);
    }
    if (r < 0 || !got.error.empty()) {
        answer = r < 0 ? std::string(std::strerror(-r)) : got.error;
        return false;
    }
    answer = "Notify " + std::to_string(got.id);
    return true;
}

}  // namespace sorvane
