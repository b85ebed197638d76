// SPDX-License-Identifier: GPL-3.0-or-later
// Encoding names, declarations, and the UTF-8 and GBK checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "profile/CharsetTable.h"
#include "profile/EncodingDetection.h"
#include "profile/TextConverter.h"

using namespace sorvane;

TEST(CodePageFromName, TellingNames) {
    const struct {
        std::string name;
        int codePage;
    } cases[] = {
        {"", 0},
        {"UTF-32BE", 65005},  // exact-case prefix: the in-memory unit form
        {"UTF-32", 65005},
        {"utf-32be", 12001},
        {"Utf-32", 12000},
        {"utf-32le", 12000},
        {"gbk", 936},
        {"GB2312", 936},
        {"csGB231280", 936},
        {"windows-936", 936},
        {"gb18030", 54936},
        {"hz-gb-2312", 52936},
        {"x-euc-cn", 51936},
        {"x-cp20936", 20936},
        {"Big5", 950},
        {"utf-8", 65001},
        {"UTF8", 65001},
        {"utf-7", 65000},
        {"UCS-2", 1200},
        {"unicodeFFFE", 1201},
        {"us-ascii", 20127},
        {"latin1", 28591},
        {"windows-1252", 1252},
        {"cp1256 ", 1256},  // the one name with a trailing blank
        {"extended_unix_code_packed_format_for_japanese", 51932},
        {"utf-8 ", -1},
        {"klingon", -1},
        {std::string(100, 'a'), -1},
        {std::string("gbk\0", 4), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(CodePageFromName(c.name), c.codePage) << c.name;
}

TEST(CodePageFromName, EveryTableEntrySitsInItsBucket) {
    int names = 0;
    for (int bucket = 0; bucket < charset_table::kBucketCount; ++bucket) {
        const char* entry = charset_table::kBuckets[bucket];
        while (*entry != '\0') {
            ASSERT_GE(std::strlen(entry), 7u);
            const int length = (entry[0] - '0') * 10 + (entry[1] - '0');
            const int codePage = std::stoi(std::string(entry + 2, 5));
            const std::string name(entry + 7, length);
            unsigned sum = 0;
            for (const char c : name) sum += static_cast<unsigned char>(c);
            EXPECT_EQ(sum % charset_table::kBucketCount, static_cast<unsigned>(bucket)) << name;
            EXPECT_EQ(CodePageFromName(name), codePage) << name;
            ++names;
            entry += 7 + length;
        }
    }
    EXPECT_EQ(names, charset_table::kNameCount);
}

TEST(TextConverter, DifferOnlyForKnownConvertibleCodePages) {
    EXPECT_FALSE(TextConverter::EncodingsDiffer("gbk", ""));
    EXPECT_FALSE(TextConverter::EncodingsDiffer("GB2312", "cp936"));
    EXPECT_TRUE(TextConverter::EncodingsDiffer("utf-8", ""));
    EXPECT_TRUE(TextConverter::EncodingsDiffer("gb18030", ""));
    EXPECT_FALSE(TextConverter::EncodingsDiffer("klingon", ""));
    // In the table, but without a converter here: taken as it is.
    EXPECT_FALSE(TextConverter::EncodingsDiffer("x-mac-japanese", ""));
    EXPECT_FALSE(TextConverter::EncodingsDiffer("UTF-32BE", ""));
}

TEST(TextConverter, LossOnlyWhereTheTargetCanReportIt) {
    std::string out;
    TextConverter toGbk("utf-8", "");
    ASSERT_TRUE(toGbk.Convert("a\xF0\x9F\x98\x80z", out));  // an emoji has no GBK form
    EXPECT_EQ(out, "a?z");
    EXPECT_TRUE(toGbk.Lost());
    ASSERT_TRUE(toGbk.Convert("\xE4\xB8\xAD", out));
    EXPECT_EQ(out, "\xD6\xD0");  // 中
    EXPECT_FALSE(toGbk.Lost());

    TextConverter toLatin1("", "latin1");
    ASSERT_TRUE(toLatin1.Convert("\xD6\xD0", out));
    EXPECT_TRUE(toLatin1.Lost());
    // GB18030 covers everything, and its converter never reports a replacement anyway.
    TextConverter toGb18030("utf-8", "gb18030");
    ASSERT_TRUE(toGb18030.Convert("\xF0\x9F\x98\x80", out));
    EXPECT_FALSE(toGb18030.Lost());
    // A lone surrogate cannot become UTF-8, but UTF-8 is a target that reports no loss.
    TextConverter toUtf8("", "utf-8");
    ASSERT_TRUE(toUtf8.ConvertUnits(std::u16string(1, u'\xD800'), out));
    EXPECT_FALSE(toUtf8.Lost());
}

TEST(IsValidUtf8, LooseRules) {
    const struct {
        std::string bytes;
        bool valid;
        int multiByte;
        bool truncated;
    } cases[] = {
        {"", true, 0, false},
        {"plain <ascii>", true, 0, false},
        {"\xE4\xB8\xAD\xE6\x96\x87", true, 2, false},  // 中文 in UTF-8
        {"\xD6\xD0\xCE\xC4", true, 2, false},          // 中文 in GBK passes: bit 6 is not checked
        {"\xC0\x80", true, 1, false},                  // overlong
        {"\xED\xA0\x80", true, 1, false},              // surrogate
        {"\x80\x80", true, 1, false},                  // a continuation byte as lead
        {"\xB0\xA1", false, 0, true},                  // 啊 in GBK: lead wants 3 more, runs out
        {"\xB0\xA1xyz", false, 0, false},
        {"a\xE4\xB8", false, 0, true},
        {"\xF8\x80\x80\x80", false, 0, false},        // bits 5-3 all set
        {std::string("a\0\xFF", 3), true, 0, false},  // stops at the NUL
    };
    for (const auto& c : cases) {
        int multiByte = -1;
        bool truncated = !c.truncated;
        EXPECT_EQ(IsValidUtf8(c.bytes.data(), c.bytes.size(), &multiByte, &truncated), c.valid)
            << testing::PrintToString(c.bytes);
        EXPECT_EQ(multiByte, c.multiByte) << testing::PrintToString(c.bytes);
        EXPECT_EQ(truncated, c.truncated) << testing::PrintToString(c.bytes);
    }
}

TEST(IsStrictUtf8, TellsGbkFromUtf8) {
    const struct {
        std::string bytes;
        bool utf8;
        bool gbk;
    } cases[] = {
        {"", true, true},
        {"plain <ascii>", true, true},
        {"\xE4\xB8\xAD\xE6\x96\x87", true, true},  // 中文 in UTF-8: valid GBK too, UTF-8 wins
        {"\xD6\xD0\xCE\xC4", false, true},         // 中文 in GBK
        {"\xC2\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true, false},  // U+0080, U+FFFF, U+10FFFF
        {"\xF0\x9F\x98\x80", true, true},                       // an emoji
        {"\xC0\x80", false, true},                              // overlong NUL
        {"\xE0\x9F\xBF", false, false},                         // overlong three-byte form
        {"\xF0\x8F\xBF\xBF", false, true},                      // overlong four-byte form
        {"\xED\xA0\x80", false, true},                          // surrogate
        {"\xF4\x90\x80\x80", false, true},                      // above U+10FFFF
        {"\xF5\x80\x80\x80", false, true},
        {"x\xE4\xB8", false, true},         // cut short
        {"\x80\x80", false, true},          // stray continuation bytes; GBK's euro sign
        {"\xE4\xB8\x41", false, true},      // continuation byte missing
        {"\x81\x40\xFE\xFE", false, true},  // GBK's first and last pair
        {"\x81\x7F", false, false},
        {"\x81\x3F", false, false},
        {"\x81\xFF", false, false},
        {"\xFF\x40", false, false},
        {std::string(20, 'a') + "\xB0", false, false},  // a lead byte at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsStrictUtf8(c.bytes), c.utf8) << testing::PrintToString(c.bytes);
        EXPECT_EQ(IsValidGbk(c.bytes), c.gbk) << testing::PrintToString(c.bytes);
    }
}

TEST(GetDeclaredEncoding, DeclarationsAndMetaCharsets) {
    const struct {
        std::string text;
        std::string encoding;
    } cases[] = {
        {R"(<?xml version="1.0" encoding="gbk"?><data/>)", "gbk"},
        {R"(<?XML version='1.0' ENCODING='GB2312' ?>)", "GB2312"},
        {R"(<?xml version="1.0"?><data/>)", ""},
        {R"( <?xml version="1.0" encoding="gbk"?>)", ""},  // not at offset 0
        {R"(<?xml version="1.0" encoding="gb)", ""},       // cut off
        {R"(<?xml-stylesheet href="a"?><data/>)", ""},
        {"<data encoding=\"gbk\"/>", ""},
        {R"(<!DOCTYPE html><html><head><title>x</title>)"
         R"(<meta http-equiv="Content-Type" content="text/html; charset=gb2312"></head>)",
         "gb2312"},
        {R"(<html><!-- c --><HEAD><META HTTP-EQUIV="content-type" CONTENT="text/html;charset=utf-8">)",
         "utf-8"},
        {R"(<html><head><meta name="x" content="charset=gbk"><meta http-equiv="Content-Type")"
         R"( content="text/html"><meta http-equiv="Content-Type" content="charset=big5">)",
         ""},
        {R"(<html><head></head><meta http-equiv="Content-Type" content="charset=gbk">)", ""},
        {R"(<body><html><meta http-equiv="Content-Type" content="charset=gbk">)", ""},
        // A GBK title whose trail byte is '<' does not start a tag.
        {"<html><head><title>\x81<</title><meta http-equiv=\"Content-Type\" "
         "content=\"charset=gbk\">",
         "gbk"},
        {std::string("<?xml encoding=\"gbk\"\0?>", 23), ""},
        {"<a x='1>2'><html>", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetDeclaredEncoding(c.text), c.encoding) << c.text;
}
