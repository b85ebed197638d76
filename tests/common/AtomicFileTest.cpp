/*
 * Writes files through AtomicFile::Write and checks the outcome on disk: a later write replaces
 * the whole content with mode 0644, and neither success nor failure leaves a temporary file in the
 * folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/AtomicFile.h"
#include "support/MarketSimProcess.h"

using namespace sorvane;
using sorvane::test::ReadFile;
using sorvane::test::TempDir;

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporary) {
    TempDir dir;
    const std::string path = dir.path() + "out.txt";
    ASSERT_TRUE(AtomicFile::Write(path, "a much longer first content"));
    // The second content is shorter and holds a NUL, so leftover bytes of the first write or a
    // stop at the NUL would both show.
    ASSERT_TRUE(AtomicFile::Write(path, std::string("ne\0w", 4)));
    EXPECT_EQ(ReadFile(path), std::string("ne\0w", 4));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Only out.txt may remain.
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST(AtomicFile, FailsCleanlyWhereItCannotWrite) {
    TempDir dir;
    // The parent folder does not exist.
    EXPECT_FALSE(AtomicFile::Write(dir.path() + "missing/out.txt", "x"));
    // A directory in the way: the rename fails and the temporary goes again.
    std::filesystem::create_directory(dir.path() + "taken");
    std::filesystem::create_directory(dir.path() + "taken/inside");
    // The target is a non-empty directory, so the rename cannot replace it.
    EXPECT_FALSE(AtomicFile::Write(dir.path() + "taken", "x"));
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    // Only the "taken" directory remains.
    EXPECT_EQ(entries, 1u);
}
