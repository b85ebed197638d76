// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchHistory.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "BenchCatalog.h"
#include "record/HistoryStore.h"
#include "support/MarketSimProcess.h"

namespace sorvane::bench {
namespace {

constexpr const char* kAccount = "bench";

// Returns the current UTC time moved back `days` whole days and forward `secondsIn` seconds, as
// ISO 8601; DaysAgo(3, 600) is three days ago plus ten minutes.
std::string DaysAgo(int days, int secondsIn) {
    const std::time_t t = std::time(nullptr) - static_cast<std::time_t>(days) * 86400 + secondsIn;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

}  // namespace

// `dir` is joined to "profile" with no separator added, so it must end with one; the account
// element holds every bench item up to `items`, one element per line, with CRLF line ends.
void WriteShopProfile(const std::string& dir, int items) {
    std::filesystem::create_directories(dir + "profile");
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\r\n<zhanggui name=\"" +
                      std::string(kAccount) + "\" pass=\"pw\">\r\n";
    for (const ItemRecord& item : Items(items))
        xml += "<baobei name=\"" + item.name + "\" link=\"" + item.link + "\" id=\"" + item.id +
               "\"/>\r\n";
    xml += "</zhanggui>\r\n</data>\n";
    test::WriteFile(dir + "profile/baobei.data", xml);
}

double WriteShopHistory(const std::string& profileDir, int runs, int items) {
    {
        // Opening the store creates the file and its tables; the scope closes it before raw SQLite
        // opens the same file and inserts into those tables.
        HistoryStore store(profileDir);
        if (!store.Open()) std::abort();
    }
    if (runs == 0) return 0;
    // The clock starts after the store is made, so the seconds returned cover only the bulk load.
    const auto t0 = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    if (sqlite3_open((profileDir + HistoryStore::kFileName).c_str(), &db) != SQLITE_OK)
        std::abort();
    // A bulk load: the whole history in one transaction, its pages kept in memory meanwhile.
    sqlite3_exec(db, "PRAGMA synchronous = OFF; PRAGMA cache_size = -400000; BEGIN", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* run = nullptr;
    sqlite3_stmt* verdict = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO runs(account, started_at, ended_at, outcome) "
                       "VALUES(?1, ?2, ?3, 'finished')",
                       -1, &run, nullptr);
    sqlite3_prepare_v2(
        db,
        "INSERT INTO verdicts(run_id, item_id, title, verdict, page, position, "
        "checked_at, rank, searched_pages) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 1)",
        -1, &verdict, nullptr);
    const std::vector<ItemRecord> list = Items(items);
    for (int r = 0; r < runs; ++r) {
        // The first run lands `runs` days back and the last (r = runs - 1) one day back, i.e.
        // yesterday.
        const int daysAgo = runs - r;
        const std::string at = DaysAgo(daysAgo, 0);
        sqlite3_bind_text(run, 1, kAccount, -1, SQLITE_STATIC);
        sqlite3_bind_text(run, 2, at.c_str(), -1, SQLITE_TRANSIENT);
        // Each run ends 600 seconds after it starts.
        sqlite3_bind_text(run, 3, DaysAgo(daysAgo, 600).c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(run) != SQLITE_DONE) std::abort();
        sqlite3_reset(run);
        // The new run's rowid ties every verdict of this run to it.
        const sqlite3_int64 runId = sqlite3_last_insert_rowid(db);
        for (int i = 0; i < items; ++i) {
            // One item in a hundred is missed on a given day; ranks drift every ten days.
            const bool missed = (i * 7 + r * 13) % 100 == 0;
            // Rank cycles through 1..40 and shifts by one every ten runs: i = 5, r = 23 gives 1 +
            // (5 + 2) % 40 = 8.
            const int rank = 1 + (i + r / 10) % 40;
            sqlite3_bind_int64(verdict, 1, runId);
            sqlite3_bind_text(verdict, 2, list[static_cast<std::size_t>(i)].id.c_str(), -1,
                              SQLITE_STATIC);
            sqlite3_bind_text(verdict, 3, list[static_cast<std::size_t>(i)].name.c_str(), -1,
                              SQLITE_STATIC);
            sqlite3_bind_text(verdict, 4, missed ? "shielded" : "normal", -1, SQLITE_STATIC);
            // A missed item is stored as "shielded" with no page, position or rank.
            if (missed) {
                sqlite3_bind_null(verdict, 5);
                sqlite3_bind_null(verdict, 6);
                sqlite3_bind_null(verdict, 8);
            } else {
                // Twenty places per page: rank 25 gives page 2, position 5.
                sqlite3_bind_int(verdict, 5, 1 + (rank - 1) / 20);
                sqlite3_bind_int(verdict, 6, 1 + (rank - 1) % 20);
                sqlite3_bind_int(verdict, 8, rank);
            }
            // checked_at is the run's own start time.
            sqlite3_bind_text(verdict, 7, at.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(verdict) != SQLITE_DONE) std::abort();
            sqlite3_reset(verdict);
        }
    }
    sqlite3_finalize(run);
    sqlite3_finalize(verdict);
    // The TRUNCATE checkpoint writes the WAL back into the database file before closing.
    if (sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        std::abort();
    sqlite3_close(db);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace sorvane::bench
