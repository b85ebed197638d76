// SPDX-License-Identifier: GPL-3.0-or-later
// The profile file: accounts and items, the exact layout written, failures that keep the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/AtomicFileWriter.h"
#include "profile/MarkupDoc.h"
#include "profile/ProfileMessages.h"
#include "profile/ProfileStore.h"
#include "support/MarketSimProcess.h"

using namespace sorvane;
using sorvane::test::ReadFile;
using sorvane::test::TempDir;
using sorvane::test::WriteFile;

namespace {

// The file the installation provides.
const std::string kShipped = ReadFile(SORVANE_RESOURCES_DIR "/profile/baobei.data");
// 张三店 in GBK and in UTF-8.
const std::string kGbkName = "\xD5\xC5\xC8\xFD\xB5\xEA";
const std::string kUtf8Name = "\xE5\xBC\xA0\xE4\xB8\x89\xE5\xBA\x97";

// Each test gets a fresh program folder with a profile subfolder holding the shipped file; the
// helpers write raw bytes, read them back and load one account's items.
class ProfileStoreTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir((dir_.path() + "profile").c_str(), 0700), 0);
        Write(kShipped);
    }
    void Write(const std::string& bytes) { ASSERT_TRUE(WriteFile(store_.ProfilePath(), bytes)); }
    std::string File() const { return ReadFile(store_.ProfilePath()); }
    // A missing account fails the test without stopping it and yields an empty list; the password
    // is handed back only when a pointer is given.
    std::vector<ItemRecord> Items(const std::string& name, std::string* password = nullptr) {
        std::string pass;
        std::vector<ItemRecord> items;
        EXPECT_TRUE(store_.LoadShopkeeper(name, pass, items)) << name;
        if (password != nullptr) *password = pass;
        return items;
    }

    TempDir dir_;
    ProfileStore store_{dir_.path()};
};

// A byte-order mark and the units, low byte first.
std::string Utf16LeFile(std::u16string_view text) {
    // The byte-order mark for little-endian UTF-16, then each unit low byte first. A character
    // beyond 16 bits, such as the one in the lossy test, already arrives as two surrogate units,
    // so it needs no special case.
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::vector<std::string> Ids(const std::vector<ItemRecord>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item.id);
    return ids;
}

}  // namespace

TEST_F(ProfileStoreTest, PathIsUnderTheProgramDirectory) {
    // The path is built by plain concatenation, so the expected value only holds because
    // dir_.path() ends with a separator.
    EXPECT_EQ(store_.ProfilePath(), dir_.path() + "profile/baobei.data");
}

