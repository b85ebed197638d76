#include <gtest/gtest.h>

#include "common/CodePageConverter.h"

using namespace sorvane;

TEST(CodePageConverter, GbkRoundTripsThroughUtf8AndUtf16) {
    const std::string gbk = "\xd5\xcb\xba\xc5\xb9\xdc\xc0\xed";  // 账号管理
    bool lossy = true;
    EXPECT_EQ(GbkToUtf8(gbk, &lossy), "账号管理");
    EXPECT_FALSE(lossy);
    EXPECT_EQ(Utf8ToGbk("账号管理", &lossy), gbk);
    EXPECT_FALSE(lossy);
    EXPECT_EQ(GbkToUtf16(gbk), u"账号管理");
    EXPECT_EQ(Utf16ToGbk(u"账号管理"), gbk);
}

TEST(CodePageConverter, WindowsTableNotGb18030) {
    // 0x80 is the euro sign in Windows' GBK; the euro sign goes back to 0x80.
    EXPECT_EQ(GbkToUtf8("\x80"), "€");
    EXPECT_EQ(Utf8ToGbk("€"), "\x80");
}

TEST(CodePageConverter, LossIsReported) {
    bool lossy = false;
    EXPECT_EQ(Utf8ToGbk("a😀b", &lossy), "a?b");
    EXPECT_TRUE(lossy);
    lossy = false;
    GbkToUtf8("\x81\x20", &lossy);  // a lead byte with an invalid trail
    EXPECT_TRUE(lossy);
    std::string out;
    EXPECT_FALSE(CodePageConverter::Convert(99999, kCodePageGbk, "x", out));
    EXPECT_TRUE(CodePageConverter::Convert(kCodePageGbk, kCodePageUtf8, "", out, &lossy));
    EXPECT_FALSE(lossy);
}

TEST(CodePageConverter, DirectConversionMatchesTheWayThroughUtf16) {
    // ASCII runs are copied and only the rest goes through ICU: a GBK trail byte in the
    // ASCII range, stray lead bytes and broken UTF-8 must come out as a whole-text
    // conversion through UTF-16 gives them.
    const std::string samples[] = {
        "plain",
        "a\x81\x40"
        "b\xB0\x41z",       // trail bytes 0x40 and 0x41
        "x\x80y\xFFz\x81",  // euro, an undefined byte, a lead byte at the end
        std::string("\x81\0q", 3),
        "<a n=\"\xE4\xB8\xAD\xE6\x96\"/>\xF0\x9F\x98\x80 \xC0\xAF\xE4\xB8",  // cut, overlong
    };
    for (const auto& [from, to] :
         {std::pair{kCodePageGbk, kCodePageUtf8}, std::pair{kCodePageUtf8, kCodePageGbk}}) {
        for (const std::string& sample : samples) {
            std::u16string wide;
            std::string expected;
            bool lostIn = false;
            bool lostOut = false;
            ASSERT_TRUE(CodePageConverter::ToUtf16(from, sample, wide, &lostIn));
            ASSERT_TRUE(CodePageConverter::FromUtf16(to, wide, expected, &lostOut));
            std::string out;
            bool lossy = false;
            bool unmappable = false;
            ASSERT_TRUE(CodePageConverter::Convert(from, to, sample, out, &lossy, &unmappable));
            EXPECT_EQ(out, expected) << testing::PrintToString(sample);
            EXPECT_EQ(lossy, lostIn || lostOut) << testing::PrintToString(sample);
            EXPECT_EQ(unmappable, lostOut) << testing::PrintToString(sample);
        }
    }
}
