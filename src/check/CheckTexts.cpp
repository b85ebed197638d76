// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/CheckTexts.h"

#include <cstdlib>

#include "common/CodePageConverter.h"

namespace sorvane {

// Each text is converted to GBK once, on first use, into a function-local static. C++ initialises
// such a static only once even when threads reach it together, and later calls return the same
// string without converting again.
const std::string& TextCheckingItem() {
    static const std::string k = Utf8ToGbk("正在检测宝贝：");
    return k;
}
const std::string& TextUnderCheck() {
    static const std::string k = Utf8ToGbk("检测中....");
    return k;
}
const std::string& TextCheckStopped() {
    static const std::string k = Utf8ToGbk("停止检测！");
    return k;
}
const std::string& TextCheckFinished() {
    static const std::string k = Utf8ToGbk("检测完毕！");
    return k;
}
const std::string& TextEmptyList() {
    static const std::string k =
        Utf8ToGbk("宝贝列表中没有宝贝，选中用户名后点击\"下载宝贝\" 按钮下载宝贝。");
    return k;
}
// The reason is already GBK, so it goes between the two converted halves instead of through the
// conversion.
std::string TextSearchRefused(const std::string& reason) {
    static const std::string a = Utf8ToGbk("搜索网站连续多次没有返回搜索结果（");
    static const std::string b =
        Utf8ToGbk("），检测已停止，请稍后再试！未检测的宝贝这次没有结果。");
    return a + reason + b;
}

// Built afresh on each call because ServerError carries the status; status 503, for example, puts
// 503 into the HTTP text.
std::string TextSearchFailed(SearchFailure failure, std::uint32_t status) {
    switch (failure) {
        case SearchFailure::NoConnection:
            return Utf8ToGbk("无法连接到搜索网站");
        case SearchFailure::BrokeOff:
            return Utf8ToGbk("搜索结果页没有完整返回（连接中断或超时）");
        case SearchFailure::TooLarge:
            return Utf8ToGbk("搜索网站返回的页面过大");
        case SearchFailure::ServerError:
            return Utf8ToGbk("搜索网站出错（HTTP " + std::to_string(status) + "）");
        case SearchFailure::Verification:
            return Utf8ToGbk("搜索网站要求安全验证");
        case SearchFailure::NotSearchPage:
            return Utf8ToGbk("搜索网站返回的不是搜索结果页面");
        case SearchFailure::Redirected:
            return Utf8ToGbk("搜索被转到了其他网站（可能要求登录或验证）");
        // None, and any value no case names, falls through to the general text after the switch.
        case SearchFailure::None:
            break;
    }
    return Utf8ToGbk("搜索没有返回结果");
}

const std::string& TextItemWithoutId() {
    static const std::string k = Utf8ToGbk("宝贝没有编号，无法检测");
    return k;
}

std::string TextRankChange(int rank, int previousRank) {
    static const std::string kNew = Utf8ToGbk("新");
    static const std::string kSame = Utf8ToGbk("持平");
    static const std::string kUp = Utf8ToGbk("↑");
    static const std::string kDown = Utf8ToGbk("↓");
    // Rank 4 after 7 gives the up arrow and 3, and rank 40 after 5 gives the down arrow and 35.
    // Rank 0 gives empty whatever came before, and previous 0 gives the new-rank text.
    if (rank <= 0) return {};
    if (previousRank <= 0) return kNew;
    if (previousRank == rank) return kSame;
    return (previousRank > rank ? kUp : kDown) + std::to_string(std::abs(previousRank - rank));
}

std::string TextItemPageFailed(std::uint32_t status) {
    static const std::string kNoReply = Utf8ToGbk("宝贝页面无法打开，原因不明");
    // 0xFFFFFFFF is status -1 read as unsigned, the header's no reply; 0 is treated the same way.
    if (status == 0xFFFFFFFFu || status == 0) return kNoReply;
    return Utf8ToGbk("宝贝页面无法打开（HTTP " + std::to_string(status) + "），原因不明");
}
const std::string& TextItemPageUnreadable() {
    static const std::string k = Utf8ToGbk("宝贝页面无法识别，原因不明");
    return k;
}

}  // namespace sorvane
