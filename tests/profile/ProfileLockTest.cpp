// SPDX-License-Identifier: GPL-3.0-or-later
// Two programs changing one profile at once: every change of both reaches the file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "profile/ProfileLock.h"
#include "profile/ProfileStore.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

using namespace std::chrono_literals;

class ProfileLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_dir.path() + "profile");
        ASSERT_TRUE(test::WriteFile(m_store.ProfilePath(),
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n"
                                    "<zhanggui name=\"seller01\" pass=\"secret\"/>\n</data>\n"));
    }
    void TearDown() override { ProfileLock::SetWaitLimit(ProfileLock::kDefaultWait); }

    test::TempDir m_dir;
    ProfileStore m_store{m_dir.path()};
};

// Each child below is its own process with its own ProfileStore, so only the file lock can keep
// the two read-modify-write sequences from overwriting each other's saves.
TEST_F(ProfileLockTest, TwoProcessesAppendingAtOnceKeepEveryItem) {
    constexpr int kEach = 60;
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        // The parent stops at a failed fork; a child never reaches the push_back, because it
        // always leaves through _exit.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ProfileStore store(m_dir.path());
            for (int i = 0; i < kEach; ++i) {
                // The ids never collide: process 0 appends 0 to 59, process 1 appends 1000 to
                // 1059.
                const std::string id = std::to_string(p * 1000 + i);
                if (store.AppendItem("seller01", ItemRecord{"item " + id, "http://x/" + id, id}) !=
                    StoreResult::Ok)
                    ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child exits with 1 as soon as one append is not Ok, so a nonzero status here points at
        // a refused or failed save, not at lost data.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::string password;
    std::vector<ItemRecord> items;
    ASSERT_TRUE(m_store.LoadShopkeeper("seller01", password, items));
    std::set<std::string> ids;
    for (const auto& item : items) ids.insert(item.id);
    // Both counts must be 120: a lost update leaves fewer items, and an item written twice leaves
    // fewer distinct ids than items.
    EXPECT_EQ(items.size(), 2u * kEach);
    EXPECT_EQ(ids.size(), 2u * kEach);
}

TEST_F(ProfileLockTest, ALockHeldPastTheWaitFailsEveryChangeAndLosesNothing) {
    // The wait limit is process-wide; TearDown puts it back. At 100 ms each of the four refused
    // changes gives up quickly, and the 5 s bound below catches a change that waits without limit.
    ProfileLock::SetWaitLimit(100ms);
    const std::string before = test::ReadFile(m_store.ProfilePath());
    {
        // Another open of the lock file conflicts even within one process.
        const ProfileLock held(m_store.ProfilePath());
        ASSERT_TRUE(held.Held());
        const auto start = std::chrono::steady_clock::now();
        StoreResult outcome = StoreResult::Ok;
        // Every kind of change, including a remove, is expected to give up with SaveFailed and
        // leave the file exactly as read before the lock was taken.
        EXPECT_FALSE(m_store.AddShopkeeper("seller02", "pw", &outcome));
        EXPECT_EQ(outcome, StoreResult::SaveFailed);
        EXPECT_EQ(m_store.RemoveShopkeeper("seller01", &outcome), 0);
        EXPECT_EQ(outcome, StoreResult::SaveFailed);
        EXPECT_EQ(m_store.ClearItems("seller01"), StoreResult::SaveFailed);
        EXPECT_EQ(m_store.AppendItem("seller01", ItemRecord{"a", "b", "1"}),
                  StoreResult::SaveFailed);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        EXPECT_EQ(test::ReadFile(m_store.ProfilePath()), before);
    }
    // Released: the next change goes through.
    EXPECT_EQ(m_store.AppendItem("seller01", ItemRecord{"a", "b", "1"}), StoreResult::Ok);
}

TEST_F(ProfileLockTest, ALockFileThatCannotBeMadeFailsTheLock) {
    // The folder does not exist, so the lock file cannot be created; Error carries the errno of
    // that failure, ENOENT.
    const ProfileLock lock(m_dir.path() + "no/such/folder/baobei.data", 50ms);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(lock.Error(), ENOENT);
}

}  // namespace
}  // namespace sorvane
