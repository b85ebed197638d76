// SPDX-License-Identifier: GPL-3.0-or-later
// The result pages kept as evidence of misses: the newest few per item, never outside
// their folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "record/EvidenceStore.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

std::set<std::string> Files(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(EvidenceStore, KeepsTheFiveNewestPagesOfEachItem) {
    test::TempDir dir;
    const std::string folder = dir.path() + "evidence/";
    EvidenceStore store(folder);
    const std::string first = store.Keep("7001", "page one");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(test::ReadFile(first), "page one");
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // Older pages of the same item, named as earlier seconds would have named them.
    for (int second = 10; second < 17; ++second)
        ASSERT_TRUE(test::WriteFile(
            folder + "7001-20260101T0000" + std::to_string(second) + "Z.html", "old"));
    ASSERT_TRUE(test::WriteFile(folder + "7002-20250101T000000Z.html", "another item"));
    ASSERT_TRUE(test::WriteFile(folder + "notes.txt", "not ours"));

    const std::string newest = store.Keep("7001", "page two");
    const std::set<std::string> files = Files(folder);
    int ofItem = 0;
    for (const std::string& name : files) ofItem += name.rfind("7001-", 0) == 0;
    EXPECT_EQ(ofItem, EvidenceStore::kKeepPerItem);
    EXPECT_TRUE(files.count(std::filesystem::path(newest).filename().string()));
    EXPECT_TRUE(files.count("7001-20260101T000016Z.html"));
    EXPECT_FALSE(files.count("7001-20260101T000012Z.html"));
    EXPECT_TRUE(files.count("7002-20250101T000000Z.html"));
    EXPECT_TRUE(files.count("notes.txt"));
}

TEST(EvidenceStore, AnIdFromAHandEditedProfileStaysInItsFolder) {
    EXPECT_EQ(EvidenceStore::SafeStem("../../etc/x"), "______etc_x");
    EXPECT_EQ(EvidenceStore::SafeStem(""), "_");
    EXPECT_EQ(EvidenceStore::SafeStem("520184730001"), "520184730001");
    test::TempDir dir;
    const std::string path = EvidenceStore(dir.path() + "evidence/").Keep("../up", "p");
    EXPECT_EQ(std::filesystem::path(path).parent_path().filename(), "evidence");
    // A folder that cannot be made: no path, no crash.
    ASSERT_TRUE(test::WriteFile(dir.path() + "plain", "x"));
    EXPECT_TRUE(EvidenceStore(dir.path() + "plain/evidence/").Keep("1", "p").empty());
}

}  // namespace
}  // namespace sorvane
