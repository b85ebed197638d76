// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "net/HttpUrl.h"
#include "net/LineReader.h"
#include "net/PageFetcher.h"
#include "net/RequestHeaders.h"
#include "net/WireUrl.h"

using namespace sorvane;

TEST(ResolveLocation, Cases) {
    struct Case {
        const char* base;
        const char* location;
        const char* expected;
    };
    const Case cases[] = {
        {"http://h/a/b.htm", "/x.htm", "http://h/x.htm"},
        {"http://h/a/b.htm", "p.htm", "http://h/a/p.htm"},
        {"http://h/a/b/d.htm", "../p.htm", "http://h/a/p.htm"},
        // The cut never goes above the host.
        {"http://h/a.htm", "../../../p.htm", "http://h/p.htm"},
        // A base without a path gets its slash first.
        {"http://h", "p.htm", "http://h/p.htm"},
        {"http://h", "/x", "http://h/x"},
        {"http://h:81/a/b", "/x", "http://h:81/x"},
        // Quotes around the target are dropped.
        {"http://h/a/b.htm", "'/x.htm'", "http://h/x.htm"},
        {"http://h/a/b.htm", "p'q.htm", "http://h/a/pq.htm"},
        // An absolute path keeps its dot segments: the scheme is a simple one.
        {"http://h/a/b.htm", "/../x", "http://h/../x"},
        // "../" anywhere counts, and each one climbs one level from the base's last slash.
        {"http://h/a/b/c.htm", "x/../y.htm", "http://h/a/x/y.htm"},
        {"http://h/a/b/c/d.htm", "../../p", "http://h/a/p"},
        // A slash inside the base's query counts like any other.
        {"http://h/a?x=1/2", "p", "http://h/a?x=1/p"},
        {"http://h/a/b.htm", "", "http://h/a/"},
        {"http://h/a/b.htm", "?page=2", "http://h/a/?page=2"},
        // Degenerate bases still give a result, never a crash.
        {"", "p", "/p"},
        {"", "/x", "//x"},
        {"http:", "../p", "http:/p"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PageFetcher::ResolveLocation(c.base, c.location), c.expected)
            << c.base << " + " << c.location;
    }
}

// ReadLines appends to text. It drops every CR and ends each line with CRLF, including a trailing
// piece after the last LF even if that piece held only CRs. NUL and high bytes pass unchanged, and
// an empty body adds nothing.
TEST(ReadLines, DropsEveryCrAndEndsEveryLineWithCrLf) {
    struct Case {
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\nb", "a\r\nb\r\n"},  // last line without a LF
        {"", ""},
        {"\n", "\r\n"},
        {"a\rb\n", "ab\r\n"},  // a CR inside a line
        {"a\r\r\n\n", "a\r\n\r\n"},
        {"a\n\r", "a\r\n\r\n"},  // a lone CR after the last LF is a line of its own
        {std::string("a\0b\n", 4), std::string("a\0b\r\n", 5)},
        {"\xC4\xE3\r\n\xBA\xC3", "\xC4\xE3\r\n\xBA\xC3\r\n"},
    };
    for (const Case& c : cases) {
        std::string text;
        PageFetcher::ReadLines(c.body, text);
        EXPECT_EQ(text, c.expected) << testing::PrintToString(c.body);
    }
    // text is not cleared first, so "kept" plus "x" gives "keptx\r\n".
    std::string text = "kept";
    PageFetcher::ReadLines("x", text);
    EXPECT_EQ(text, "keptx\r\n");
}

// Replies arrive in pieces: a CR at the end of one piece and the LF at the start of the
// next must give the same text as the whole body read at once.
TEST(ReadLines, ChunkBoundariesDoNotMatter) {
    // The body mixes a CRLF, a CR inside a line, blank CR-only lines and a trailing lone CR, so
    // some splits fall between a CR and its LF.
    const std::string body = "ab\r\ncd\re\n\r\r\nlast\r";
    std::string whole;
    PageFetcher::ReadLines(body, whole);
    // Each split point from 0 to the full length is tried, and the rest is fed in pieces of 1, 2
    // or 3 bytes. LineReader keeps its state across Feed calls, and only Finish emits the last
    // held line.
    for (std::size_t split = 0; split <= body.size(); ++split) {
        for (std::size_t step = 1; step <= 3; ++step) {
            LineReader reader;
            std::string text;
            reader.Feed(std::string_view(body).substr(0, split), text);
            for (std::size_t pos = split; pos < body.size(); pos += step)
                reader.Feed(std::string_view(body).substr(pos, step), text);
            reader.Finish(text);
            EXPECT_EQ(text, whole) << "split " << split << " step " << step;
        }
    }
}

// Encode percent-escapes spaces, control bytes, DEL and bytes above 0x7F. It leaves every other
// printable byte as given, including "%", "+" and braces, and drops the fragment from "#" on.
TEST(WireUrl, EncodesOnlyWhatCannotGoOnTheWire) {
    EXPECT_EQ(WireUrl::Encode("http://h/a b"), "http://h/a%20b");
    EXPECT_EQ(WireUrl::Encode("http://h/\xC4\xE3?q=\xBA\xC3"), "http://h/%C4%E3?q=%BA%C3");
    EXPECT_EQ(WireUrl::Encode("http://h/\x01\x1F\x7F\r\n"), "http://h/%01%1F%7F%0D%0A");
    EXPECT_EQ(WireUrl::Encode("http://h/p?a=1&b=%zz+{x}"), "http://h/p?a=1&b=%zz+{x}");
    EXPECT_EQ(WireUrl::Encode("http://h/p?a=1#frag ment"), "http://h/p?a=1");
}

