// SPDX-License-Identifier: GPL-3.0-or-later
// Passwords in the desktop keyring: the accounts' and the mail's move in and back out, the
// profile stays a file every reader takes, and a keyring that does not answer loses nothing.
// Runs under tests/support/with-keyring: a keyring of its own, never the user's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/Keyring.h"
#include "notify/NotifySettings.h"
#include "profile/AccountPasswords.h"
#include "profile/ProfileStore.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// 张三店 and a password that is GBK too.
const std::string kGbkName = "\xD5\xC5\xC8\xFD\xB5\xEA";
const std::string kGbkPassword = "p\xC3\xDC\xC2\xEB&\"<";

const char* kProfile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n"
    "<zhanggui name=\"shop01\" pass=\"pw1\">\n<baobei name=\"cup\" link=\"http://i/1\" id=\"1\"/>\n"
    "</zhanggui>\n<zhanggui name=\"nopass\" pass=\"\"/>\n</data>\n";

const char* kNotify = R"({"mail": {"url": "smtps://smtp.example.com", "from": "a@example.com",
  "to": ["b@example.com"], "user": "a", "password": "mailpw"}})";

class KeyringTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("SORVANE_TEST_KEYRING") == nullptr)
            GTEST_SKIP() << "no keyring daemon could be started here";
        std::filesystem::create_directories(dir_.path() + "profile");
        ASSERT_TRUE(WriteFile(Profile(), kProfile));
        ProfileStore store(dir_.path());
        ASSERT_TRUE(store.AddShopkeeper(kGbkName, kGbkPassword));
    }
    std::string Profile() const { return dir_.path() + "profile/baobei.data"; }
    std::string Password(const std::string& name) {
        std::string password, error;
        EXPECT_EQ(AccountPasswords(dir_.path()).Get(name, password, error),
                  AccountPasswords::Found::Ok)
            << error;
        return password;
    }

    TempDir dir_;
};

TEST_F(KeyringTest, AccountPasswordsMoveInAndBackOut) {
    std::string error;
    int moved = 0;
    ASSERT_TRUE(AccountPasswords(dir_.path()).MoveAll(true, error, &moved)) << error;
    EXPECT_EQ(moved, 2);  // the empty password stays as it is
    const std::string file = ReadFile(Profile());
    EXPECT_NE(file.find("<zhanggui name=\"shop01\" pass=\"\" keyring=\"1\">"), std::string::npos)
        << file;
    EXPECT_EQ(file.find("pw1"), std::string::npos);
    EXPECT_EQ(file.find("\xC3\xDC\xC2\xEB"), std::string::npos);
    EXPECT_NE(file.find("<zhanggui name=\"nopass\" pass=\"\"/>"), std::string::npos);
    EXPECT_EQ(Password("shop01"), "pw1");
    EXPECT_EQ(Password(kGbkName), kGbkPassword);

    // The profile's writers keep the mark, and an old reader sees an empty password.
    ProfileStore store(dir_.path());
    ASSERT_EQ(store.ReplaceItems("shop01", {{"jar", "http://i/2", "2"}}), StoreResult::Ok);
    ASSERT_EQ(store.MergeItems("shop01", {{"mug", "http://i/3", "3"}}, false), StoreResult::Ok);
    std::string password;
    std::vector<ItemRecord> items;
    bool inKeyring = false;
    ASSERT_TRUE(store.LoadShopkeeper("shop01", password, items, &inKeyring));
    EXPECT_TRUE(inKeyring);
    EXPECT_EQ(password, "");
    EXPECT_EQ(items.size(), 2u);
    EXPECT_EQ(Password("shop01"), "pw1");

    // A new password goes into the file, and the mark goes with the old one.
    ASSERT_EQ(store.SetPassword("shop01", "pw2"), StoreResult::Ok);
    EXPECT_EQ(Password("shop01"), "pw2");
    ASSERT_TRUE(AccountPasswords(dir_.path()).MoveAll(true, error, &moved)) << error;
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(Password("shop01"), "pw2");

    // Back into the file: the passwords as they were, the keyring's copies gone.
    ASSERT_TRUE(AccountPasswords(dir_.path()).MoveAll(false, error, &moved)) << error;
    EXPECT_EQ(moved, 2);
    EXPECT_NE(ReadFile(Profile()).find("<zhanggui name=\"shop01\" pass=\"pw2\" keyring=\"0\">"),
              std::string::npos);
    EXPECT_EQ(Password(kGbkName), kGbkPassword);
    std::string left;
    EXPECT_EQ(Keyring::Lookup(AccountPasswords::kKeyringKind, "shop01", left),
              Keyring::Result::NotFound);
}

TEST_F(KeyringTest, APasswordTheKeyringLostIsToldNotGuessed) {
    std::string error;
    ASSERT_TRUE(AccountPasswords(dir_.path()).MoveAll(true, error)) << error;
    ASSERT_EQ(Keyring::Remove(AccountPasswords::kKeyringKind, "shop01"), Keyring::Result::Ok);
    std::string password;
    EXPECT_EQ(AccountPasswords(dir_.path()).Get("shop01", password, error),
              AccountPasswords::Found::NotInKeyring);
    EXPECT_NE(error.find("shop01"), std::string::npos);
    // Moving back brings what the keyring has, and leaves the lost one marked.
    EXPECT_FALSE(AccountPasswords(dir_.path()).MoveAll(false, error));
    const std::string file = ReadFile(Profile());
    EXPECT_NE(file.find("name=\"shop01\" pass=\"\" keyring=\"1\""), std::string::npos) << file;
    EXPECT_EQ(Password(kGbkName), kGbkPassword);
}

TEST_F(KeyringTest, TheMailPasswordMovesThroughItsSettingsFile) {
    const std::string path = dir_.path() + "notify.json";
    ASSERT_TRUE(WriteFile(path, kNotify));
    std::string error;
    ASSERT_TRUE(NotifySettingsFile::MovePassword(path, true, error)) << error;
    const std::string file = ReadFile(path);
    EXPECT_EQ(file.find("mailpw"), std::string::npos) << file;
    EXPECT_NE(file.find("\"keyring\": true"), std::string::npos) << file;
    NotifySettings settings;
    ASSERT_TRUE(NotifySettingsFile::Load(path, settings, error)) << error;
    EXPECT_EQ(settings.mail.password, "mailpw");
    EXPECT_TRUE(settings.mailKeyringProblem.empty());

    ASSERT_TRUE(NotifySettingsFile::MovePassword(path, false, error)) << error;
    ASSERT_TRUE(NotifySettingsFile::Load(path, settings, error)) << error;
    EXPECT_EQ(settings.mail.password, "mailpw");
    EXPECT_FALSE(settings.mailKeyring);
    std::string left;
    EXPECT_EQ(
        Keyring::Lookup(NotifySettingsFile::kKeyringKind, NotifySettingsFile::kKeyringName, left),
        Keyring::Result::NotFound);
}

}  // namespace
}  // namespace sorvane
