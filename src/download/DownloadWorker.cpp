// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/DownloadWorker.h"

#include <filesystem>
#include <unordered_set>
#include <vector>

#include "common/ActiveSite.h"
#include "common/SiteFileTexts.h"
#include "download/DownloadTexts.h"
#include "download/OnSalePage.h"
#include "net/HttpUrl.h"
#include "net/LoginSeller.h"
#include "net/PageFetcher.h"
#include "net/VerificationPage.h"
#include "profile/DownloadJournal.h"
#include "profile/ProfileLock.h"
#include "profile/ProfileMessages.h"
#include "profile/ProfileStore.h"

namespace sorvane {
namespace {

using Clock = std::chrono::steady_clock;

void AddTime(std::chrono::nanoseconds DownloadTimings::*slot, DownloadTimings* timings,
             Clock::time_point since) {
    if (timings) timings->*slot += Clock::now() - since;
}

std::string ListPageUrl(const Site& site) {
    return site.Origin(SiteHost::Seller) + "/auction/goods/goods_on_sale.htm";
}

// One page of the download: fetched, and cut up.
struct ListPage {
    bool arrived = false;   // whole, with a 2xx status, from the seller host
    bool stopped = false;   // abandoned because of a cancel
    bool hasCount = false;  // shows the page's own count sentence
    bool noShape = false;   // came whole but is no list, no verification and not empty
    int total = 0;
    int withoutId = 0;  // item anchors without an item number, left out
    std::vector<ItemRecord> items;

    // A page that is neither a list (count sentence) nor holds items is no list page: a
    // login wall, an error page served with 200.
    bool Usable() const { return arrived && (hasCount || !items.empty()); }
};

class ListReader {
public:
    ListReader(const Site& site, const DownloadOptions& options,
               const std::atomic<bool>& downloading)
        : m_site(site),
          m_options(options),
          m_fetcher(options.timeouts, &downloading),
          m_page(site) {}