TEST_F(ProfileStoreTest, WritesTheLayoutByteForByte) {
    // Guards the exact layout below, which assumes the shipped file is just the declaration and an
    // empty data element.
    ASSERT_EQ(kShipped, R"(<?xml version="1.0" encoding="UTF-8"?>)"
                        "\n<data/>\n");
    EXPECT_TRUE(store_.ListShopkeepers().empty());
    StoreResult outcome = StoreResult::LoadFailed;
    // The outcome starts as LoadFailed, so reading Ok afterwards proves AddShopkeeper wrote it.
    ASSERT_TRUE(store_.AddShopkeeper("AB12345", "pw", &outcome));
    EXPECT_EQ(outcome, StoreResult::Ok);
    // The name goes in as GBK, is stored in the file as UTF-8, and comes back from ListShopkeepers
    // as GBK again.
    ASSERT_TRUE(store_.AddShopkeeper(kGbkName, ""));
    EXPECT_EQ(store_.ClearItems("AB12345"), StoreResult::Ok);
    EXPECT_EQ(store_.AppendItem("AB12345", {kGbkName, "http://i/1", "1"}), StoreResult::Ok);
    EXPECT_EQ(store_.AppendItem("AB12345", {"b", "http://i/2", "2"}), StoreResult::Ok);
    // Line endings differ by position: the declaration line ends in \n, every element line in
    // \r\n, and the closing data tag again in \n. An account without items stays self-closing.
    EXPECT_EQ(File(), R"(<?xml version="1.0" encoding="UTF-8"?>)"
                      "\n<data>\r\n"
                      "<zhanggui name=\"AB12345\" pass=\"pw\">\r\n"
                      "<baobei name=\"" +
                          kUtf8Name +
                          "\" link=\"http://i/1\" id=\"1\"/>\r\n"
                          "<baobei name=\"b\" link=\"http://i/2\" id=\"2\"/>\r\n"
                          "</zhanggui>\r\n"
                          "<zhanggui name=\"" +
                          kUtf8Name +
                          "\" pass=\"\"/>\r\n"
                          "</data>\n");
    EXPECT_EQ(store_.ListShopkeepers(), (std::vector<std::string>{"AB12345", kGbkName}));
    const auto items = Items("AB12345");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, kGbkName);
    EXPECT_EQ(items[0].link, "http://i/1");
    EXPECT_EQ(Ids(items), (std::vector<std::string>{"1", "2"}));

    // Emptying leaves the start tag's own line break; refilling replaces, never merges.
    EXPECT_EQ(store_.ClearItems("AB12345"), StoreResult::Ok);
    // After a clear the start tag keeps its \r\n and the end tag follows at once; the account is
    // not turned back into a self-closing tag.
    EXPECT_NE(File().find("<zhanggui name=\"AB12345\" pass=\"pw\">\r\n</zhanggui>"),
              std::string::npos);
    for (const char* id : {"7", "8", "9"}) {
        EXPECT_EQ(store_.AppendItem("AB12345", {"n", "l", id}), StoreResult::Ok);
    }
    EXPECT_EQ(Ids(Items("AB12345")), (std::vector<std::string>{"7", "8", "9"}));
    EXPECT_EQ(store_.ClearItems(kGbkName), StoreResult::Ok);  // no items: still saved
    EXPECT_TRUE(Items(kGbkName).empty());
}

TEST_F(ProfileStoreTest, DuplicateNamesActOnTheFirstAndAreRemovedTogether) {
    ASSERT_TRUE(store_.AddShopkeeper("dupname", "one"));
    ASSERT_TRUE(store_.AddShopkeeper("other1", "x"));
    // A name that already exists is accepted again and gets a second record; the list that follows
    // shows dupname twice, in file order.
    ASSERT_TRUE(store_.AddShopkeeper("dupname", "two"));
    // The item goes to the first record of the name, the one whose password is one.
    ASSERT_EQ(store_.AppendItem("dupname", {"n", "l", "1"}), StoreResult::Ok);
    std::string password;
    EXPECT_EQ(Ids(Items("dupname", &password)), std::vector<std::string>{"1"});
    EXPECT_EQ(password, "one");
    EXPECT_EQ(store_.ListShopkeepers(), (std::vector<std::string>{"dupname", "other1", "dupname"}));

    // A new password reaches every record of the name, so whichever is read signs in.
    EXPECT_EQ(store_.SetPassword("dupname", "three"), StoreResult::Ok);
    // An unknown name gives NotFound, not Ok.
    EXPECT_EQ(store_.SetPassword("nobody1", "x"), StoreResult::NotFound);
    Items("dupname", &password);
    EXPECT_EQ(password, "three");
    EXPECT_EQ(Ids(Items("dupname")), std::vector<std::string>{"1"});
    const std::string file = test::ReadFile(store_.ProfilePath());
    EXPECT_EQ(file.find("pass=\"one\""), std::string::npos);
    // find and rfind differ only if pass="three" occurs at least twice, that is, in both records
    // of the name.
    EXPECT_NE(file.find("pass=\"three\""), file.rfind("pass=\"three\""));

    StoreResult outcome = StoreResult::LoadFailed;
    // The result is the number of records removed: both dupname records, so 2.
    EXPECT_EQ(store_.RemoveShopkeeper("dupname", &outcome), 2);
    EXPECT_EQ(outcome, StoreResult::Ok);
    EXPECT_EQ(store_.ListShopkeepers(), std::vector<std::string>{"other1"});
    // A second removal finds nothing: 0 records, with NotFound rather than Ok.
    EXPECT_EQ(store_.RemoveShopkeeper("dupname", &outcome), 0);
    EXPECT_EQ(outcome, StoreResult::NotFound);
    // Names are exact bytes: case and blanks matter.
    EXPECT_EQ(store_.RemoveShopkeeper("OTHER1"), 0);
    EXPECT_EQ(store_.RemoveShopkeeper("other1 "), 0);
}

