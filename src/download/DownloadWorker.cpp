#include "download/DownloadWorker.h"

#include <chrono>
#include <thread>

#include "common/CodePageConverter.h"
#include "common/Config.h"
#include "download/OnSalePage.h"
#include "net/LoginSeller.h"
#include "net/PageFetcher.h"
#include "profile/ProfileStore.h"

namespace sorvane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAccountControls[] = {kShopkeeperList, kStartCheckButton, kAddUserButton,
                                    kRemoveUserButton, kDownloadButton};

void AddTime(std::chrono::nanoseconds DownloadTimings::*slot, DownloadTimings* timings,
             Clock::time_point since) {
    if (timings) timings->*slot += Clock::now() - since;
}

std::string ListPageUrl() {
    return std::string("http://") + config::kSellerHost + "/auction/goods/goods_on_sale.htm";
}

std::string PageProgressText(int page) {
    static const std::string kBefore = Utf8ToGbk("正在下载第");
    static const std::string kAfter = Utf8ToGbk("页信息...");
    return kBefore + std::to_string(page) + kAfter;
}

std::string UnsavedItemsText(int count) {
    static const std::string kBefore = Utf8ToGbk("有");
    static const std::string kAfter = Utf8ToGbk("个宝贝未能保存到配置文件！");
    return kBefore + std::to_string(count) + kAfter;
}

// Rows whose profile write failed are told once, at whichever end the download takes.
void TellUnsaved(MainWindowApi& window, int unsaved) {
    if (unsaved == 0) return;
    const std::string text = UnsavedItemsText(unsaved);
    window.SetProgressText(text);
    window.ShowMessage(text);
}

void EndDownload(MainWindowApi& window, int unsaved) {
    TellUnsaved(window, unsaved);
    window.HideProgress();
    window.EnableAccountControls(true);
}

}  // namespace

void DownloadWorker(MainWindowApi& window, CSorvaneApp& app, const DownloadOptions& options) {
    static const std::string kPreparing = Utf8ToGbk("准备登陆用户：");
    static const std::string kLoggingIn = Utf8ToGbk("登陆用户");
    static const std::string kLoginFailed = Utf8ToGbk("失败，请检查帐户信息！");
    static const std::string kLoginOk = Utf8ToGbk("成功！");
    static const std::string kClearFailed = Utf8ToGbk("无法保存配置文件，下载已停止！");

    DownloadTimings* timings = options.timings;
    app.m_bDownloading = true;
    PageFetcher fetcher(options.timeouts);
    ProfileStore store(options.programDir);

    for (const int id : kAccountControls) window.EnableControl(id, false);
    const std::string name = window.GetDlgItemText(kShopkeeperNameEdit);
    const std::string password = window.GetDlgItemText(kShopkeeperPassEdit);

    window.SetProgressText(kPreparing + name);
    auto since = Clock::now();
    const bool loggedIn = LoginSeller(name, password, options.timeouts);
    AddTime(&DownloadTimings::login, timings, since);
    if (!loggedIn) {
        window.SetProgressText(kLoggingIn + name + kLoginFailed);
        std::this_thread::sleep_for(options.failWait);
        window.HideProgress();
        for (const int id : kAccountControls) window.EnableControl(id, true);
        return;
    }
    window.SetProgressText(kLoggingIn + name + kLoginOk);

    if (!app.m_bDownloading) {
        EndDownload(window, 0);
        return;
    }

    since = Clock::now();
    const StoreResult cleared = store.ClearItems(name);
    AddTime(&DownloadTimings::store, timings, since);
    if (cleared == StoreResult::SaveFailed) {
        // The old items are still on file: adding to them would mix two downloads.
        window.SetProgressText(kClearFailed);
        std::this_thread::sleep_for(options.failWait);
        EndDownload(window, 0);
        return;
    }
    // An account removed meanwhile (not found) or a profile that cannot be read: the items
    // are shown and not stored, and that is no news to the user. Once the clear has worked,
    // every item that does not reach the file is a loss.
    const bool storing = cleared == StoreResult::Ok;
    int unsaved = 0;

    std::string text;
    since = Clock::now();
    fetcher.GetPage(ListPageUrl(), text);
    AddTime(&DownloadTimings::fetch, timings, since);
    since = Clock::now();
    const int total = OnSalePage::ItemCount(text);
    AddTime(&DownloadTimings::match, timings, since);

    // Pages run out at the first one without an item; a site that never runs out is cut
    // off a page after the count says, or at the page limit.
    int lastPage = options.pageLimit;
    for (int page = 1; page <= lastPage; ++page) {
        window.SetProgressText(PageProgressText(page));
        if (!app.m_bDownloading) {
            EndDownload(window, unsaved);
            return;
        }
        text.clear();
        since = Clock::now();
        fetcher.GetPage(ListPageUrl() + "?page=" + std::to_string(page), text);
        AddTime(&DownloadTimings::fetch, timings, since);
        since = Clock::now();
        const std::vector<ItemRecord> items = OnSalePage::Items(text, config::kItemHost);
        AddTime(&DownloadTimings::match, timings, since);
        if (timings) timings->pages++;

        for (const ItemRecord& item : items) {
            window.AppendItemRow(item.name, item.link, item.id);
            since = Clock::now();
            const StoreResult appended = store.AppendItem(name, item);
            AddTime(&DownloadTimings::store, timings, since);
            if (storing && appended != StoreResult::Ok) ++unsaved;
            if (timings) timings->items++;
        }
        if (items.empty()) break;
        if (page == 1 && total > 0) {
            const int perPage = static_cast<int>(items.size());
            const int pages = (total + perPage - 1) / perPage + 1;
            if (pages < lastPage) lastPage = pages;
        }
    }

    std::this_thread::sleep_for(options.finishWait);
    EndDownload(window, unsaved);
}

}  // namespace sorvane