    ListPage Read(const std::string& url) {
        ListPage page;
        std::string text;
        auto since = Clock::now();
        const bool got = m_fetcher.GetPage(url, text);
        AddTime(&DownloadTimings::fetch, m_options.timings, since);
        page.stopped = m_fetcher.Stopped();
        HttpUrl last;
        // A redirect that carried the request off the seller centre brought no list.
        page.arrived = got && HttpUrl::Parse(m_fetcher.LastUrl(), last) &&
                       last.https == m_site.Tls(SiteHost::Seller) &&
                       last.Authority() == m_site.Host(SiteHost::Seller);
        if (!page.arrived) return page;
        since = Clock::now();
        page.hasCount = m_page.ReadCount(text, page.total);
        page.items = m_page.Items(text, &page.withoutId);
        page.noShape = !page.hasCount && page.items.empty() && page.withoutId == 0 &&
                       !IsVerificationPage(text) &&
                       text.find_first_not_of(" \t\r\n") != std::string::npos;
        AddTime(&DownloadTimings::match, m_options.timings, since);
        if (m_options.timings) m_options.timings->pages++;
        return page;
    }

private:
    const Site& m_site;
    const DownloadOptions& m_options;
    PageFetcher m_fetcher;
    OnSalePage m_page;
};

}  // namespace

DownloadSummary RunDownload(const std::string& name, const std::string& password,
                            DownloadFront& front, const std::atomic<bool>& downloading,
                            const DownloadOptions& options) {
    DownloadTimings* timings = options.timings;
    DownloadSummary summary;
    auto end = [&](DownloadOutcome outcome) {
        summary.outcome = outcome;
        front.DownloadEnded(summary);
        return summary;
    };

    // A profile that could not take the items is told before signing in, not after the
    // whole list was read.
    {
        ProfileStore store(options.dataDir);
        int error = 0;
        const ProfileStore::WriteCheck writable = store.CheckWritable(error);
        if (writable != ProfileStore::WriteCheck::Ok) {
            const std::string text =
                writable == ProfileStore::WriteCheck::LockBusy
                    ? TextProfileLockBusy(ProfileLock::LockPath(store.ProfilePath()))
                    : TextProfileNotWritable(
                          writable == ProfileStore::WriteCheck::LockUnusable
                              ? ProfileLock::LockPath(store.ProfilePath())
                              : std::filesystem::path(store.ProfilePath()).parent_path().string(),
                          error);
            front.Status(text);
            front.Message(text);
            return end(DownloadOutcome::Failed);
        }
    }

    front.Status(TextPreparingLogin(name));
    auto since = Clock::now();
    std::string unsent;
    const LoginOutcome login =
        SignInSeller(name, password, options.timeouts, &downloading, &unsent);
    AddTime(&DownloadTimings::login, timings, since);
    if (login == LoginOutcome::Stopped) return end(DownloadOutcome::Cancelled);
    if (login != LoginOutcome::SignedIn) {
        // The form never left: the reason first, in a box of its own.
        if (!unsent.empty()) front.Message(unsent);
        const std::string text = TextLoginFailed(login, name);
        // Told in a box that stays until it is read, as well as in the progress window.
        front.Status(text);
        front.Message(text);
        summary.siteChanged = login == LoginOutcome::Changed;
        return end(DownloadOutcome::LoginFailed);
    }
    front.Status(TextLoginSucceeded(name));
    if (!downloading) return end(DownloadOutcome::Cancelled);

    const std::shared_ptr<const Site> site = ActiveSite::Get();
    ListReader reader(*site, options, downloading);
    const ListPage first = reader.Read(ListPageUrl(*site));
    if (first.stopped || !downloading) return end(DownloadOutcome::Cancelled);
    if (!first.Usable()) {
        // Nothing is known of the list: the stored one is kept whole.
        summary.siteChanged = first.noShape;
        const std::string text =
            first.noShape ? TextSitePagesChanged(SitePage::List, *site) : TextListUnreadable();
        front.Status(text);
        front.Message(text);
        return end(DownloadOutcome::Failed);
    }
    const int total = first.total;

    // The first page has come in whole: from here on the items read are stored. Whether they
    // may be is asked first, so the user hears why up front. An account removed meanwhile, or
    // a profile that cannot be read: the items are shown and not stored, and that is no news.
    ProfileStore store(options.dataDir);
    since = Clock::now();
    const StoreResult savable = store.CheckSavable();
    if (savable == StoreResult::Unsavable) front.Message(ProfileUnsavableText());
    const bool storing = savable == StoreResult::Ok;
    // Each page's items reach a journal beside the profile as soon as they are read, so that
    // a kill loses none of them however big the profile is; the profile takes them all at
    // the end, in one save.
    DownloadJournal journal(store.ProfilePath(), name);
    if (storing && !journal.Begin()) {
        // A folder that cannot take a small file will not take the profile either.
        journal.Remove();
        AddTime(&DownloadTimings::store, timings, since);
        front.Status(TextClearFailed());
        front.Message(TextClearFailed());
        return end(DownloadOutcome::Failed);
    }
    AddTime(&DownloadTimings::store, timings, since);
    std::vector<ItemRecord> read;

    std::unordered_set<std::string> seen;
    int failedInARow = 0;
    // Pages run out at the first one without an item; a site that never runs out is cut
    // off a page after the count says, or at the page limit.
    int lastPage = options.pageLimit;
    bool cancelled = false;
    for (int page = 1; page <= lastPage; ++page) {
        front.PageBegun(page, summary.itemsRead);
        if (!downloading) {
            cancelled = true;
            break;
        }
        const ListPage list = reader.Read(ListPageUrl(*site) + "?page=" + std::to_string(page));
        if (list.stopped) {
            cancelled = true;
            break;
        }
        if (!list.Usable()) {
            ++summary.pagesFailed;
            front.Status(TextPageFailed(page));
            // Without a count there is no telling whether more pages would come.
            if (total <= 0 || ++failedInARow >= options.failedPagesInARow) break;
            continue;
        }
        failedInARow = 0;
        summary.withoutId += list.withoutId;
        std::vector<ItemRecord> fresh;
        fresh.reserve(list.items.size());
        for (const ItemRecord& item : list.items) {
            // A page that repeats another (a redirect back to page 1, a site without end)
            // adds nothing twice.
            if (!seen.insert(item.id).second) continue;
            fresh.push_back(item);
            journal.Add(item);
            read.push_back(item);
            if (timings) timings->items++;
        }
        if (fresh.empty()) break;
        // On disk before anyone is shown them: what the front showed, a kill does not lose.
        since = Clock::now();
        journal.Write();
        AddTime(&DownloadTimings::store, timings, since);
        summary.itemsRead += static_cast<int>(fresh.size());
        front.ItemsRead(fresh);
        if (page == 1 && total > 0) {
            const int perPage = static_cast<int>(list.items.size());
            const int pages = (total + perPage - 1) / perPage + 1;
            if (pages < lastPage) lastPage = pages;
        }
    }

    if (total > summary.itemsRead + summary.withoutId && !cancelled)
        summary.notRead = total - summary.itemsRead - summary.withoutId;
    // Only a list read to its end says which items are no longer on sale.
    const bool whole = !cancelled && summary.pagesFailed == 0 && summary.notRead == 0;

    // On file before anyone hears of the end.
    int unsaved = 0;
    if (storing) {
        since = Clock::now();
        journal.End(whole);
        ProfileStore::ItemsWritten written;
        const StoreResult merged = store.MergeItems(name, read, whole, &written);
        // A save that failed may work at the next start, from the journal.
        if (merged != StoreResult::SaveFailed) journal.Remove();
        AddTime(&DownloadTimings::store, timings, since);
        if (timings) timings->bytesWritten += written.bytes;
        if (merged == StoreResult::Ok) {
            summary.itemsStored = written.items - written.kept;
            summary.replaced = whole;
        }
        if (merged != StoreResult::NotFound) unsaved = summary.itemsRead - summary.itemsStored;
    }

    // Every loss is told once, whichever end the download takes.
    std::string told;
    auto tell = [&](const std::string& text) {
        front.Status(text);
        told += told.empty() ? text : "\n" + text;
    };
    if (summary.pagesFailed > 0) tell(TextPagesFailed(summary.pagesFailed));
    if (summary.notRead > 0) tell(TextItemsNotRead(total, summary.notRead));
    if (summary.withoutId > 0) tell(TextItemsWithoutId(summary.withoutId));
    if (unsaved > 0) tell(TextItemsUnsaved(unsaved));
    if (!told.empty()) front.Message(told);
    if (cancelled) return end(DownloadOutcome::Cancelled);
    return end(whole && summary.withoutId == 0 ? DownloadOutcome::Completed
                                               : DownloadOutcome::Incomplete);
}

}  // namespace sorvane