TEST_F(ProfileStoreTest, PasswordsWithMarkupCharactersRoundTrip) {
    // The password holds each of the five characters that markup escapes.
    const std::string password = R"(a"b&c<d>e'f)";
    ASSERT_TRUE(store_.AddShopkeeper("shop01", password));
    // All five are written as entities inside the attribute, the apostrophe included, and the read
    // below must undo each one.
    EXPECT_NE(File().find(R"(pass="a&quot;b&amp;c&lt;d&gt;e&apos;f")"), std::string::npos)
        << File();
    std::string read;
    Items("shop01", &read);
    EXPECT_EQ(read, password);
}

TEST_F(ProfileStoreTest, ValuesTheFileCannotHoldWriteNothing) {
    ASSERT_TRUE(store_.AddShopkeeper("shop01", "pw"));
    const std::string before = File();
    // A NUL would end the text on the next load; a title cut after a lead byte would
    // swallow the closing quote. Neither may leave a half-written record behind.
    const std::string withNul("a\0b", 3);
    StoreResult outcome = StoreResult::Ok;
    // The value is refused as Rejected before anything is written, which is why the file at the
    // end is unchanged byte for byte.
    EXPECT_FALSE(store_.AddShopkeeper("shop02", withNul, &outcome));
    EXPECT_EQ(outcome, StoreResult::Rejected);
    // The link and id are ordinary; only the title's trailing lone byte makes this item Rejected.
    EXPECT_EQ(store_.AppendItem("shop01", {"cut\xD5", "http://h/item.htm?id=1", "1"}),
              StoreResult::Rejected);
    EXPECT_EQ(store_.AppendItem("shop01", {"n", withNul, "1"}), StoreResult::Rejected);
    EXPECT_EQ(File(), before);
}

TEST_F(ProfileStoreTest, MissingAttributesReadEmpty) {
    // No declaration, no pass attribute, and an item with only an id.
    Write("<data><zhanggui name=\"shop01\"><baobei id=\"5\"/></zhanggui></data>");
    // Prefilled with "stale" to show that a missing pass attribute sets the password to empty
    // instead of leaving it as it was.
    std::string password = "stale";
    const auto items = Items("shop01", &password);
    EXPECT_EQ(password, "");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, "");
    EXPECT_EQ(items[0].link, "");
    EXPECT_EQ(items[0].id, "5");
}

