// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a download's items in batches: ReplaceItems leaves the file ClearItems and
// AppendItem would, and the writer keeps each item on file within its delay.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/AtomicFileWriter.h"
#include "profile/ProfileItemWriter.h"
#include "profile/ProfileStore.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

using namespace std::chrono_literals;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The declaration line ends in a bare LF while elements end in CRLF. The tests compare bytes
// exactly, so these line breaks are part of what is checked.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\r\n";

// Builds the exact bytes of one item element. `name` must already be escaped by the caller, as the
// item-1 case shows.
std::string Item(const std::string& id, const std::string& name = "n") {
    return "<baobei name=\"" + name + "\" link=\"http://i/" + id + "\" id=\"" + id + "\"/>\r\n";
}

// The same id gives the same name, link and id as Item, so Record(id) is the in-memory form of
// Item(id).
ItemRecord Record(const std::string& id, const std::string& name = "n") {
    return {name, "http://i/" + id, id};
}

// Reads the account through LoadShopkeeper. If the load fails, the expectation fails and the
// returned list holds whatever items were filled in.
std::vector<std::string> Ids(const ProfileStore& store, const std::string& name) {
    std::string password;
    std::vector<ItemRecord> items;
    EXPECT_TRUE(store.LoadShopkeeper(name, password, items));
    std::vector<std::string> ids;
    for (const ItemRecord& item : items) ids.push_back(item.id);
    return ids;
}

class ProfileItemWriterTest : public testing::Test {
protected:
    // A program directory of its own whose profile holds `bytes`.
    ProfileStore Store(const TempDir& dir, const std::string& bytes) {
        ::mkdir((dir.path() + "profile").c_str(), 0700);
        // Each store gets its own directory, so two stores in one test never share a profile file.
        ProfileStore store(dir.path());
        EXPECT_TRUE(WriteFile(store.ProfilePath(), bytes));
        return store;
    }
};

// The reference file is made by ClearItems followed by one AppendItem per item; ReplaceItems must
// produce the same bytes.
TEST_F(ProfileItemWriterTest, ReplaceItemsWritesWhatClearAndAppendsWrite) {
    const std::vector<ItemRecord> items = {Record("1", "A&B \"x\" <y>"), Record("2"), Record("3")};
    // Item 1's name holds &, double quotes, < and >. The file must hold their entity forms, so
    // Item is given the escaped text.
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
        // shop01 sits between two other accounts, so any write that spills outside its element
        // changes a neighbour; the shop00 check catches this.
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
        // The reported byte count equals the final file size.
        EXPECT_EQ(written.bytes, bytes.size());
        EXPECT_EQ(Ids(store, "shop00"), std::vector<std::string>{"5"});

        // With no items it is ClearItems.
        ASSERT_EQ(expected.ClearItems("shop01"), StoreResult::Ok);
        // With an empty list the reference is cleared once more, and both files must match again.
        ASSERT_EQ(store.ReplaceItems("shop01", {}), StoreResult::Ok);
        EXPECT_EQ(ReadFile(store.ProfilePath()), ReadFile(expected.ProfilePath()));
    }
}

namespace {
// Only the rename stage fails, so the new file is written but never put in place; the profile must
// then be byte-identical to before.
bool FailRename(AtomicFileWriter::Stage stage) { return stage == AtomicFileWriter::Stage::Rename; }
}  // namespace

TEST_F(ProfileItemWriterTest, ReplaceItemsLeavesOutWhatTheFileCannotHold) {
    TempDir dir;
    ProfileStore store = Store(dir, kHead + "<zhanggui name=\"shop01\" pass=\"p\"/>\r\n</data>\n");
    const std::vector<ItemRecord> items = {
        Record("1"), {"n", std::string("a\0b", 3), "2"}, Record("3", "cut\xD5"), Record("4")};
    // The second round replaces a list that already holds 1 and 4 and must give the same result.
    for (int round = 0; round < 2; ++round) {
        ProfileStore::ItemsWritten written;
        ASSERT_EQ(store.ReplaceItems("shop01", items, &written), StoreResult::Ok);
        EXPECT_EQ(written.items, 2);
        EXPECT_EQ(Ids(store, "shop01"), (std::vector<std::string>{"1", "4"}));
    }

    const std::string before = ReadFile(store.ProfilePath());
    // An unknown account is reported as NotFound.
    EXPECT_EQ(store.ReplaceItems("nobody", items), StoreResult::NotFound);
    AtomicFileWriter::SetFaultHook(FailRename);
    EXPECT_EQ(store.ReplaceItems("shop01", {Record("9")}), StoreResult::SaveFailed);
    AtomicFileWriter::SetFaultHook(nullptr);
    EXPECT_EQ(ReadFile(store.ProfilePath()), before);
}

