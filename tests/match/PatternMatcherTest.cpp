// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/CodePageConverter.h"
#include "match/PatternMatcher.h"

namespace sorvane {
namespace {

using namespace std::string_literals;

struct FirstCase {
    const char* what;
    std::string pattern;
    std::string subject;
    std::string expected;
};

TEST(FirstMatchTest, SemanticsTable) {
    const std::string gongyou = Utf8ToGbk("共有");
    const std::string tiao = Utf8ToGbk("条记录");
    const std::string digits30 = "123456789012345678901234567890";
    const std::vector<FirstCase> cases = {
        {"number out of the count sentence", "[\\d]{1,6}", gongyou + "123" + tiao, "123"},
        {"null stays null", "[\\d]{1,6}", "null", "null"},
        {"count sentence", "共有[\\d]{1,4}条记录", "x" + gongyou + "2000" + tiao + "y",
         gongyou + "2000" + tiao},
        {"five digits exceed {1,4}", "共有[\\d]{1,4}条记录", gongyou + "12345" + tiao, "null"},
        {"greedy bound stops at 25", "[\\d]{1,25}", digits30 + "x", digits30.substr(0, 25)},
        {"lazy takes the nearest <", ">.*?<", "<a href=x>title</a><b>", ">title<"},
        {"lazy never crosses a line feed", ">.*?<", ">ab\ncd<ef>g<", ">g<"},
        {"dot takes a carriage return", "a.b", "a\rb", "a\rb"},
        {"dot refuses a line feed", "a.b", "a\nb", "null"},
        {"escaped question mark is literal", "htm\\?id", "item.htm?id=1", "htm?id"},
        {"ASCII letters fold both ways", "<A HREF=", "<a href=", "<a href="},
        {"upper-case subject folds too", "http://", "HTTP://x", "HTTP://"},
        // 0xC1 and 0xE1 differ by the case bit in Latin-1; GBK bytes must not fold.
        {"high bytes never fold", "\xC1\xA1", "\xE1\xA1", "null"},
        {"bounded dot counts bytes", "<.{0,3}>", "<" + Utf8ToGbk("商品") + ">", "null"},
        {"bounded dot within bytes", "<.{0,4}>", "<" + Utf8ToGbk("商品") + ">",
         "<" + Utf8ToGbk("商品") + ">"},
        {"subject ends at its NUL", "[\\d]{1,6}",
         "abc\0"s
         "123",
         "null"},
        {"pattern ends at its NUL",
         "ab\0"s
         "zzz",
         "xaby", "ab"},
        {"leftmost, not longest", "[\\d]{1,2}", "7 123", "7"},
        // 0x81 0x68 is one character: "http" after it starts on a trail byte.
        {"no match from a trail byte", "http", "\x81http", "null"},
        {"match after a whole character", "http", "\x81\x40http", "http"},
        {"bad pattern gives null", "[\\d", "123", "null"},
    };
    for (const FirstCase& c : cases) {
        // Chinese text in a pattern is GBK too.
        EXPECT_EQ(FirstMatch(Utf8ToGbk(c.pattern), c.subject), c.expected) << c.what;
    }
}

TEST(PatternMatcherTest, ListsLeftmostMatchesInOrderWithoutOverlap) {
    PatternMatcher matcher("[\\d]{1,3}");
    ASSERT_TRUE(matcher.ok());
    MatchList matches{{9, 9, "stale"}};
    ASSERT_TRUE(matcher.MatchAll("a12345b6", matches));
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].text, "123");
    EXPECT_EQ(matches[1].text, "45");
    EXPECT_EQ(matches[2].text, "6");
    EXPECT_EQ(matches[1].begin, 4u);
    EXPECT_EQ(matches[1].end, 6u);

    EXPECT_FALSE(matcher.MatchAll("none here", matches));
    EXPECT_TRUE(matches.empty());
}

