// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/Verdict.h"

#include "common/CodePageConverter.h"

namespace sorvane {

// These spellings are what history and exports store, so renaming one would make VerdictFromKey
// reject rows written under the old key.
std::string_view VerdictKey(Verdict verdict) {
    switch (verdict) {
        case Verdict::Normal:
            return "normal";
        case Verdict::Duplicate:
            return "duplicate";
        case Verdict::Shielded:
            return "shielded";
        case Verdict::Failed:
            return "failed";
        case Verdict::TitleChanged:
            return "title_changed";
        case Verdict::Delisted:
            return "delisted";
        case Verdict::Removed:
            return "removed";
        case Verdict::BeyondDepth:
            return "beyond_depth";
        case Verdict::None:
            break;
    }
    // None, and any value outside the enum, yields an empty key.
    return {};
}

bool VerdictFromKey(std::string_view key, Verdict& verdict) {
    // None is left out of the list, so an empty key matches nothing and returns false.
    for (const Verdict v :
         {Verdict::Normal, Verdict::Duplicate, Verdict::Shielded, Verdict::Failed,
          Verdict::TitleChanged, Verdict::Delisted, Verdict::Removed, Verdict::BeyondDepth}) {
        if (VerdictKey(v) == key) {
            verdict = v;
            return true;
        }
    }
    // On failure the output is reset to None, so a caller never reads a stale verdict.
    verdict = Verdict::None;
    return false;
}

const std::string& VerdictText(Verdict verdict) {
    // Each text is converted once, on the first call. The function-local statics are initialised
    // thread-safely and live for the whole program, so the returned references never dangle.
    static const std::string kNormal = Utf8ToGbk("状态正常");
    static const std::string kDuplicate = Utf8ToGbk("宝贝名称重复！");
    static const std::string kShielded = Utf8ToGbk("该宝贝可能被屏蔽！");
    static const std::string kFailed = Utf8ToGbk("检测失败");
    static const std::string kTitleChanged = Utf8ToGbk("标题已修改，请重新下载宝贝");
    static const std::string kDelisted = Utf8ToGbk("宝贝已下架");
    static const std::string kRemoved = Utf8ToGbk("宝贝已删除");
    static const std::string kBeyondDepth = Utf8ToGbk("前100页未找到");
    static const std::string kNone;
    switch (verdict) {
        case Verdict::Normal:
            return kNormal;
        case Verdict::Duplicate:
            return kDuplicate;
        case Verdict::Shielded:
            return kShielded;
        case Verdict::Failed:
            return kFailed;
        case Verdict::TitleChanged:
            return kTitleChanged;
        case Verdict::Delisted:
            return kDelisted;
        case Verdict::Removed:
            return kRemoved;
        case Verdict::BeyondDepth:
            return kBeyondDepth;
        case Verdict::None:
            break;
    }
    return kNone;
}

}  // namespace sorvane
