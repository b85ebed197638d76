// SPDX-License-Identifier: GPL-3.0-or-later
// The result pages kept as evidence of misses: the newest few per item, never outside
// their folder.
#include <gtest/gtest.h>

#include <chrono>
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
    EXPECT_EQ(test::ReadFile(first), EvidenceStore::Inert("page one"));
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // Older pages of the same item, named as earlier seconds would have named them.
    for (int second = 10; second < 17; ++second)
        ASSERT_TRUE(test::WriteFile(
            folder + "7001-20260101T0000" + std::to_string(second) + "Z.html", "old"));
    ASSERT_TRUE(test::WriteFile(folder + "7002-20250101T000000Z.html", "another item"));
    ASSERT_TRUE(test::WriteFile(folder + "notes.txt", "not ours"));
    // What a killed save left: an old one goes, a fresh one may be a save under way.
    ASSERT_TRUE(test::WriteFile(folder + "7003-20250101T000000Z.html.tmp-AbC123", "half"));
    ASSERT_TRUE(test::WriteFile(folder + "7003-20250101T000001Z.html.tmp-XyZ789", "half"));
    std::filesystem::last_write_time(
        folder + "7003-20250101T000000Z.html.tmp-AbC123",
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));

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
    EXPECT_FALSE(files.count("7003-20250101T000000Z.html.tmp-AbC123"));
    EXPECT_TRUE(files.count("7003-20250101T000001Z.html.tmp-XyZ789"));
}

// A kept page runs nothing and loads nothing wherever it is opened, and still reads as the
// search page it was.
TEST(EvidenceStore, KeptPagesAreInert) {
    const std::string policy =
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';";
    const struct {
        std::string page;
        std::string start;  // the kept page starts so
    } cases[] = {
        {"<!DOCTYPE html>\r\n<html><head><script>alert(1)</script></head>",
         "<!DOCTYPE html>" + policy},
        {"  <!doctype html><p>x</p>", "  <!doctype html>" + policy},
        {"<html><body>result</body></html>", policy},
        {"", policy},
        {"<!DOCTYPE", "<!DOCTYPE" + policy},
    };
    for (const auto& c : cases) {
        const std::string kept = EvidenceStore::Inert(c.page);
        EXPECT_EQ(kept.rfind(c.start, 0), 0u) << kept;
        // Take the policy out and the page is as it came.
        std::string rest = kept;
        const std::size_t at = rest.find(policy);
        rest.erase(at, rest.find(">\r\n", at) + 3 - at);
        EXPECT_EQ(rest, c.page);
    }
    // A refresh would lead away whatever the policy says.
    const std::string kept = EvidenceStore::Inert(
        "<meta http-equiv=\"Refresh\" content=\"0;url=http://evil.test/\"><meta HTTP-EQUIV=refresh "
        "content=1><p>没有找到相关的宝贝</p>");
    EXPECT_EQ(kept.find("efresh"), std::string::npos) << kept;
    EXPECT_NE(kept.find("<p>没有找到相关的宝贝</p>"), std::string::npos);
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
