// SPDX-License-Identifier: GPL-3.0-or-later
// Storing a download's items: ReplaceItems leaves the file ClearItems and AppendItem would,
// MergeItems keeps what a list read in part did not reach, and the journal keeps every item
// read through a kill until the profile takes it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/AtomicFileWriter.h"
#include "profile/DownloadJournal.h"
#include "profile/ProfileStore.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\r\n";

std::string Item(const std::string& id, const std::string& name = "n") {
    return "<baobei name=\"" + name + "\" link=\"http://i/" + id + "\" id=\"" + id + "\"/>\r\n";
}

ItemRecord Record(const std::string& id, const std::string& name = "n") {
    return {name, "http://i/" + id, id};
}

std::vector<std::string> Ids(const ProfileStore& store, const std::string& name) {
    std::string password;
    std::vector<ItemRecord> items;
    EXPECT_TRUE(store.LoadShopkeeper(name, password, items));
    std::vector<std::string> ids;
    for (const ItemRecord& item : items) ids.push_back(item.id);
    return ids;
}

class ProfileItemsTest : public testing::Test {
protected:
    // A program directory of its own whose profile holds `bytes`.
    ProfileStore Store(const TempDir& dir, const std::string& bytes) {
        ::mkdir((dir.path() + "profile").c_str(), 0700);
        ProfileStore store(dir.path());
        EXPECT_TRUE(WriteFile(store.ProfilePath(), bytes));
        return store;
    }
};

