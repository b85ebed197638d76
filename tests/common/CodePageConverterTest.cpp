// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

namespace {

// What ICU alone makes of `sample`, through UTF-16, against Convert; empty when they agree.
std::string Disagreement(int from, int to, std::string_view sample) {
    std::u16string wide;
    std::string expected;
    bool lostIn = false;
    bool lostOut = false;
    std::string out;
    bool lossy = false;
    bool unmappable = false;
    if (!CodePageConverter::ToUtf16(from, sample, wide, &lostIn) ||
        !CodePageConverter::FromUtf16(to, wide, expected, &lostOut) ||
        !CodePageConverter::Convert(from, to, sample, out, &lossy, &unmappable)) {
        return "failed on " + testing::PrintToString(std::string(sample));
    }
    if (out == expected && lossy == (lostIn || lostOut) && unmappable == lostOut) return {};
    return testing::PrintToString(std::string(sample)) + " gave " + testing::PrintToString(out) +
           (lossy ? " lossy" : "") + (unmappable ? " unmappable" : "") + ", ICU " +
           testing::PrintToString(expected) + (lostIn || lostOut ? " lossy" : "") +
           (lostOut ? " unmappable" : "");
}

std::string Utf8Of(char32_t cp) {  // surrogates too, ill-formed as they then are
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | cp >> 6);
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | cp >> 12);
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

}  // namespace

TEST(CodePageConverter, DirectConversionMatchesTheWayThroughUtf16) {
    // ASCII runs are copied and only the rest goes through ICU: a GBK trail byte in the
    // ASCII range, stray lead bytes and broken UTF-8 must come out as a whole-text
    // conversion through UTF-16 gives them.
    const std::string samples[] = {
        "plain",
        "a\x81\x40"
        "b\xB0\x41z",       // trail bytes 0x40 and 0x41
        "x\x80y\xFFz\x81",  // euro, an undefined byte, a lead byte at the end
        "\x80\xB0"
        "A\xFF\xB0\x41",  // one-byte characters are no lead bytes: B0 41 is a pair
        std::string("\x81\0q", 3),
        "<a n=\"\xE4\xB8\xAD\xE6\x96\"/>\xF0\x9F\x98\x80 \xC0\xAF\xE4\xB8",  // cut, overlong
        "\xED\xA0\x80\xEF\xBF\xBF\xE0\x9F\xBF\xC2",  // surrogate, U+FFFF, overlong, cut
    };
    for (const auto& [from, to] :
         {std::pair{kCodePageGbk, kCodePageUtf8}, std::pair{kCodePageUtf8, kCodePageGbk}}) {
        for (const std::string& sample : samples) EXPECT_EQ(Disagreement(from, to, sample), "");
    }
}

TEST(CodePageConverter, EveryGbkCodeConvertsAsIcuConvertsIt) {
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
        ASSERT_EQ(Disagreement(kCodePageGbk, kCodePageUtf8, std::string(1, char(lead))), "");
        // Each pair alone, and all pairs of the lead in one text, where a bad trail byte
        // that ICU reads again as a character of its own must not shift the rest.
        std::string all = "<";
        for (unsigned trail = 0; trail <= 0xFF; ++trail) {
            const std::string pair{char(lead), char(trail)};
            ASSERT_EQ(Disagreement(kCodePageGbk, kCodePageUtf8, pair), "");
            all += pair;
        }
        ASSERT_EQ(Disagreement(kCodePageGbk, kCodePageUtf8, all), "");
    }
}

TEST(CodePageConverter, EveryBmpCharacterConvertsAsIcuConvertsIt) {
    std::string block;
    for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
        ASSERT_EQ(Disagreement(kCodePageUtf8, kCodePageGbk, Utf8Of(cp)), "");
        block += Utf8Of(cp);
        if (cp % 256 == 255) {
            ASSERT_EQ(Disagreement(kCodePageUtf8, kCodePageGbk, block), "");
            block.clear();
        }
    }
}

TEST(CodePageConverter, MixedBrokenTextConvertsAsIcuConvertsIt) {
    // Short strings of the bytes where runs, pairs and sequences begin and end.
    const unsigned char alphabet[] = {0x00, 0x0A, 0x30, 0x41, 0x7F, 0x80, 0x81, 0x9F, 0xA1,
                                      0xB0, 0xBF, 0xC2, 0xE0, 0xE4, 0xED, 0xF0, 0xFE, 0xFF};
    std::minstd_rand random(7);
    for (int i = 0; i < 20000; ++i) {
        std::string sample(random() % 10, '\0');
        for (char& c : sample) c = static_cast<char>(alphabet[random() % std::size(alphabet)]);
        ASSERT_EQ(Disagreement(kCodePageGbk, kCodePageUtf8, sample), "");
        ASSERT_EQ(Disagreement(kCodePageUtf8, kCodePageGbk, sample), "");
    }
}

TEST(CodePageConverter, NoConversionCarriesOverIntoTheNext) {
    // Each thread keeps its converters open between calls: a broken text, a cut-off lead
    // byte or a loss must leave nothing behind for the next text.
    struct Case {
        std::string gbk;
        std::u16string utf16;
        bool lossy;
    };
    const Case cases[] = {
        {"\xd5\xcb", u"账", false},
        {"\xd5", u"\xfffd", true},  // a lead byte cut off at the end
        {"\xba\xc5", u"号", false},
        {"\x81\x20", u"\xfffd ", true},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3), false},  // ASCII, NUL kept
        {"", u"", false},
        {"x\xb9\xdc", u"x管", false},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            bool lossy = !c.lossy;
            EXPECT_EQ(GbkToUtf16(c.gbk, &lossy), c.utf16) << testing::PrintToString(c.gbk);
            EXPECT_EQ(lossy, c.lossy) << testing::PrintToString(c.gbk);
            if (c.lossy) continue;
            lossy = true;
            EXPECT_EQ(Utf16ToGbk(c.utf16, &lossy), c.gbk);
            EXPECT_FALSE(lossy);
        }
        bool lossy = false;
        EXPECT_EQ(Utf16ToGbk(u"a😀", &lossy), "a?");
        EXPECT_TRUE(lossy);
    }
}

TEST(CodePageConverter, ThreadsConvertAtTheSameTime) {
    const std::string gbk = "\xd5\xcb\xba\xc5 item \xb9\xdc\xc0\xed";
    const std::u16string utf16 = u"账号 item 管理";
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                if (GbkToUtf16(gbk) != utf16 || Utf16ToGbk(utf16) != gbk) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
