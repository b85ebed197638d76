// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "common/Gbk.h"

using namespace sorvane;

namespace {
const std::string kTrail5C = "\x95\x5c";  // a character whose trail byte is '\'
const std::string kTrail7C = "\x81\x7c";  // trail byte '|'
}  // namespace

TEST(Gbk, CharLengthRules) {
    struct Case {
        std::string text;
        std::size_t pos;
        std::size_t len;
    } cases[] = {
        {"a", 0, 1},
        {"\xd6\xd0", 0, 2},
        {std::string("\xd6\0", 2), 0, 1},  // lead byte before NUL is one character
        {"\xd6", 0, 1},                    // lead byte at the end
        {"\x80\x41", 0, 1},                // 0x80 is not a lead byte
        {"\xff\x41", 0, 1},                // nor is 0xFF
        {kTrail5C, 0, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(gbk::CharLength(c.text, c.pos), c.len) << c.text;
}

TEST(Gbk, FindNeverStartsOnATrailByte) {
    // "\x95\x5c" holds '\' as a trail byte; a search for '\' must not find it.
    EXPECT_EQ(gbk::Find(kTrail5C, "\\"), gbk::npos);
    EXPECT_EQ(gbk::FindChar(kTrail5C + "\\", '\\'), 2u);
    EXPECT_EQ(gbk::Find(kTrail7C + "|x", "|x"), 2u);
    // A needle that straddles two characters is not found.
    EXPECT_EQ(gbk::Find("\xd6\xd0\xce\xc4", "\xd0\xce"), gbk::npos);
    EXPECT_EQ(gbk::Find("\xd6\xd0\xce\xc4", "\xce\xc4"), 2u);
    EXPECT_EQ(gbk::Find("abc", ""), 0u);
    EXPECT_EQ(gbk::Find("", "a"), gbk::npos);
    EXPECT_EQ(gbk::Find("abcabc", "bc", 2), 4u);
    // The ID test of the scan: a run inside a longer number counts.
    EXPECT_TRUE(gbk::Contains("id=1234567", "345"));
}

TEST(Gbk, FindLastAndReverseKeepCharacters) {
    const std::string path = "D:\\" + kTrail5C + "\\run.exe";
    EXPECT_EQ(gbk::FindLastChar(path, '\\'), 5u);
    EXPECT_EQ(gbk::FindLastChar(kTrail5C, '\\'), gbk::npos);
    EXPECT_EQ(gbk::ReverseChars("ab\xd6\xd0"
                                "c"),
              "c\xd6\xd0"
              "ba");
    EXPECT_EQ(gbk::ReverseChars(""), "");
}

TEST(Gbk, ReplaceAndRemove) {
    EXPECT_EQ(gbk::ReplaceAll("http://h/auction/item_detail.htm?item_num_id=5",
                              "auction/item_detail.htm?item_num_", "item.htm?"),
              "http://h/item.htm?id=5");
    EXPECT_EQ(gbk::ReplaceAll("aaa", "a", "bb"), "bbbbbb");
    EXPECT_EQ(gbk::RemoveChar(">ab<c>", '>'), "ab<c");
    // A trail byte equal to '|' (0x7C) survives the removal of '|'.
    EXPECT_EQ(gbk::RemoveChar(kTrail7C + "|", '|'), kTrail7C);
}