TEST_F(ProfileItemsTest, ReplaceItemsWritesWhatClearAndAppendsWrite) {
    const std::vector<ItemRecord> items = {Record("1", "A&B \"x\" <y>"), Record("2"), Record("3")};
    const std::string a = Item("1", "A&amp;B &quot;x&quot; &lt;y&gt;");
    const struct {
        const char* what;
        std::string shop;  // the account's element as found
    } cases[] = {
        {"no items yet", "<zhanggui name=\"shop01\" pass=\"p\"/>\r\n"},
        {"emptied before", "<zhanggui name=\"shop01\" pass=\"p\">\r\n</zhanggui>\r\n"},
        {"a written prefix", "<zhanggui name=\"shop01\" pass=\"p\">\r\n" + a + "</zhanggui>\r\n"},
        {"every item already", "<zhanggui name=\"shop01\" pass=\"p\">\r\n" + a + Item("2") +
                                   Item("3") + "</zhanggui>\r\n"},
        {"another list",
         "<zhanggui name=\"shop01\" pass=\"p\">\r\n" + Item("8") + Item("9") + "</zhanggui>\r\n"},
        {"a longer list", "<zhanggui name=\"shop01\" pass=\"p\">\r\n" + a + Item("2") + Item("3") +
                              Item("4") + "</zhanggui>\r\n"},
        {"a child that is no item", "<zhanggui name=\"shop01\" pass=\"p\">\r\n" + a +
                                        "<note text=\"keep\"/>\r\n" + Item("2") +
                                        "</zhanggui>\r\n"},
        {"no line breaks", "<zhanggui name=\"shop01\" pass=\"p\">" +
                               Item("7").substr(0, Item("7").size() - 2) + "</zhanggui>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = kHead + "<zhanggui name=\"shop00\" pass=\"p\">\r\n" + Item("5") +
                                 "</zhanggui>\r\n" + c.shop +
                                 "<zhanggui name=\"shop02\" pass=\"p\"/>\r\n</data>\n";
        TempDir oneByOne, replaced;
        ProfileStore expected = Store(oneByOne, file);
        ASSERT_EQ(expected.ClearItems("shop01"), StoreResult::Ok);
        for (const ItemRecord& item : items)
            ASSERT_EQ(expected.AppendItem("shop01", item), StoreResult::Ok);

        ProfileStore store = Store(replaced, file);
        ProfileStore::ItemsWritten written;
        ASSERT_EQ(store.ReplaceItems("shop01", items, &written), StoreResult::Ok);
        const std::string bytes = ReadFile(store.ProfilePath());
        EXPECT_EQ(bytes, ReadFile(expected.ProfilePath()));
        EXPECT_EQ(written.items, 3);
        EXPECT_EQ(written.bytes, bytes.size());
        EXPECT_EQ(Ids(store, "shop00"), std::vector<std::string>{"5"});

        // With no items it is ClearItems.
        ASSERT_EQ(expected.ClearItems("shop01"), StoreResult::Ok);
        ASSERT_EQ(store.ReplaceItems("shop01", {}), StoreResult::Ok);
        EXPECT_EQ(ReadFile(store.ProfilePath()), ReadFile(expected.ProfilePath()));
    }
}

namespace {
bool FailRename(AtomicFileWriter::Stage stage) { return stage == AtomicFileWriter::Stage::Rename; }
}  // namespace

TEST_F(ProfileItemsTest, ReplaceItemsLeavesOutWhatTheFileCannotHold) {
    TempDir dir;
    ProfileStore store = Store(dir, kHead + "<zhanggui name=\"shop01\" pass=\"p\"/>\r\n</data>\n");
    const std::vector<ItemRecord> items = {
        Record("1"), {"n", std::string("a\0b", 3), "2"}, Record("3", "cut\xD5"), Record("4")};
    for (int round = 0; round < 2; ++round) {
        ProfileStore::ItemsWritten written;
        ASSERT_EQ(store.ReplaceItems("shop01", items, &written), StoreResult::Ok);
        EXPECT_EQ(written.items, 2);
        EXPECT_EQ(Ids(store, "shop01"), (std::vector<std::string>{"1", "4"}));
    }

    const std::string before = ReadFile(store.ProfilePath());
    EXPECT_EQ(store.ReplaceItems("nobody", items), StoreResult::NotFound);
    AtomicFileWriter::SetFaultHook(FailRename);
    EXPECT_EQ(store.ReplaceItems("shop01", {Record("9")}), StoreResult::SaveFailed);
    AtomicFileWriter::SetFaultHook(nullptr);
    EXPECT_EQ(ReadFile(store.ProfilePath()), before);
}

TEST_F(ProfileItemsTest, AListReadInPartKeepsWhatItDidNotReach) {
    TempDir dir;
    const std::string file = kHead + "<zhanggui name=\"shop01\" pass=\"p\">\r\n" +
                             Item("1", "old") + Item("2") + Item("3") + "</zhanggui>\r\n</data>\n";
    ProfileStore store = Store(dir, file);
    ProfileStore::ItemsWritten written;
    // Read: 3 (renamed) and 4 (new); 1 and 2 were not reached, so they stay after them.
    ASSERT_EQ(store.MergeItems("shop01", {Record("3", "new"), Record("4")}, false, &written),
              StoreResult::Ok);
    EXPECT_EQ(Ids(store, "shop01"), (std::vector<std::string>{"3", "4", "1", "2"}));
    EXPECT_EQ(written.items, 4);
    EXPECT_EQ(written.kept, 2);
    std::string password;
    std::vector<ItemRecord> items;
    ASSERT_TRUE(store.LoadShopkeeper("shop01", password, items));
    EXPECT_EQ(items[0].name, "new");
    EXPECT_EQ(items[2].name, "old");
    // A list read whole is the list.
    ASSERT_EQ(store.MergeItems("shop01", {Record("4")}, true, &written), StoreResult::Ok);
    EXPECT_EQ(Ids(store, "shop01"), (std::vector<std::string>{"4"}));
    EXPECT_EQ(store.MergeItems("nobody", {Record("4")}, false), StoreResult::NotFound);
}

// A journal as a killed download leaves it: what was written stands, a cut line does not.
TEST_F(ProfileItemsTest, AJournalKeepsEveryItemWrittenWhateverTheyHold) {
    TempDir dir;
    ProfileStore store = Store(dir, kHead + "</data>\n");
    const std::vector<ItemRecord> items = {Record("1", "tab\there%09 100%"),
                                           {"line\nfeed\r", "http://i/2?a=1&b=%41", "2"},
                                           Record("3", "\xD6\xD0\xCE\xC4")};
    DownloadJournal journal(store.ProfilePath(), "shop\t01");
    ASSERT_TRUE(journal.Begin());
    for (const ItemRecord& item : items) journal.Add(item);
    ASSERT_TRUE(journal.Write());
    journal.Add(Record("4"));  // never written: a kill before the page's write

    DownloadJournal::Contents contents;
    ASSERT_TRUE(DownloadJournal::Read(journal.Path(), contents));
    EXPECT_EQ(contents.name, "shop\t01");
    EXPECT_FALSE(contents.ended);
    ASSERT_EQ(contents.items.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(contents.items[i].name, items[i].name) << i;
        EXPECT_EQ(contents.items[i].link, items[i].link) << i;
        EXPECT_EQ(contents.items[i].id, items[i].id) << i;
    }
    // A line cut short by the kill is not an item.
    ASSERT_TRUE(WriteFile(journal.Path(), ReadFile(journal.Path()) + "item\tcut\thttp://i/5\t5"));
    ASSERT_TRUE(DownloadJournal::Read(journal.Path(), contents));
    EXPECT_EQ(contents.items.size(), items.size());
    EXPECT_EQ(DownloadJournal::Find(store.ProfilePath()), std::vector<std::string>{journal.Path()});
    EXPECT_FALSE(DownloadJournal::Read(store.ProfilePath(), contents));
}

// What killed downloads read is merged at the next start; a live download's journal is not.
TEST_F(ProfileItemsTest, LeftJournalsAreMergedAtTheNextStart) {
    TempDir dir;
    ProfileStore store =
        Store(dir, kHead + "<zhanggui name=\"shop01\" pass=\"p\">\r\n" + Item("1") + Item("2") +
                       "</zhanggui>\r\n<zhanggui name=\"shop02\" pass=\"p\">\r\n" + Item("7") +
                       "</zhanggui>\r\n</data>\n");
    const std::string profile = store.ProfilePath();
    {
        // Killed after page 1: item 2 and the new 3 read, 1 not reached.
        DownloadJournal killed(profile, "shop01");
        ASSERT_TRUE(killed.Begin());
        killed.Add(Record("2", "renamed"));
        killed.Add(Record("3"));
        ASSERT_TRUE(killed.Write());
        // Killed after its end was written, before the profile took it: the list is whole.
        DownloadJournal ended(profile, "shop02");
        ASSERT_TRUE(ended.Begin());
        ended.Add(Record("8"));
        ASSERT_TRUE(ended.End(true));
        // The files stay when their writers go, as a kill leaves them.
    }
    DownloadJournal live(profile, "shop01");
    ASSERT_TRUE(live.Begin());
    live.Add(Record("9"));
    ASSERT_TRUE(live.Write());

    EXPECT_EQ(store.MergeLeftJournals(), 2);
    EXPECT_EQ(Ids(store, "shop01"), (std::vector<std::string>{"2", "3", "1"}));
    EXPECT_EQ(Ids(store, "shop02"), (std::vector<std::string>{"8"}));
    EXPECT_EQ(DownloadJournal::Find(profile), std::vector<std::string>{live.Path()});
    // Start-up clears up after kills this way too.
    live.Remove();
    {
        // An account removed since: nothing to merge into, and the journal goes.
        DownloadJournal gone(profile, "nobody");
        ASSERT_TRUE(gone.Begin());
        ASSERT_TRUE(gone.End(false));
    }
    store.RemoveStaleTemps();
    EXPECT_TRUE(DownloadJournal::Find(profile).empty());
}

}  // namespace
}  // namespace sorvane