TEST_F(ProfileStoreTest, EncodingOfTheFileIsKept) {
    const std::string gbkDecl = R"(<?xml version="1.0" encoding="gbk"?>)";
    const std::string item = "<baobei name=\"" + kGbkName + "\" link=\"l\" id=\"1\"/>\r\n";
    // Each case gives the file before one append and the exact bytes expected after it; the
    // declaration, the mark and the encoding found must all survive the save.
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"GBK declared: bytes as they are",
         gbkDecl + "<data><zhanggui name=\"" + kGbkName + "\"/></data>",
         gbkDecl + "<data><zhanggui name=\"" + kGbkName + "\">\r\n" + item + "</zhanggui></data>"},
        {"GBK without declaration: still GBK, no declaration added",
         "<data><zhanggui name=\"" + kGbkName + "\"/></data>",
         "<data><zhanggui name=\"" + kGbkName + "\">\r\n" + item + "</zhanggui></data>"},
        {"UTF-8 without declaration", "<data><zhanggui name=\"" + kUtf8Name + "\"/></data>",
         "<data><zhanggui name=\"" + kUtf8Name + "\">\r\n<baobei name=\"" + kUtf8Name +
             "\" link=\"l\" id=\"1\"/>\r\n</zhanggui></data>"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF<data><zhanggui name=\"" + kUtf8Name + "\"/></data>",
         "\xEF\xBB\xBF<data><zhanggui name=\"" + kUtf8Name + "\">\r\n<baobei name=\"" + kUtf8Name +
             "\" link=\"l\" id=\"1\"/>\r\n</zhanggui></data>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.before);
        // In every case the name comes back in GBK, whatever encoding the file uses.
        EXPECT_EQ(store_.ListShopkeepers(), std::vector<std::string>{kGbkName});
        EXPECT_EQ(store_.CheckSavable(), StoreResult::Ok);
        EXPECT_EQ(store_.AppendItem(kGbkName, {kGbkName, "l", "1"}), StoreResult::Ok);
        // Only the account that was changed is rewritten: its self-closing tag opens into a start
        // tag, the item line and an end tag, each ending in \r\n, while the compact text around it
        // stays as it was.
        EXPECT_EQ(File(), c.after);
        EXPECT_EQ(Items(kGbkName).at(0).name, kGbkName);
    }

    // UTF-16 both ways, through a whole add.
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "UTF-16BE" : "UTF-16LE");
        // A MarkupDoc writes the empty document in UTF-16 with a mark; the store then has to read
        // and save that file.
        MarkupDoc doc;
        doc.SetDoc("<data/>");
        doc.SetDocFlags(bigEndian ? MarkupDoc::DocUtf16BeFile : MarkupDoc::DocUtf16LeFile);
        ASSERT_TRUE(doc.Save(store_.ProfilePath()));
        ASSERT_TRUE(store_.AddShopkeeper(kGbkName, "p"));
        EXPECT_EQ(store_.ListShopkeepers(), std::vector<std::string>{kGbkName});
        const std::string file = File();
        // After the store's own save the mark is still there, FF FE for little-endian and FE FF
        // for big-endian, so the file is still UTF-16.
        EXPECT_EQ(file.substr(0, 2), bigEndian ? "\xFE\xFF" : "\xFF\xFE");
        // Each UTF-16 unit takes two bytes, so an odd size would mean some text was written in
        // another form.
        EXPECT_EQ(file.size() % 2, 0u);
    }
}

