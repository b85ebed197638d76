// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/RecordTexts.h"

#include "common/CodePageConverter.h"

namespace sorvane {

// The fixed pieces are converted from UTF-8 to GBK once, on the first call, and kept in
// function-local statics. `reason` is already GBK, so it is joined without conversion.
std::string TextHistoryNotSaved(const std::string& reason) {
    static const std::string kHead = Utf8ToGbk("检测历史无法保存（");
    static const std::string kTail = Utf8ToGbk("），本次检测结果不会记入历史。");
    return kHead + reason + kTail;
}

// Unlike TextHistoryNotSaved, `path` and `reason` both arrive as UTF-8 and are converted here, so
// the whole result is GBK.
std::string TextHistoryOpenFailed(const std::string& path, const std::string& reason) {
    static const std::string kHead = Utf8ToGbk("无法打开检测历史文件 ");
    static const std::string kColon = Utf8ToGbk("：");
    return kHead + Utf8ToGbk(path) + kColon + Utf8ToGbk(reason);
}

std::string TextHistoryNewer(const std::string& path) {
    static const std::string kHead = Utf8ToGbk("检测历史文件 ");
    static const std::string kTail =
        Utf8ToGbk(" 由较新版本的程序写成，本程序不会改动它，本次检测不记入历史。");
    return kHead + Utf8ToGbk(path) + kTail;
}

std::string TextHistoryMovedAside(const std::string& path, const std::string& aside) {
    static const std::string kHead = Utf8ToGbk("检测历史文件 ");
    static const std::string kMiddle = Utf8ToGbk(" 已损坏，已改名保存为 ");
    static const std::string kTail = Utf8ToGbk("，并新建了检测历史。");
    return kHead + Utf8ToGbk(path) + kMiddle + Utf8ToGbk(aside) + kTail;
}

// Returns a reference to a string built on first use. It lives until the program ends, so callers
// may keep the reference.
const std::string& TextHistoryClosed() {
    static const std::string k = Utf8ToGbk("检测历史没有打开");
    return k;
}

const std::string& TextHistoryNoVerdict() {
    static const std::string k = Utf8ToGbk("没有检测结果可记");
    return k;
}

}  // namespace sorvane
