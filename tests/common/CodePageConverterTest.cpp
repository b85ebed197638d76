#include "common/CodePageConverter.h"

#include <gtest/gtest.h>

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