// EncodeQueryValue keeps only letters, digits and "-_.~". Every other byte, NUL included, becomes
// "%" and two uppercase hex digits.
TEST(WireUrl, QueryValueKeepsOnlyUnreservedBytes) {
    EXPECT_EQ(WireUrl::EncodeQueryValue("AZaz09-_.~"), "AZaz09-_.~");
    EXPECT_EQ(WireUrl::EncodeQueryValue("a b&c#d+e=f%g/h?"), "a%20b%26c%23d%2Be%3Df%25g%2Fh%3F");
    EXPECT_EQ(WireUrl::EncodeQueryValue("\xC4\xE3\xBA\xC3"), "%C4%E3%BA%C3");
    EXPECT_EQ(WireUrl::EncodeQueryValue(std::string("\0", 1)), "%00");
}

// Parse reads the scheme case-insensitively but keeps the host's case. It turns a missing path
// into "/", drops user info, and defaults the port to 80 or 443 by scheme. WireForm lowercases the
// scheme, omits the port only when it is the scheme's default, drops the fragment and escapes as
// WireUrl::Encode does. Authority adds ":port" under the same rule.
TEST(HttpUrl, ParsesHttpAndHttpsUrls) {
    struct Case {
        const char* url;
        const char* server;
        const char* object;
        int port;
        const char* wire;
        // Cases that do not list an authority expect "h".
        const char* authority = "h";
    };
    const Case cases[] = {
        {"http://h/a?b=1", "h", "/a?b=1", 80, "http://h/a?b=1"},
        {"HTTP://h:8080", "h", "/", 8080, "http://h:8080/", "h:8080"},
        {"https://H/x", "H", "/x", 443, "https://H/x"},
        {"HTTPS://h:443/", "h", "/", 443, "https://h/"},
        {"https://h:80/", "h", "/", 80, "https://h:80/", "h:80"},
        {"http://h?x=1", "h", "/?x=1", 80, "http://h/?x=1"},
        {"http://h:80/#top", "h", "/#top", 80, "http://h/"},
        {"http://user:pw@h/x", "h", "/x", 80, "http://h/x"},
        {"http://[::1]:81/x", "[::1]", "/x", 81, "http://[::1]:81/x", "[::1]:81"},
        {"http://s.market.test/search?q=a b", "s.market.test", "/search?q=a b", 80,
         "http://s.market.test/search?q=a%20b", "s.market.test"},
    };
    for (const Case& c : cases) {
        HttpUrl url;
        ASSERT_TRUE(HttpUrl::Parse(c.url, url)) << c.url;
        EXPECT_EQ(url.server, c.server) << c.url;
        EXPECT_EQ(url.object, c.object) << c.url;
        EXPECT_EQ(url.port, c.port) << c.url;
        EXPECT_EQ(url.WireForm(), c.wire) << c.url;
        EXPECT_EQ(url.Authority(), c.authority) << c.url;
    }
}

// Refused: any other or misspelled scheme, fewer than two slashes, an empty host, a port of 0,
// above 65535 or with a non-digit, a space, non-ASCII bytes or CR LF in the host, and an unclosed
// IPv6 bracket.
TEST(HttpUrl, RefusesWhatIsNoHttpUrl) {
    for (const char* url :
         {"httpss://h/", "ftp://h/", "https:/h", "https://", "file:///etc/passwd", "h/x", "http:/h",
          "http://", "http://:80/", "http://h:0/", "http://h:65536/", "http://h:8a/", "http://h h/",
          "http://\xC4\xE3/", "http://[::1/", "http://h\r\nX: y/"}) {
        HttpUrl parsed;
        EXPECT_FALSE(HttpUrl::Parse(url, parsed)) << url;
    }
}

// AddIfNew takes a CRLF-separated block of headers and skips any name already present, compared
// without case. The later "accept" is dropped, yet the call still returns true.
TEST(RequestHeaders, AddIfNewKeepsTheFirstOfEachName) {
    RequestHeaders get;
    EXPECT_TRUE(get.AddIfNew("Accept: text/*\r\nUser-Agent: Mozilla/4.0 404 0 64"));
    EXPECT_TRUE(get.AddIfNew("Referer: http://h/"));
    EXPECT_EQ(get.lines(),
              (std::vector<std::string>{"Accept: text/*", "User-Agent: Mozilla/4.0 404 0 64",
                                        "Referer: http://h/"}));

    RequestHeaders post;
    EXPECT_TRUE(post.AddIfNew("Accept: text/*\r\nUser-Agent: X"));
    EXPECT_TRUE(post.AddIfNew("Content-Type: application/x-www-form-urlencoded"));
    EXPECT_TRUE(post.AddIfNew("accept: */*"));
    EXPECT_EQ(post.lines(),
              (std::vector<std::string>{"Accept: text/*", "User-Agent: X",
                                        "Content-Type: application/x-www-form-urlencoded"}));
}

// A block is refused whole if a line has a bare LF or CR, no colon, an empty name or a space in
// the name. A trailing CRLF that leaves an empty line is also refused.
TEST(RequestHeaders, RefusesLinesThatWouldSplitOnTheWire) {
    for (const char* block : {"Referer: a\nX-Injected: 1", "Referer: a\rb", "NoColon", ": empty",
                              "Bad Name: x", "A: 1\r\n"}) {
        RequestHeaders headers;
        EXPECT_FALSE(headers.AddIfNew(block)) << testing::PrintToString(std::string(block));
    }
    RequestHeaders headers;
    // Length 12 keeps the embedded NUL in the string; read as a C string, it would end there.
    EXPECT_FALSE(headers.AddIfNew(std::string("Referer: a\0b", 12)));
}
