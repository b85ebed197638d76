// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/AppPaths.h"
#include "support/MarketSimProcess.h"

using namespace sorvane;
using sorvane::test::ReadFile;
using sorvane::test::TempDir;
using sorvane::test::WriteFile;

namespace {

// Read once at load time from the source resources; each test copies it into its own install
// prefix and compares the profile made from it against these bytes.
const std::string kTemplate = ReadFile(SORVANE_RESOURCES_DIR "/profile/baobei.data");

// Sets or clears one environment variable for a scope.
class ScopedEnv {
public:
    // The prior value is saved before anything changes, so a nullptr value unsets the variable and
    // the destructor restores exactly the earlier state, set or unset.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Copying is deleted because two copies would each restore the old value in their destructors.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Keeps the permission bits, including setuid, setgid and sticky (mask 07777), and returns 0 when
// stat fails, so a missing path reads as mode 0.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Uses lstat, so a dangling symbolic link still counts as existing.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// An install prefix in a temporary folder: bin/ for the program, the template under share/.
class InstalledLayout : public testing::Test {
protected:
    // mkdir needs each parent to exist first, so the list runs parent before child; the template
    // is then written into the share folder.
    void SetUp() override {
        for (const char* dir : {"usr", "usr/bin", "usr/share", "usr/share/sorvane",
                                "usr/share/sorvane/profile", "home"}) {
            ASSERT_EQ(::mkdir((root_.path() + dir).c_str(), 0755), 0) << dir;
        }
        ASSERT_TRUE(WriteFile(TemplatePath(), kTemplate));
    }
    // Ends in '/', and the expected resourceDir, usr/share/sorvane/, sits beside it under the same
    // prefix.
    std::string ProgramDir() const { return root_.path() + "usr/bin/"; }
    std::string TemplatePath() const {
        return root_.path() + "usr/share/sorvane/profile/baobei.data";
    }
    std::string Home() const { return root_.path() + "home"; }

    TempDir root_;
};

}  // namespace

TEST_F(InstalledLayout, DataFolderComesFromTheEnvironment) {
    struct Case {
        const char* xdgDataHome;  // relative to the temp root when it starts with '@'
        const char* home;
        std::string wantDataDir;  // relative to the temp root
    };
    // Absolute XDG_DATA_HOME, with or without a trailing slash, gives xdg/sorvane/; unset, empty
    // or relative falls back to HOME/.local/share/sorvane/.
    const Case cases[] = {
        {"@xdg", "@home", "xdg/sorvane/"},
        {"@xdg/", "@home", "xdg/sorvane/"},
        {nullptr, "@home", "home/.local/share/sorvane/"},
        {"", "@home", "home/.local/share/sorvane/"},
        // A relative XDG_DATA_HOME is to be ignored, not taken from the working folder.
        {"relative/data", "@home", "home/.local/share/sorvane/"},
    };
    for (const Case& c : cases) {
        // A leading '@' maps onto the temp root, so "@xdg" becomes root + "xdg"; nullptr stays
        // absent so ScopedEnv unsets the variable.
        auto expand = [&](const char* v) -> std::optional<std::string> {
            if (v == nullptr) return std::nullopt;
            if (v[0] == '@') return root_.path() + (v + 1);
            return std::string(v);
        };
        const auto xdg = expand(c.xdgDataHome);
        const auto home = expand(c.home);
        // Both guards live only for this loop pass, so each case starts from the environment the
        // test began with.
        ScopedEnv e1("XDG_DATA_HOME", xdg ? xdg->c_str() : nullptr);
        ScopedEnv e2("HOME", home ? home->c_str() : nullptr);
        const AppPaths paths = ResolveAppPaths(ProgramDir());
        EXPECT_FALSE(paths.portable);
        EXPECT_EQ(paths.dataDir, root_.path() + c.wantDataDir)
            << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
        EXPECT_EQ(paths.resourceDir, root_.path() + "usr/share/sorvane/");
        EXPECT_EQ(paths.TemplatePath(), TemplatePath());
    }
}

// With neither variable set, only the shape of dataDir is checked: absolute and ending in the
// usual suffix, since the actual home folder depends on who runs the test.
TEST_F(InstalledLayout, WithoutHomeTheUsersHomeFolderIsUsed) {
    ScopedEnv e1("XDG_DATA_HOME", nullptr);
    ScopedEnv e2("HOME", nullptr);
    const AppPaths paths = ResolveAppPaths(ProgramDir());
    ASSERT_FALSE(paths.dataDir.empty());
    EXPECT_EQ(paths.dataDir.front(), '/');
    EXPECT_TRUE(paths.dataDir.ends_with("/.local/share/sorvane/")) << paths.dataDir;
}

TEST_F(InstalledLayout, SettingsLiveInTheConfigFolder) {
    ScopedEnv e1("HOME", Home().c_str());
    {
        ScopedEnv e2("XDG_CONFIG_HOME", (root_.path() + "cfg").c_str());
        EXPECT_EQ(ResolveAppPaths(ProgramDir()).SettingsPath(),
                  root_.path() + "cfg/sorvane/settings.json");
    }
    // Unset, empty and relative XDG_CONFIG_HOME are each ignored in favour of
    // HOME/.config/sorvane/.
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/cfg"}) {
        ScopedEnv e2("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(ResolveAppPaths(ProgramDir()).configDir, Home() + "/.config/sorvane/");
    }
    // Portable: beside the profile folder, as everything else.
    ASSERT_EQ(::mkdir((ProgramDir() + "profile").c_str(), 0700), 0);
    // Once a profile folder exists beside the program, settings.json moves into the program folder
    // as well.
    EXPECT_EQ(ResolveAppPaths(ProgramDir()).SettingsPath(), ProgramDir() + "settings.json");
}

TEST_F(InstalledLayout, AWritableProfileBesideTheProgramMakesItPortable) {
    ScopedEnv e1("XDG_DATA_HOME", (root_.path() + "xdg").c_str());
    ASSERT_EQ(::mkdir((ProgramDir() + "profile").c_str(), 0700), 0);
    const AppPaths paths = ResolveAppPaths(ProgramDir());
    EXPECT_TRUE(paths.portable);
    EXPECT_EQ(paths.dataDir, ProgramDir());
    EXPECT_EQ(paths.resourceDir, ProgramDir());
    std::string error;
    EXPECT_TRUE(PrepareDataDir(paths, error));
    // Although XDG_DATA_HOME points at xdg, portable preparation must not create it.
    EXPECT_FALSE(Exists(root_.path() + "xdg"));
}

TEST_F(InstalledLayout, FirstStartMakesOwnerOnlyDataFromTheTemplate) {
    // xdg/deeper does not exist yet, so preparing has to create more than one folder level.
    ScopedEnv e1("XDG_DATA_HOME", (root_.path() + "xdg/deeper").c_str());
    // Whatever the umask, the folders and the profile hold passwords: owner-only, and usable.
    for (const mode_t mask : {mode_t{022}, mode_t{0777}}) {
        SCOPED_TRACE(mask);
        // Under umask 0777 a plain mkdir or open would leave no permission bits, so getting 0700
        // and 0600 needs the modes set after creation; the old mask is restored before any ASSERT
        // can return early.
        const mode_t old = ::umask(mask);
        const AppPaths paths = ResolveAppPaths(ProgramDir());
        DataDirError error;
        const bool ok = PrepareDataDir(paths, error);
        ::umask(old);
        ASSERT_TRUE(ok) << error.path << ": " << error.reason;
        EXPECT_EQ(ModeOf(paths.dataDir), 0700u);
        EXPECT_EQ(ModeOf(paths.ProfileDir()), 0700u);
        EXPECT_EQ(ModeOf(paths.ProfileDir() + "baobei.data"), 0600u);
        EXPECT_EQ(ReadFile(paths.ProfileDir() + "baobei.data"), kTemplate);
        // Removing the data home makes the next mask start from a first start again.
        std::filesystem::remove_all(root_.path() + "xdg");
    }
}

TEST_F(InstalledLayout, AnExistingProfileIsNeverReplaced) {
    ScopedEnv e1("XDG_DATA_HOME", (root_.path() + "xdg").c_str());
    const AppPaths paths = ResolveAppPaths(ProgramDir());
    std::string error;
    ASSERT_TRUE(PrepareDataDir(paths, error)) << error;
    const std::string mine = "<data>\n<zhanggui name=\"AB12345\" pass=\"x\"/>\n</data>\n";
    ASSERT_TRUE(WriteFile(paths.ProfileDir() + "baobei.data", mine));
    // The second preparation must leave this changed folder mode as it is, so 0750 is checked
    // afterwards.
    ASSERT_EQ(::chmod(paths.dataDir.c_str(), 0750), 0);  // the user's choice stays too
    ASSERT_TRUE(PrepareDataDir(paths, error)) << error;
    EXPECT_EQ(ReadFile(paths.ProfileDir() + "baobei.data"), mine);
    EXPECT_EQ(ModeOf(paths.dataDir), 0750u);
    // Nothing but the profile was added to the profile folder (no temporary files left).
    std::vector<std::string> names;
    // Only baobei.data may be listed, so any temporary file left from copying the template would
    // fail the comparison.
    for (const auto& entry : std::filesystem::directory_iterator(paths.ProfileDir())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"baobei.data"});
}

