// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/ScheduleTexts.h"

#include "notify/NotifyTexts.h"
#include "notify/RunReport.h"
#include "record/RowRecord.h"
#include "record/Verdict.h"

namespace sorvane {

const HistoryRun* LastScheduledRun(const std::vector<HistoryRun>& runs) {
    // `runs` is oldest first, so scanning from the back finds the newest match first. The pointer
    // stays valid only while the vector is unchanged.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it)
        if (it->trigger == "scheduled") return &*it;
    return nullptr;
}

std::string TextScheduledRun(const HistoryRun& run, const std::vector<AlertRecord>& alerts) {
    std::string text = LocalTimeText(run.startedAt) + " ";
    if (run.outcome == "finished")
        text += "检测完毕";
    else if (run.outcome == "stopped")
        text += "检测中途停止";
    else if (run.outcome == "failed")
        text += "检测失败（登录、下载或搜索出错）";
    else if (run.outcome == "interrupted")
        text += "检测被中断";
    else
        text += "检测尚未结束";
    // The run's tally in the words of its message.
    RunReport tally;
    for (const auto& [key, count] : run.counts) {
        Verdict v = Verdict::None;
        // Keys VerdictFromKey does not know are skipped, and the count is indexed by the verdict's
        // enum value.
        if (VerdictFromKey(key, v)) tally.counts[static_cast<std::size_t>(v)] = count;
    }
    // When Checked() reports no row, the text gets no tally clause at all.
    if (tally.Checked() > 0) {
        std::string counts = TextAlertCounts(tally);
        // The code trims as many bytes as "。" takes in UTF-8 from the end, so the tally can sit
        // mid-sentence before the alert note.
        counts.resize(counts.size() - std::string("。").size());
        text += "，" + counts;
    }
    int sent = 0, failed = 0;
    for (const AlertRecord& alert : alerts) {
        if (alert.runId != run.id) continue;
        // The conditional yields whichever counter applies, and that counter is incremented.
        ++(alert.sent ? sent : failed);
    }
    // A single failed message outweighs any number that were sent.
    if (failed > 0)
        text += "；提醒发送失败";
    else if (sent > 0)
        text += "；提醒已发送";
    return text;
}

std::string TextNoScheduledRun() { return "还没有定时检测过"; }

std::string TextNextRun(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    static const char* const kDays[] = {"日", "一", "二", "三", "四", "五", "六"};
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local);
    // The % 7 keeps the index inside the seven-entry table.
    return std::string(buf) + "（星期" + kDays[local.tm_wday % 7] + "）";
}

std::string TextScheduleEnabled(const std::string& timer) {
    return "定时检测已设置并启用（" + timer + "）。";
}

std::string TextScheduleNoManager() {
    return "本机没有运行中的 systemd 用户服务管理器，定时器文件已写好，但无法启用。"
           "请用 crontab -e 加入下面这一行，效果相同：";
}

std::string TextScheduleWriteFailed(const std::string& error) {
    return "无法写入定时器文件：" + error;
}

std::string TextScheduleEnableFailed(const std::string& timer, const std::string& error) {
    return "定时器文件已写好，但 systemctl --user enable --now " + timer + " 失败：" + error;
}

std::string TextScheduleRemoved(const std::string& account) {
    return "已取消 " + account + " 的定时检测。";
}

std::string TextScheduleRemoveCrontab() {
    return "如果曾用 crontab 设置过，请用 crontab -e 删除对应的那一行。";
}

std::string TextScheduleNoProgram() {
    return "找不到 sorvane-check 程序，无法设置定时检测。请先安装本程序。";
}

}  // namespace sorvane
