// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "common/ProgramDir.h"

using namespace sorvane;

TEST(ProgramDir, CutsAtTheLastSeparator) {
    EXPECT_EQ(ProgramDirOf("/opt/app/run"), "/opt/app/");
    EXPECT_EQ(ProgramDirOf("/run"), "/");
    EXPECT_EQ(ProgramDirOf("run"), "run");
    // UTF-8 bytes of 中 before the separator are kept whole.
    EXPECT_EQ(ProgramDirOf("/opt/中/run"), "/opt/中/");
}

TEST(ProgramDir, GbkPathIgnoresTrailBackslash) {
    EXPECT_EQ(ProgramDirOfGbkPath("D:\\Tools\\App\\run.exe"), "D:\\Tools\\App\\");
    // 0x95 0x5C is one character; its trail byte is no separator.
    EXPECT_EQ(ProgramDirOfGbkPath("D:\\A\x95\x5c"
                                  "b.exe"),
              "D:\\");
    EXPECT_EQ(ProgramDirOfGbkPath("run.exe"), "run.exe");
}

TEST(ProgramDir, RunningExecutable) {
    const std::string dir = GetProgramDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(dir.front(), '/');
}
