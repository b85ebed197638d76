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
struct Error {
    sd_bus_error e = SD_BUS_ERROR_NULL;
    ~Error() { sd_bus_error_free(&e); }
};

// A notification shows a few lines; a long list is cut where a line ends.
constexpr std::size_t kBodyLimit = 2000;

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
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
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
    Message reply;
    Error error;
    r = sd_bus_message_new_method_call(bus.bus, &call.m, "org.freedesktop.Notifications",
                                       "/org/freedesktop/Notifications",
                                       "org.freedesktop.Notifications", "Notify");
    const std::string body = EscapeBody(message.text);
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    if (r >= 0)
        r = sd_bus_message_append(call.m, "susssasa{sv}i", kAppName, 0u, kIcon,
                                  message.subject.c_str(), body.c_str(), 0, 0, -1);
    if (r >= 0)
        r = sd_bus_call(bus.bus, call.m, static_cast<std::uint64_t>(kTimeoutMs) * 1000, &error.e,
                        &reply.m);
    if (r < 0) {
        answer = sd_bus_error_is_set(&error.e) ? std::string(error.e.name) +
                                                     (error.e.message ? std::string(": ") + error.e.message : "")
                                               : std::strerror(-r);
        return false;
    }
    std::uint32_t id = 0;
    sd_bus_message_read(reply.m, "u", &id);
    answer = "Notify " + std::to_string(id);
    return true;
}

}  // namespace sorvane
