// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/PasswordTexts.h"

#include "common/CodePageConverter.h"

namespace sorvane {
namespace {

// Wraps the reason in full-width parentheses and converts it to GBK. An empty reason adds nothing
// at all, so the sentence reads on without an empty pair of brackets.
std::string Because(const std::string& why) {
    return why.empty() ? std::string() : Utf8ToGbk("（" + why + "）");
}

}  // namespace

std::string TextKeyringUnavailable(const std::string& why) {
    return Utf8ToGbk("无法使用系统钥匙环") + Because(why) +
           Utf8ToGbk("。密码没有移动，仍保存在原处。");
}

std::string TextKeyringUnavailableFor(const std::string& account, const std::string& why) {
    // The account name is joined as given, without conversion, between pieces of fixed text that
    // are converted to GBK.
    return Utf8ToGbk("用户") + account +
           Utf8ToGbk("的密码保存在系统钥匙环中，但现在无法使用钥匙环") + Because(why) +
           Utf8ToGbk(
               "：没有桌面会话时（例如定时检测）钥匙环无法打开。请在桌面登录后运行，"
               "或在窗口中取消“密码保存在系统钥匙环中”，把密码移回配置文件。");
}

std::string TextNotInKeyring(const std::string& account) {
    return Utf8ToGbk("系统钥匙环中没有用户") + account +
           Utf8ToGbk("的密码，请在窗口中用“添加用户”重新输入该用户的密码。");
}

std::string TextPasswordsNotMoved() {
    // Converted once, on the first call, and kept in a function-local static. Later calls return a
    // copy of it.
    static const std::string k = Utf8ToGbk("无法保存配置文件，密码没有移动，仍保存在原处！");
    return k;
}

std::string TextPasswordsInKeyring(int count) {
    // The count is turned into ASCII digits before the whole sentence is converted.
    return Utf8ToGbk("已把" + std::to_string(count) +
                     "个密码移入系统钥匙环，配置文件中不再保存这些密码。");
}

std::string TextPasswordsInFile(int count) {
    return Utf8ToGbk("已把" + std::to_string(count) + "个密码从系统钥匙环移回配置文件。");
}

std::string TextAskPasswordsToFile() {
    static const std::string k = Utf8ToGbk(
        "密码将以明文保存在配置文件中（只有您自己可以读取），确定要把密码移出系统钥匙环吗？");
    return k;
}

}  // namespace sorvane
