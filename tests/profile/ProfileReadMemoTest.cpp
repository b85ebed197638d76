// Reading an account twice: the second read of an unchanged file answers from memory, and
// any change to the file, however small, is read anew.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "profile/ProfileReadMemo.h"
#include "profile/ProfileStore.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

using test::TempDir;
using test::WriteFile;

std::string Profile(const std::string& id, const std::string& password) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\r\n"
           "<zhanggui name=\"shop01\" pass=\"" +
           password + "\">\r\n<baobei name=\"n\" link=\"l\" id=\"" + id +
           "\"/>\r\n</zhanggui>\r\n</data>\n";
}

struct Account {
    bool found = false;
    std::string password;
    std::vector<std::string> ids;
};

Account Read(const ProfileStore& store, const std::string& name) {
    Account a;
    std::vector<ItemRecord> items;
    a.found = store.LoadShopkeeper(name, a.password, items);
    for (const ItemRecord& item : items) a.ids.push_back(item.id);
    return a;
}

TEST(ProfileReadMemoTest, EveryChangeToTheFileIsReadAnew) {
    TempDir dir;
    ::mkdir((dir.path() + "profile").c_str(), 0700);
    ProfileStore store(dir.path());
    ProfileReadMemo::Forget();
    ASSERT_TRUE(WriteFile(store.ProfilePath(), Profile("1", "pw")));
    for (int round = 0; round < 2; ++round) {  // the second round answers from memory
        const Account a = Read(store, "shop01");
        EXPECT_TRUE(a.found);
        EXPECT_EQ(a.password, "pw");
        EXPECT_EQ(a.ids, std::vector<std::string>{"1"});
    }
    // Rewritten in place at once, same size: only the bytes tell.
    ASSERT_TRUE(WriteFile(store.ProfilePath(), Profile("2", "pq")));
    Account a = Read(store, "shop01");
    EXPECT_EQ(a.password, "pq");
    EXPECT_EQ(a.ids, std::vector<std::string>{"2"});
    // Another account of the same file, one that is not there, and a file that is gone.
    EXPECT_FALSE(Read(store, "shop02").found);
    EXPECT_TRUE(Read(store, "shop01").found);
    ASSERT_EQ(store.ReplaceItems("shop01", {{"n", "l", "3"}}), StoreResult::Ok);
    EXPECT_EQ(Read(store, "shop01").ids, std::vector<std::string>{"3"});
    ASSERT_EQ(::unlink(store.ProfilePath().c_str()), 0);
    EXPECT_FALSE(Read(store, "shop01").found);
}

}  // namespace
}  // namespace sorvane