TEST_F(ProfileStoreTest, UnusableFilesAreNeverWritten) {
    const struct {
        const char* what;
        std::string bytes;  // empty: no file at all
        StoreResult check;
    } cases[] = {
        {"missing file", "", StoreResult::LoadFailed},
        {"root is not data", "<other><zhanggui name=\"shop01\"/></other>", StoreResult::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The missing-file case runs first, so the second case's Write brings the file back.
        if (c.bytes.empty()) {
            ASSERT_EQ(::unlink(store_.ProfilePath().c_str()), 0);
        } else {
            Write(c.bytes);
        }
        EXPECT_EQ(store_.CheckSavable(), c.check);
        StoreResult outcome = StoreResult::Ok;
        EXPECT_FALSE(store_.AddShopkeeper("shop02", "p", &outcome));
        EXPECT_EQ(outcome, StoreResult::LoadFailed);
        EXPECT_EQ(store_.RemoveShopkeeper("shop01", &outcome), 0);
        // For remove, clear and append the test only asks that the result is not Ok, without
        // naming which failure.
        EXPECT_NE(outcome, StoreResult::Ok);
        EXPECT_NE(store_.ClearItems("shop01"), StoreResult::Ok);
        EXPECT_NE(store_.AppendItem("shop01", {"n", "l", "1"}), StoreResult::Ok);
        // For the missing file the expected content is the empty string, which ties this check to
        // no file having been created.
        EXPECT_EQ(File(), c.bytes);
        EXPECT_TRUE(store_.ListShopkeepers().empty());
    }
    // Without the profile folder nothing is created either.
    ASSERT_EQ(::unlink(store_.ProfilePath().c_str()), 0);
    ::unlink((store_.ProfilePath() + ".lock").c_str());  // left by the changes above
    // rmdir only removes an empty folder, which is why the lock file left by the changes above has
    // to go first.
    ASSERT_EQ(::rmdir((dir_.path() + "profile").c_str()), 0);
    EXPECT_FALSE(store_.AddShopkeeper("shop02", "p"));
    EXPECT_TRUE(store_.ListShopkeepers().empty());
    // access fails when the folder is absent, so the refused add must not have made the folder
    // again.
    EXPECT_NE(::access((dir_.path() + "profile").c_str(), F_OK), 0);
}

TEST_F(ProfileStoreTest, LossyFileIsReadButEveryWriteSaysUnsavable) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // no GBK form
    const std::string body =
        "<data>\r\n<zhanggui name=\"shop01\" pass=\"p" + emoji + "\"/>\r\n</data>";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-8 without declaration", body},
        {"UTF-8 declared", R"(<?xml version="1.0" encoding="UTF-8"?>)" + body},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + body},
        {"UTF-16LE with a mark",
         Utf16LeFile(u"<data>\r\n<zhanggui name=\"shop01\" pass=\"p\U0001F600\"/>\r\n</data>")},
        {"markup neither UTF-8 nor GBK",
         "<data>\r\n<zhanggui name=\"shop01\" pass=\"\xFF\"/>\r\n</data>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.bytes);
        // Unsavable: the text holds a character that cannot be written back without loss, so every
        // change is refused before anything is written.
        EXPECT_EQ(store_.CheckSavable(), StoreResult::Unsavable);
        StoreResult outcome = StoreResult::Ok;
        EXPECT_FALSE(store_.AddShopkeeper("shop02", "p", &outcome));
        EXPECT_EQ(outcome, StoreResult::Unsavable);
        outcome = StoreResult::Ok;
        EXPECT_EQ(store_.RemoveShopkeeper("shop01", &outcome), 0);
        EXPECT_EQ(outcome, StoreResult::Unsavable);
        // A name that is not in the file also gets Unsavable, not NotFound, so the refusal comes
        // before the account is looked up.
        for (const char* name : {"shop01", "nobody"}) {
            EXPECT_EQ(store_.ClearItems(name), StoreResult::Unsavable);
            EXPECT_EQ(store_.AppendItem(name, {"n", "l", "1"}), StoreResult::Unsavable);
        }
        EXPECT_EQ(File(), c.bytes);
    }
    // The accounts can still be read.
    Write(body);
    EXPECT_EQ(store_.ListShopkeepers(), std::vector<std::string>{"shop01"});
    std::string password;
    Items("shop01", &password);
    // The four-byte character reads back as a single '?', and the account is still found.
    EXPECT_EQ(password, "p?");

    // What the windows show for it, in GBK.
    EXPECT_EQ(ProfileUnsavableText(),
              "\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE\xD6\xD0\xD3\xD0\xCE\xDE\xB7\xA8\xB1\xA3\xB4\xE6\xB5"
              "\xC4\xD7\xD6\xB7\xFB\xA3\xAC\xCE\xAA\xB1\xA3\xBB\xA4\xD4\xAD\xCE\xC4\xBC\xFE\xA3"
              "\xAC\xB1\xBE\xB4\xCE\xD0\xDE\xB8\xC4\xB2\xBB\xBB\xE1\xB1\xA3\xB4\xE6\xA3\xA1");
}

TEST_F(ProfileStoreTest, MalformedFileTakesItemWritesButNotAccountChanges) {
    // An unended element: the parse still indexes the account.
    const std::string broken = "<data><zhanggui name=\"shop01\"><x></zhanggui></data>";
    Write(broken);
    // Even this broken file passes CheckSavable.
    EXPECT_EQ(store_.CheckSavable(), StoreResult::Ok);
    // Account changes are refused and leave the file as it was, while an item append to the
    // account the parse found still saves.
    EXPECT_FALSE(store_.AddShopkeeper("shop02", "p"));
    EXPECT_EQ(store_.RemoveShopkeeper("shop01"), 0);
    EXPECT_EQ(File(), broken);
    EXPECT_EQ(store_.AppendItem("shop01", {"n", "l", "1"}), StoreResult::Ok);
    EXPECT_EQ(Ids(Items("shop01")), std::vector<std::string>{"1"});
}

namespace {
// Only the final rename fails, so the temporary file is written in full and then has to be thrown
// away.
bool FailRename(AtomicFileWriter::Stage stage) { return stage == AtomicFileWriter::Stage::Rename; }
}  // namespace

