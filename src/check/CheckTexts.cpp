// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/CheckTexts.h"

#include <cstdlib>

#include "common/CodePageConverter.h"

namespace sorvane {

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
const std::string& TextSearchRefused() {
    static const std::string k = Utf8ToGbk(
        "搜索网站连续多次没有返回搜索结果（可能要求验证或暂时拒绝访问），检测已停止，"
        "请稍后再试！未检测的宝贝状态保持为空。");
    return k;
}

std::string TextRankChange(int rank, int previousRank) {
    static const std::string kNew = Utf8ToGbk("新");
    static const std::string kSame = Utf8ToGbk("持平");
    static const std::string kUp = Utf8ToGbk("↑");
    static const std::string kDown = Utf8ToGbk("↓");
    if (rank <= 0) return {};
    if (previousRank <= 0) return kNew;
    if (previousRank == rank) return kSame;
    return (previousRank > rank ? kUp : kDown) + std::to_string(std::abs(previousRank - rank));
}

std::string TextItemPageFailed(std::uint32_t status) {
    static const std::string kNoReply = Utf8ToGbk("宝贝页面无法打开，原因不明");
    if (status == 0xFFFFFFFFu || status == 0) return kNoReply;
    return Utf8ToGbk("宝贝页面无法打开（HTTP " + std::to_string(status) + "），原因不明");
}
const std::string& TextItemPageUnreadable() {
    static const std::string k = Utf8ToGbk("宝贝页面无法识别，原因不明");
    return k;
}

}  // namespace sorvane