TEST_F(ProfileItemWriterTest, ItemsReachTheFileWithinTheDelayAndOtherChangesStay) {
    TempDir dir;
    ProfileStore store = Store(dir, kHead + "<zhanggui name=\"shop01\" pass=\"p\">\r\n" +
                                        Item("old") + "</zhanggui>\r\n</data>\n");
    // Each item given to Add must be on file within this delay.
    constexpr auto kDelay = 400ms;
    ProfileItemWriter writer(dir.path(), "shop01", kDelay);
    // Begin clears the account's old item, so the list starts empty.
    ASSERT_EQ(writer.Begin(), StoreResult::Ok);
    EXPECT_TRUE(Ids(store, "shop01").empty());

    // Waits for the file to hold `count` items, at most the delay and a margin for a busy
    // machine.
    auto onFileWithin = [&](std::size_t count, std::chrono::steady_clock::time_point added) {
        while (Ids(store, "shop01").size() < count) {
            if (std::chrono::steady_clock::now() - added > kDelay + 300ms) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    };
    auto added = std::chrono::steady_clock::now();
    for (const char* id : {"1", "2", "3"}) writer.Add(Record(id));
    EXPECT_TRUE(onFileWithin(3, added));

    // Another program adds an account between two writes: the next write keeps it.
    ASSERT_TRUE(store.AddShopkeeper("shop02", "q"));
    added = std::chrono::steady_clock::now();
    writer.Add(Record("4"));
    EXPECT_TRUE(onFileWithin(4, added));
    for (int i = 5; i <= 2000; ++i) writer.Add(Record(std::to_string(i)));
    // Finish writes whatever is still pending.
    EXPECT_EQ(writer.Finish(), StoreResult::Ok);
    EXPECT_EQ(writer.Stored(), 2000);
    EXPECT_EQ(Ids(store, "shop01").size(), 2000u);
    // shop02, added behind the writer's back, must survive every later write, including the one
    // made by Finish.
    EXPECT_EQ(store.ListShopkeepers(), (std::vector<std::string>{"shop01", "shop02"}));

    // 1,996 items added at once took one write, not one each: the clear and a few
    // writes in all.
    const std::uintmax_t size = ReadFile(store.ProfilePath()).size();
    // The total bytes written must stay within three times the final file size, which the existing
    // comment ties to a handful of writes for 1,996 items rather than one per item.
    EXPECT_LE(writer.BytesWritten(), 3 * size);
    EXPECT_GT(writer.TimeSpent(), 0ns);
}

// Begin fails for an unknown account. The Add that follows is not taken, Finish reports the same
// NotFound, and the profile is never written.
TEST_F(ProfileItemWriterTest, NothingIsTakenUnlessTheClearWorked) {
    TempDir dir;
    const std::string file = kHead + "<zhanggui name=\"shop01\" pass=\"p\"/>\r\n</data>\n";
    ProfileStore store = Store(dir, file);
    ProfileItemWriter writer(dir.path(), "nobody");
    EXPECT_EQ(writer.Begin(), StoreResult::NotFound);
    writer.Add(Record("1"));
    EXPECT_EQ(writer.Finish(), StoreResult::NotFound);
    EXPECT_EQ(writer.Stored(), 0);
    EXPECT_EQ(writer.BytesWritten(), 0u);
    EXPECT_EQ(ReadFile(store.ProfilePath()), file);
}

}  // namespace
}  // namespace sorvane
