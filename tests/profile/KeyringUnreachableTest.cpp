// SPDX-License-Identifier: GPL-3.0-or-later
// No keyring answers, as under a timer without a desktop session (CTest points the session
// bus at nothing): nothing is blanked, and a password the keyring keeps is told as out of
// reach rather than tried as an empty one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "notify/NotifySettings.h"
#include "profile/AccountPasswords.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

using test::ReadFile;
using test::WriteFile;

TEST(KeyringUnreachableTest, NothingIsLostAndTheKeyringsPasswordIsToldOutOfReach) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() + "profile");
    const std::string profile = dir.path() + "profile/baobei.data";
    const std::string profileText =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n"
        "<zhanggui name=\"plain\" pass=\"pw1\"/>\n"
        "<zhanggui name=\"kept\" pass=\"\" keyring=\"1\"/>\n</data>\n";
    ASSERT_TRUE(WriteFile(profile, profileText));
    const std::string notify = dir.path() + "notify.json";
    const std::string notifyText =
        R"({"mail": {"url": "smtps://smtp.example.com", "from": "a@example.com",
            "to": ["b@example.com"], "user": "a", "password": "mailpw"}})";
    ASSERT_TRUE(WriteFile(notify, notifyText));

    std::string error;
    EXPECT_FALSE(AccountPasswords(dir.path()).MoveAll(true, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFile(profile), profileText);
    EXPECT_FALSE(NotifySettingsFile::MovePassword(notify, true, error));
    EXPECT_EQ(ReadFile(notify), notifyText);

    std::string password = "untouched";
    EXPECT_EQ(AccountPasswords(dir.path()).Get("kept", password, error),
              AccountPasswords::Found::NoKeyring);
    EXPECT_NE(error.find("kept"), std::string::npos);
    EXPECT_EQ(AccountPasswords(dir.path()).Get("plain", password, error),
              AccountPasswords::Found::Ok);
    EXPECT_EQ(password, "pw1");

    // A mail password the keyring keeps comes out empty, with the reason beside it.
    ASSERT_TRUE(WriteFile(notify, R"({"mail": {"url": "smtps://smtp.example.com",
        "from": "a@example.com", "to": ["b@example.com"], "user": "a", "keyring": true}})"));
    NotifySettings settings;
    ASSERT_TRUE(NotifySettingsFile::Load(notify, settings, error));
    EXPECT_EQ(settings.mail.password, "");
    EXPECT_FALSE(settings.mailKeyringProblem.empty());
}

}  // namespace
}  // namespace sorvane
