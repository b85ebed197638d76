#include "check/CheckWorker.h"

#include <mutex>
#include <system_error>
#include <thread>

#include "check/SearchScanner.h"
#include "common/CodePageConverter.h"

namespace sorvane {

namespace {

const std::string& TextCheckingItem() {
    static const std::string k = Utf8ToGbk("正在检测宝贝：");
    return k;
}
const std::string& TextUnderCheck() {
    static const std::string k = Utf8ToGbk("检测中....");
    return k;
}
const std::string& TextShielded() {
    static const std::string k = Utf8ToGbk("该宝贝可能被屏蔽！");
    return k;
}
const std::string& TextDuplicateName() {
    static const std::string k = Utf8ToGbk("宝贝名称重复！");
    return k;
}
const std::string& TextNormal() {
    static const std::string k = Utf8ToGbk("状态正常");
    return k;
}
const std::string& TextCheckFailed() {
    static const std::string k = Utf8ToGbk("检测失败");
    return k;
}
const std::string& TextStopped() {
    static const std::string k = Utf8ToGbk("停止检测");
    return k;
}
const std::string& TextFinished() {
    static const std::string k = Utf8ToGbk("检测完毕！");
    return k;
}
const std::string& TextEmptyList() {
    static const std::string k =
        Utf8ToGbk("宝贝列表中没有宝贝，选中用户名后点击\"下载宝贝\" 按钮下载宝贝。");
    return k;
}

int TakeNextRow(CSorvaneApp& app) {
    std::lock_guard<std::mutex> lock(g_csNextCheckRow);
    return app.m_nNextCheckRow++;
}

// What the searches say of one item. A search that did not finish proves nothing either
// way, so it is shown as a failed check rather than passed off as a listed item. A miss that
// the repeat search contradicts counts as listed: the item was seen on a result page.
SearchOutcome Search(SearchScanner& scanner, const std::string& name, const std::string& id) {
    SearchOutcome outcome = scanner.Scan(name, id);
    if (outcome == SearchOutcome::NotListed) {
        // At once, without a pause: a miss is often a passing hiccup of the search.
        outcome = scanner.Scan(name, id);
    }
    return outcome;
}

}  // namespace

void CheckWorker(MainWindowApi& window, CSorvaneApp& app, const CheckOptions& options) {
    SearchScanner scanner(options.programDir, options.timeouts);
    // The index is used up even when this worker then stops, so rows that no worker
    // reached keep their empty status after a Stop.
    const std::function<int()> takeRow = [&app] { return TakeNextRow(app); };
    MainWindowApi::RowVerdict done;
    for (;;) {
        const MainWindowApi::CheckRowStart item = window.NextCheckRow(
            done, takeRow, app.m_bChecking, TextCheckingItem(), TextUnderCheck());
        if (item.state != MainWindowApi::RowStart::Begun) {
            window.SetStatusText(item.state == MainWindowApi::RowStart::PastEnd ? TextFinished()
                                                                                : TextStopped());
            window.EnableAccountControls(true);
            return;
        }
        if (options.pause.count() > 0) std::this_thread::sleep_for(options.pause);
        done.row = item.row;
        done.name = item.name;
        done.duplicateText.clear();
        switch (Search(scanner, item.name, item.id)) {
            case SearchOutcome::NotListed:
                done.text = TextShielded();
                break;
            case SearchOutcome::Failed:
                done.text = TextCheckFailed();
                break;
            case SearchOutcome::Listed:
                done.text = TextNormal();
                done.duplicateText = TextDuplicateName();
                break;
        }
    }
}

bool StartCheckRun(MainWindowApi& window, CSorvaneApp& app, const CheckOptions& options,
                   const WorkerLauncher& launch) {
    if (window.ItemRowCount() <= 0) {
        window.ShowMessage(TextEmptyList());
        return false;
    }
    window.ClearStatusColumn();
    {
        // A worker of the previous run may still be taking rows: the reset needs the lock.
        std::lock_guard<std::mutex> lock(g_csNextCheckRow);
        app.m_nNextCheckRow = 0;
    }
    app.m_bChecking = true;
    window.EnableAccountControls(false);

    int started = 0;
    for (int i = 0; i < kCheckWorkerCount; ++i) {
        auto worker = [&window, &app, options] { CheckWorker(window, app, options); };
        if (launch) {
            if (launch(worker)) ++started;
            continue;
        }
        try {
            std::thread(worker).detach();
            ++started;
        } catch (const std::system_error&) {
            // The workers that did start share out every row between them.
        }
    }
    if (started == 0) {
        // No worker would ever end the run and give the controls back.
        app.m_bChecking = false;
        window.EnableAccountControls(true);
        return false;
    }
    return true;
}

}  // namespace sorvane
