// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/ConsoleOptions.h"

#include <charconv>
#include <functional>
#include <map>

namespace sorvane::console {
namespace {

// An argument as an error line names it: one line, whatever it holds.
std::string OneLine(std::string text) {
    // Each C0 control byte and DEL becomes a space, so an argument holding a newline or an escape
    // cannot split the error or move the cursor; other bytes are left as they are.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

}  // namespace

// The options are parsed left to right into `o`, which may already hold values. A flag may appear
// any number of times. A single-valued option keeps the last value given. --account adds one
// account each time it appears.
bool ParseConsoleOptions(const std::vector<std::string>& args, ConsoleOptions& o,
                         std::string& error) {
    // Flags take no value; each one just sets its bool to true. "-h" is the only short name.
    const std::map<std::string, bool*> flags = {
        {"--all-accounts", &o.allAccounts},
        {"--download", &o.download},
        {"--only-failed", &o.onlyFailed},
        {"--notify", &o.notify},
        {"--no-notify", &o.noNotify},
        {"--test-notify", &o.testNotify},
        {"--scheduled", &o.scheduled},
        {"--site-test", &o.siteTest},
        {"--check-history", &o.checkHistory},
        {"--json", &o.json},
        {"--quiet", &o.quiet},
        {"--version", &o.version},
        {"--help", &o.help},
        {"-h", &o.help},
    };
    // Options that take a value, each stored by its own lambda.
    const std::map<std::string, std::function<void(const std::string&)>> valued = {
        {"--account", [&](const std::string& v) { o.accounts.push_back(v); }},
        {"--csv", [&](const std::string& v) { o.csvPath = v; }},
        {"--profile-dir", [&](const std::string& v) { o.profileDir = v; }},
        {"--alert-command", [&](const std::string& v) { o.alertCommand = v; }},
        {"--demotion-threshold",
         [&](const std::string& v) {
             // "12" gives 12. "0", "-5", "12abc" and "" all give -1, which is refused after the
             // loop. A later valid value overwrites an earlier bad one.
             int n = 0;
             const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
             // -1 for anything but a whole number of places from 1 on: refused below.
             o.demotionThreshold =
                 ec == std::errc() && end == v.data() + v.size() && n > 0 ? n : -1;
         }},
        {"--site", [&](const std::string& v) { o.sitePath = v; }},
    };
    // Unknown options are reported as soon as they are met, before any of the cross-checks that
    // follow the loop.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        const std::size_t eq = name.find('=');
        // '=' is split off only after a leading "--", so "--csv=a.csv" gives name "--csv" and
        // value "a.csv". "-h=1" stays whole and is unknown.
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        // A flag written with '=' is an error rather than being ignored, so "--json=false" cannot
        // quietly turn JSON on.
        if (auto flag = flags.find(name); flag != flags.end()) {
            if (hasValue) {
                error = "选项 " + OneLine(name) + " 不带参数";
                return false;
            }
            *flag->second = true;
            continue;
        }
        auto option = valued.find(name);
        if (option == valued.end()) {
            error = "未知的选项：" + OneLine(args[i]);
            return false;
        }
        // The next argument is taken as the value whatever it looks like, so "--account --json"
        // makes "--json" the account name.
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                error = "选项 " + name + " 缺少参数";
                return false;
            }
            value = args[++i];
        }
        // An empty value, as in "--csv=" or "--account ''", is refused.
        if (value.empty()) {
            error = "选项 " + name + " 的参数为空";
            return false;
        }
        option->second(value);
    }
    // This check runs before --help and --version return, so a bad threshold is reported even
    // together with them.
    if (o.demotionThreshold < 0) {
        error = "选项 --demotion-threshold 的参数须为正整数（名次）";
        return false;
    }
    if (o.notify && o.noNotify) {
        error = "--notify 与 --no-notify 不能同时使用";
        return false;
    }
    // These three modes need no account, so the account rules below are skipped for them.
    if (o.help || o.version || o.testNotify) return true;
    // --check-history only tolerates --profile-dir and the run-wide flags (--quiet, --scheduled,
    // the notify flags, --site, --demotion-threshold); any account or output option is refused.
    if (o.checkHistory) {
        if (!o.accounts.empty() || o.allAccounts || o.download || o.onlyFailed ||
            !o.csvPath.empty() || !o.alertCommand.empty() || o.json || o.siteTest) {
            error = "--check-history 只与 --profile-dir 一起使用";
            return false;
        }
        return true;
    }
    if (o.accounts.empty() && !o.allAccounts) {
        error = "请用 --account 名称 或 --all-accounts 指定要检测的用户";
        return false;
    }
    if (!o.accounts.empty() && o.allAccounts) {
        error = "--account 与 --all-accounts 不能同时使用";
        return false;
    }
    // --site-test needs exactly one --account, so "--account a --account b" is refused as well as
    // --all-accounts.
    if (o.siteTest && (o.accounts.size() != 1 || o.download || o.onlyFailed || !o.csvPath.empty() ||
                       !o.alertCommand.empty() || o.json)) {
        error = "--site-test 只与一个 --account 名称 一起使用";
        return false;
    }

    return true;
}

}  // namespace sorvane::console
