// SPDX-License-Identifier: GPL-3.0-or-later
// sorvane-check with the account's password in the desktop keyring: found there when the
// session has a keyring; when it has none, said plainly with status 2, and no login tried.
// Runs under tests/support/with-keyring: a keyring of its own, never the user's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "console/ConsoleProcess.h"
#include "profile/AccountPasswords.h"
#include "support/MarketSimProcess.h"
#include "support/SimFixture.h"

namespace sorvane {
namespace {

using test::ConsoleRun;
using test::RunConsole;
using test::TempDir;

const char* kCatalog =
    R"({"sellers": [{"name": "shop01", "password": "pw", "items": [
        {"id": "8810001", "title": "Alpha Lamp"}, {"id": "8810002", "title": "Beta Vase"}]}]})";

// Creates dir/profile/ and writes baobei.data there, with the given account XML wrapped in a
// <data> root. It returns that folder with a trailing slash, ready for --profile-dir. Paths are
// joined by plain concatenation, so dir.path() must end in a separator.
std::string MakeProfile(const TempDir& dir, const std::string& account) {
    std::filesystem::create_directories(dir.path() + "profile");
    EXPECT_TRUE(test::WriteFile(
        dir.path() + "profile/baobei.data",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n" + account + "\n</data>\n"));
    return dir.path() + "profile/";
}

// Each simulator request whose URL contains the login path adds 1 (the bool converts to 0 or 1),
// so the result is the number of login attempts the run made.
int Logins(const test::SimFixture& sim) {
    int logins = 0;
    for (const test::SimRequest& r : sim.Log())
        logins += r.url.find("/member/login.jhtml") != std::string::npos;
    return logins;
}

TEST(KeyringConsoleTest, ThePasswordIsFoundInTheSessionsKeyring) {
    // The with-keyring wrapper sets this variable only when its own keyring daemon came up;
    // without it there is nothing to store the password in.
    if (std::getenv("SORVANE_TEST_KEYRING") == nullptr)
        GTEST_SKIP() << "no keyring daemon could be started here";
    TempDir dir;
    const std::string profile = MakeProfile(dir, "<zhanggui name=\"shop01\" pass=\"pw\"/>");
    std::string error;
    // The next assertion checks that pass="pw" is gone from baobei.data, so the run below can only
    // have got the password from the keyring.
    ASSERT_TRUE(AccountPasswords(dir.path()).MoveAll(true, error)) << error;
    ASSERT_EQ(test::ReadFile(profile + "baobei.data").find("pass=\"pw\""), std::string::npos);
    test::SimFixture sim(kCatalog);
    ASSERT_TRUE(sim.ok());
    // --download makes the run log in and fetch the catalog, so finding 8810002 in the JSON output
    // shows the keyring's password worked.
    const ConsoleRun run = RunConsole(
        dir.path(), {"--download", "--account", "shop01", "--json", "--profile-dir", profile});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("8810002"), std::string::npos) << run.out;
}

TEST(KeyringConsoleTest, WithoutAKeyringTheRunSaysSoAndTriesNoLogin) {
    TempDir dir;
    // An empty pass together with keyring="1" is the profile's way of saying the password lives
    // only in the keyring.
    const std::string profile =
        MakeProfile(dir, "<zhanggui name=\"shop01\" pass=\"\" keyring=\"1\"/>");
    test::SimFixture sim(kCatalog);
    ASSERT_TRUE(sim.ok());
    // The old value is copied into `saved` because setenv may invalidate the pointer getenv
    // returned. It is restored before the assertions, so later tests see the original bus.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string saved = bus != nullptr ? bus : "";
    // A socket path inside the empty temp folder that nothing listens on, so no keyring can be
    // reached for this run.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.path() + "no-bus").c_str(), 1);
    const ConsoleRun run =
        RunConsole(dir.path(), {"--download", "--account", "shop01", "--profile-dir", profile});
    if (bus != nullptr) {
        setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    } else {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("shop01的密码保存在系统钥匙环中，但现在无法使用钥匙环"),
              std::string::npos)
        << run.err;
    // The generic "check the account" wording must not appear: the run must not treat a missing
    // keyring as a wrong password.
    EXPECT_EQ(run.err.find("请检查帐户信息"), std::string::npos) << run.err;
    EXPECT_EQ(Logins(sim), 0);
}

}  // namespace
}  // namespace sorvane
