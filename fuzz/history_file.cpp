// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the history file: opening it, writing a run, reading it back and checking it
// end in a clear result (the file used, or moved aside and begun anew), never a crash or a
// hang, and a history that opened takes a run.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "record/HistoryStore.h"
#include "record/RowRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = [] {
        char name[] = "/tmp/sorvane-fuzz-history-XXXXXX";
        const char* made = ::mkdtemp(name);
        if (made == nullptr) std::abort();
        return std::string(made) + "/";
    }();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(entry.path(), ec);
    {
        std::ofstream file(dir + sorvane::HistoryStore::kFileName, std::ios::binary);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    sorvane::HistoryStore store(dir);
    if (!store.Open()) return 0;  // told why; nothing more to do with it
    const std::int64_t run = store.BeginRun("shop");
    if (run != 0) {
        sorvane::RowRecord record;
        record.item = {"title", "http://i/1", "1"};
        record.verdict = sorvane::Verdict::Normal;
        record.page = 1;
        record.position = 1;
        record.checkedAt = "2026-12-13T10:00:00Z";
        store.RecordVerdict(run, record);
        store.EndRun(run, sorvane::RunOutcome::Finished);
    }
    store.LatestEntries("shop");
    // What selecting an account reads.
    store.VisitLatest(
        "shop", [](std::size_t) {},
        [](const std::string&, sorvane::HistoryEntry&, const sorvane::ItemRanks&) {});
    store.Runs("shop");
    store.ItemHistory("shop", "1");
    store.Ranks("shop");
    store.Verify();
    return 0;
}
