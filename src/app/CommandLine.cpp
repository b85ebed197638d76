// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <string_view>

#include "common/Version.h"

namespace sorvane {

// Scans from argv[1] to the first null entry or "--"; the first help or version flag met returns
// at once, so "-v -h" prints the version and "-- -h" runs the window.
CommandLine::Action CommandLine::Parse(int argc, const char* const* argv) {
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        if (arg == "-h" || arg == "--help") return Action::PrintHelp;
        if (arg == "-v" || arg == "--version") return Action::PrintVersion;
    }
    return Action::Run;
}

// The version text is the program name, a space, config::kVersion and a newline.
std::string CommandLine::VersionText() { return std::string("sorvane ") + config::kVersion + "\n"; }

// Usage text in UTF-8: the two options and where the user's profile data is kept.
std::string CommandLine::HelpText() {
    return "用法：sorvane [选项]\n"
           "检测网店宝贝是否可能被搜索屏蔽、宝贝名称是否重复。\n"
           "\n"
           "选项：\n"
           "  -h, --help     显示本帮助并退出\n"
           "  -v, --version  显示版本并退出\n"
           "\n"
           "用户资料（掌柜、宝贝、检测记录）保存在 $XDG_DATA_HOME/sorvane/\n"
           "（默认 ~/.local/share/sorvane/）；程序目录旁有可写的 profile/ 文件夹时，\n"
           "资料都保存在程序目录中。\n";
}

}  // namespace sorvane