TEST(PatternMatcherTest, OptionsOtherThanTheProgramSet) {
    MatchList matches;
    PatternMatcher exact("ab", 0);
    EXPECT_FALSE(exact.MatchAll("AB", matches));
    PatternMatcher lastOnly("[\\d]", AllMatches);
    ASSERT_TRUE(lastOnly.MatchAll("1 2 3", matches));
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].text, "3");
    PatternMatcher firstOnly("[\\d]", KeepAllSubmatches);
    ASSERT_TRUE(firstOnly.MatchAll("1 2 3", matches));
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].text, "1");
}

TEST(PatternMatcherTest, EmptyMatchesMoveOnOneByte) {
    PatternMatcher matcher("x*");
    MatchList matches;
    ASSERT_TRUE(matcher.MatchAll("ab", matches));
    ASSERT_EQ(matches.size(), 3u);  // before a, before b, at the end
    EXPECT_EQ(matches[2].begin, 2u);
}

TEST(PatternMatcherTest, BadPatternIsReportedNotThrown) {
    for (const char* bad : {"[\\d", "a{2,1}", "(", "*", "(*UTF)x", "\\"}) {
        PatternMatcher matcher(bad);
        EXPECT_FALSE(matcher.ok()) << bad;
        EXPECT_FALSE(matcher.Error().empty()) << bad;
        MatchList matches;
        EXPECT_FALSE(matcher.MatchAll("anything", matches)) << bad;
    }
}

TEST(PatternMatcherTest, LargeSubjectGoesThroughTheJitAlike) {
    // Same answers whether the engine compiles to machine code or not.
    std::string page;
    for (int i = 0; i < 2000; ++i) page += "\x81\x40<td>" + std::to_string(i) + "</td>\r\n";
    PatternMatcher matcher(">[\\d]{1,4}<");
    MatchList matches;
    ASSERT_TRUE(matcher.MatchAll(page, matches));
    ASSERT_EQ(matches.size(), 2000u);
    EXPECT_EQ(matches[1999].text, ">1999<");
}

// Where a literal of single-byte characters may match: at character starts only, found by
// walking the text one character at a time from its first byte, without overlap.
std::vector<std::size_t> LiteralStarts(const std::string& text, const std::string& literal) {
    std::vector<std::size_t> starts;
    for (std::size_t p = 0; p < text.size();) {
        if (text.compare(p, literal.size(), literal) == 0) {
            starts.push_back(p);
            p += literal.size();
        } else {
            const auto c = static_cast<unsigned char>(text[p]);
            p += c >= 0x81 && c <= 0xFE && p + 1 < text.size() ? 2 : 1;
        }
    }
    return starts;
}

// Occurrences of `literal` anywhere, trail bytes included.
std::size_t RawCount(const std::string& text, const std::string& literal) {
    std::size_t n = 0;
    for (std::size_t p = text.find(literal); p != std::string::npos; p = text.find(literal, p + 1))
        ++n;
    return n;
}

TEST(PatternMatcherTest, NoMatchStartsOnATrailByteWhateverPrecedesIt) {
    // Runs of lead bytes of every length before candidates, so that some candidates are trail
    // bytes; a short page (interpreter) and a long one (JIT) must agree with a full walk.
    const std::string pieces[] = {"\x81",     "\xFE", "<a>",    "x",
                                  "\xB0\xA1", "\r\n", "<a><a>", "\x81<"};
    for (const std::size_t size : {300u, 20000u}) {
        std::string page;
        uint32_t seed = 12345;
        while (page.size() < size) {
            seed = seed * 1103515245u + 12345u;
            page += pieces[(seed >> 16) % 8];
        }
        PatternMatcher matcher("<A>");
        MatchList matches;
        matcher.MatchAll(page, matches);
        std::vector<std::size_t> got;
        for (const Match& m : matches) got.push_back(m.begin);
        const std::vector<std::size_t> expected = LiteralStarts(page, "<a>");
        ASSERT_GT(expected.size(), 10u);
        ASSERT_LT(expected.size(), RawCount(page, "<a>")) << "no candidate on a trail byte";
        EXPECT_EQ(got, expected) << "page of " << size << " bytes";
    }
}

}  // namespace
}  // namespace sorvane