TEST_F(ProfileStoreTest, FailedSavesSaySoAndKeepTheOldFile) {
    ASSERT_TRUE(store_.AddShopkeeper("shop01", "p"));
    ASSERT_EQ(store_.AppendItem("shop01", {"n", "l", "1"}), StoreResult::Ok);
    const std::string before = File();
    // The hook is process-wide; it is cleared before the file is checked so that no later save
    // meets a failing rename.
    AtomicFileWriter::SetFaultHook(FailRename);
    StoreResult outcome = StoreResult::Ok;
    EXPECT_FALSE(store_.AddShopkeeper("shop02", "p", &outcome));
    EXPECT_EQ(outcome, StoreResult::SaveFailed);
    EXPECT_EQ(store_.RemoveShopkeeper("shop01", &outcome), 0);
    EXPECT_EQ(outcome, StoreResult::SaveFailed);
    EXPECT_EQ(store_.ClearItems("shop01"), StoreResult::SaveFailed);
    EXPECT_EQ(store_.AppendItem("shop01", {"n", "l", "2"}), StoreResult::SaveFailed);
    AtomicFileWriter::SetFaultHook(nullptr);
    EXPECT_EQ(File(), before);
}

namespace {

// lstat looks at the link itself instead of following it.
bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Sorted, so the comparisons do not depend on the order a folder lists its entries in.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Sets a file's (or a link's own) modification time `age` into the past.
void Age(const std::string& path, std::chrono::seconds age) {
    // The first timespec is the access time, left alone by UTIME_OMIT; the second sets the
    // modification time to now minus age. AT_SYMLINK_NOFOLLOW ages a link itself, not what it
    // points to.
    timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - age.count(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

}  // namespace

TEST_F(ProfileStoreTest, SavesThroughALinkedProfile) {
    TempDir elsewhere;
    const std::string target = elsewhere.path() + "real.data";
    ASSERT_TRUE(WriteFile(target, kShipped));
    const std::string link = store_.ProfilePath();
    // The relative link is resolved from the link's own folder, and the saves must leave its text
    // exactly this relative form.
    const std::string relative = std::filesystem::relative(target, dir_.path() + "profile");
    ASSERT_EQ(::unlink(link.c_str()), 0);
    ASSERT_EQ(::symlink(relative.c_str(), link.c_str()), 0);

    ASSERT_TRUE(store_.AddShopkeeper("shop01", "p"));
    ASSERT_EQ(store_.AppendItem("shop01", {"n", "l", "1"}), StoreResult::Ok);
    EXPECT_TRUE(IsLink(link));
    // The link's text is unchanged, so the save replaced the file the link leads to, not the link.
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), relative);
    EXPECT_EQ(Ids(Items("shop01")), std::vector<std::string>{"1"});
    EXPECT_NE(ReadFile(target).find("<baobei name=\"n\" link=\"l\" id=\"1\"/>"), std::string::npos);
    // Only the link and its lock file remain in the profile folder: no temporary file was left
    // behind there.
    EXPECT_EQ(Names(dir_.path() + "profile"),
              (std::vector<std::string>{"baobei.data", "baobei.data.lock"}));
    // Nor beside the target: real.data is alone there.
    EXPECT_EQ(Names(elsewhere.path()), std::vector<std::string>{"real.data"});
}