TEST_F(InstalledLayout, FailuresNameWhatFailedAndWhy) {
    ASSERT_TRUE(WriteFile(root_.path() + "plain-file", "x"));
    struct Case {
        const char* name;
        std::string xdg;
        bool removeTemplate;
        DataDirError::Kind kind;
        std::string path;
        const char* reason;
    };
    // First case puts the data home below a regular file, second makes the sorvane data folder
    // itself a file, third prepares a fresh folder after the template is unlinked.
    const Case cases[] = {
        {"data home below a file", root_.path() + "plain-file/below", false,
         DataDirError::Kind::Folder, root_.path() + "plain-file/below/sorvane/", "Not a directory"},
        {"data folder is a file", root_.path() + "xdg-file", false, DataDirError::Kind::Folder,
         root_.path() + "xdg-file/sorvane/", "Not a directory"},
        {"template missing", root_.path() + "xdg-fresh", true, DataDirError::Kind::Template,
         TemplatePath(), "No such file or directory"},
    };
    ASSERT_EQ(::mkdir((root_.path() + "xdg-file").c_str(), 0700), 0);
    ASSERT_TRUE(WriteFile(root_.path() + "xdg-file/sorvane", "not a folder"));
    // The template removal in the third case is permanent, so that case has to stay last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.removeTemplate) {
            ASSERT_EQ(::unlink(TemplatePath().c_str()), 0);
        }
        ScopedEnv e1("XDG_DATA_HOME", c.xdg.c_str());
        const AppPaths paths = ResolveAppPaths(ProgramDir());
        DataDirError error;
        EXPECT_FALSE(PrepareDataDir(paths, error));
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.path, c.path);
        EXPECT_EQ(error.reason, c.reason);
        // The string overload reports the same failure joined as path, ": ", reason.
        std::string joined;
        EXPECT_FALSE(PrepareDataDir(paths, joined));
        EXPECT_EQ(joined, c.path + ": " + c.reason);
    }
    // The failed first start left no half profile behind.
    EXPECT_FALSE(Exists(root_.path() + "xdg-fresh/sorvane/profile/baobei.data"));
}