TEST_F(ProfileStoreTest, RemovesOnlyStaleTemporaryFilesOfTheProfile) {
    using std::chrono::hours;
    const std::string folder = dir_.path() + "profile/";
    TempDir elsewhere;
    // The victim lies outside the profile folder and is old enough to be removed; it may only be
    // reached through the link below, which must never be followed.
    const std::string victim = elsewhere.path() + "victim";
    ASSERT_TRUE(WriteFile(victim, "keep"));
    Age(victim, hours(1));

    const struct {
        std::string name;
        bool old;
        bool removed;
    } files[] = {
        {"baobei.data.tmp-Ab3xZ9", true, true},   {"baobei.data.tmp-000000", true, true},
        {"baobei.data.tmp-Fresh1", false, false},  // a save may be writing it
        {"baobei.data.tmp-Ab3xZ", true, false},   {"baobei.data.tmp-Ab3xZ90", true, false},
        {"baobei.data.tmp-Ab.xZ9", true, false},  {"baobei.data.TMP-Ab3xZ9", true, false},
        {"xbaobei.data.tmp-Ab3xZ9", true, false}, {"other.data.tmp-Ab3xZ9", true, false},
    };
    for (const auto& f : files) {
        ASSERT_TRUE(WriteFile(folder + f.name, "<data/>"));
        if (f.old) Age(folder + f.name, hours(1));
    }
    // Named like ours, but a link (never followed), a folder, and a file of another user.
    ASSERT_EQ(::symlink(victim.c_str(), (folder + "baobei.data.tmp-Link01").c_str()), 0);
    Age(folder + "baobei.data.tmp-Link01", hours(1));
    ASSERT_EQ(::mkdir((folder + "baobei.data.tmp-Dir001").c_str(), 0700), 0);
    Age(folder + "baobei.data.tmp-Dir001", hours(1));
    const std::string foreign = folder + "baobei.data.tmp-Other1";
    ASSERT_TRUE(WriteFile(foreign, "x"));
    // Giving a file away works only as root; otherwise the file is deleted so that it plays no
    // part in the counts.
    const bool chowned = ::chown(foreign.c_str(), ::geteuid() + 1, ::getegid()) == 0;
    Age(foreign, hours(1));
    if (!chowned) ::unlink(foreign.c_str());  // only root can give a file away

    // Two removed: Ab3xZ9 and 000000. The link, the folder and the other user's file are all kept.
    EXPECT_EQ(store_.RemoveStaleTemps(), 2);
    std::vector<std::string> kept = {"baobei.data", "baobei.data.tmp-Dir001",
                                     "baobei.data.tmp-Link01"};
    if (chowned) kept.push_back("baobei.data.tmp-Other1");
    for (const auto& f : files) {
        if (!f.removed) kept.push_back(f.name);
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Names(folder), kept);
    EXPECT_EQ(ReadFile(victim), "keep");
    // The profile itself is untouched by the cleanup.
    EXPECT_EQ(ReadFile(store_.ProfilePath()), kShipped);

    // A linked profile's saves leave theirs beside the file it leads to.
    const std::string target = elsewhere.path() + "real.data";
    ASSERT_TRUE(WriteFile(target, kShipped));
    ASSERT_EQ(::unlink(store_.ProfilePath().c_str()), 0);
    ASSERT_EQ(::symlink(target.c_str(), store_.ProfilePath().c_str()), 0);
    ASSERT_TRUE(WriteFile(elsewhere.path() + "real.data.tmp-q1W2e3", "<data/>"));
    Age(elsewhere.path() + "real.data.tmp-q1W2e3", hours(1));
    // With the profile linked, the cleanup looks beside the target for real.data.tmp- names and
    // removes the one old file there; the victim does not match and stays.
    EXPECT_EQ(store_.RemoveStaleTemps(), 1);
    EXPECT_EQ(Names(elsewhere.path()), (std::vector<std::string>{"real.data", "victim"}));
    // A folder that does not exist gives 0 instead of an error.
    EXPECT_EQ(AtomicFileWriter::RemoveStaleTemps(dir_.path() + "none/baobei.data"), 0);
}

namespace {

// Leftovers of killed saves, removed so the next round sees only its own.
bool RemoveTemporaries(const std::string& dir, const std::string& prefix) {
    // Reports whether any file with the prefix was found, which the trials count as a kill that
    // landed mid-save.
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with(prefix)) {
            std::filesystem::remove(entry.path());
            found = true;
        }
    }
    return found;
}

// True while a save is visibly under way: a temporary file exists, or the profile is shorter
// than any complete state (which only an in-place rewrite could show).
bool SaveUnderWay(const std::string& dir, const std::string& prefix, const std::string& path,
                  off_t smallest) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with(prefix)) return true;
    }
    struct stat st {};
    // smallest is the size of the starting file, the smallest complete state, since an emptied
    // account writes a start and an end tag in place of a self-closing one; a shorter file can
    // only be a rewrite cut short.
    return ::stat(path.c_str(), &st) == 0 && st.st_size < smallest;
}

// Kills a process that saves the profile over and over, `rounds` times, at random moments and
// mid-save; after each kill the profile must load whole in one of its two states. Temporary
// files named `tempPrefix` appear in `tempFolder` (the folder of the file replaced).
void KillMidSaveTrials(const std::string& programDir, int rounds, const std::string& tempFolder,
                       const std::string& tempPrefix) {
    // Built before the fork, so each child works with its own copy of this store.
    ProfileStore store(programDir);
    // A profile of a few hundred KB, so that each write takes a while.
    const int bulkItems = 1000;
    // 1000 items with 200-character names make about 250 KB, so a save takes long enough to be
    // hit.
    std::string bytes = "<data>\r\n<zhanggui name=\"bulk\" pass=\"p\">\r\n";
    for (int i = 0; i < bulkItems; ++i) {
        bytes += "<baobei name=\"" + std::string(200, 'x') + "\" link=\"l\" id=\"" +
                 std::to_string(i) + "\"/>\r\n";
    }
    bytes += "</zhanggui>\r\n<zhanggui name=\"shop01\" pass=\"p\"/>\r\n</data>";
    ASSERT_TRUE(WriteFile(store.ProfilePath(), bytes));
    // Every complete state this test can produce is at least this long.
    const auto smallest = static_cast<off_t>(bytes.size());

    // A fixed seed gives the same delays on every run.
    std::mt19937 random(12345);
    // Random kill delay between 0 and 30 ms.
    std::uniform_int_distribution<int> delay(0, 30000);
    int caughtMidSave = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Toggle between two known states: shop01 without an item and with one.
            for (;;) {
                store.ClearItems("shop01");
                store.AppendItem("shop01", {"n", "l", "1"});
            }
        }
        // Even rounds kill after a random delay; odd rounds spin for up to 5 s until a save is
        // visible, then kill at once.
        if (round % 2 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        } else {
            // Every other round waits for the moment a save is being written.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!SaveUnderWay(tempFolder, tempPrefix, store.ProfilePath(), smallest) &&
                   std::chrono::steady_clock::now() < deadline) {
            }
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Removing the temporaries also keeps the next round's SaveUnderWay from seeing an old
        // one.
        if (RemoveTemporaries(tempFolder, tempPrefix)) ++caughtMidSave;
        MarkupDoc doc;
        // A load of the whole file as markup catches a truncated or half-written profile.
        ASSERT_TRUE(doc.Load(store.ProfilePath())) << doc.GetResult();
        std::string password;
        std::vector<ItemRecord> items;
        ASSERT_TRUE(store.LoadShopkeeper("bulk", password, items));
        // The bulk account must be whole, and shop01 below must hold 0 or 1 item, one of the two
        // states the child toggles between.
        ASSERT_EQ(items.size(), static_cast<std::size_t>(bulkItems));
        ASSERT_TRUE(store.LoadShopkeeper("shop01", password, items));
        ASSERT_LE(items.size(), 1u);
    }
    // If no kill ever landed inside a save, the rounds would prove nothing.
    EXPECT_GT(caughtMidSave, 0);  // the kills did land inside saves
}

}  // namespace

TEST_F(ProfileStoreTest, KilledMidSaveLeavesOldOrNewFile) {
    KillMidSaveTrials(dir_.path(), 40, dir_.path() + "profile", "baobei.data.tmp-");
}

TEST_F(ProfileStoreTest, KilledMidSaveThroughALinkLeavesOldOrNewFile) {
    TempDir elsewhere;
    const std::string target = elsewhere.path() + "real.data";
    ASSERT_EQ(::unlink(store_.ProfilePath().c_str()), 0);
    // Through the link, the temporary files appear in the target's folder under real.data.tmp-,
    // which is where the trials look for them.
    ASSERT_EQ(::symlink(target.c_str(), store_.ProfilePath().c_str()), 0);
    KillMidSaveTrials(dir_.path(), 20, elsewhere.path(), "real.data.tmp-");
    // After every kill the profile path is still a link, and only it and its lock file are in the
    // profile folder.
    EXPECT_TRUE(IsLink(store_.ProfilePath()));
    EXPECT_EQ(Names(dir_.path() + "profile"),
              (std::vector<std::string>{"baobei.data", "baobei.data.lock"}));
}
