// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "profile/EntityTable.h"
#include "profile/MarkupDoc.h"

namespace sorvane {
namespace {

TEST(MarkupEscape, Escape) {
    struct {
        const char* text;
        int flags;
        const char* escaped;
    } const cases[] = {
        {"a<b>&c", 0, "a&lt;b&gt;&amp;c"},
        {"'\"", 0, "'\""},
        {"'\"", MarkupDoc::EscapeQuotes, "&apos;&quot;"},
        {"&amp;&#65;&x_1.-:;& &;&1;", MarkupDoc::EscapeKeepRefs,
         "&amp;&#65;&x_1.-:;&amp; &amp;;&amp;1;"},
        {"\x81<\x81&", 0, "\x81<\x81&"},  // a lead byte takes the next byte with it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MarkupDoc::EscapeText(c.text, c.flags), c.escaped);
    }
}

TEST(MarkupEscape, Unescape) {
    const std::string gbkAlpha = "\xA6\xC1";  // U+03B1 in GBK
    struct {
        std::string text;
        std::string plain;
    } const cases[] = {
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
        {"&AMP;&#X41;&#x61;&#97;", "&Aaa"},
        // A number with other characters after its digits names no character: kept as text.
        {"&#65abc;&#xapos;&#x4g;&#1a;", "&#65abc;&#xapos;&#x4g;&#1a;"},
        {"&alpha;&Alpha;&hellip;", gbkAlpha + gbkAlpha + "\xA1\xAD"},
        {"&thetasym;&euro;", "&thetasym;\x80"},  // U+03D1 has no GBK form
        {"&unknown;&toolongreference;&#0;&#;&#x;&", "&unknown;&toolongreference;&#0;&#;&#x;&"},
        {"&#x10FFFF;&#xD800;&#99999999;&#x1F600;", "&#x10FFFF;&#xD800;&#99999999;&#x1F600;"},
        {"&#x4E2D;", "\xD6\xD0"},
        {"&\xD6\xD0;", "&\xD6\xD0;"},
        // An '&' that is the trail byte of a character starts no reference.
        {"\x81&amp;&amp;", "\x81&amp;&"},
        {"\xD6\xD0\x81&lt;", "\xD6\xD0\x81&lt;"},
        {"0123456789abcdef\xD6\xD0\x81&amp;xyz&#65;", "0123456789abcdef\xD6\xD0\x81&amp;xyzA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MarkupDoc::UnescapeText(c.text), c.plain);
    }
}

TEST(EntityTable, HoldsTheHtmlSetPlusApos) {
    EXPECT_EQ(EntityTable::Lookup("amp"), 38);
    EXPECT_EQ(EntityTable::Lookup("apos"), 39);
    EXPECT_EQ(EntityTable::Lookup("nbsp"), 160);
    EXPECT_EQ(EntityTable::Lookup("thetasym"), 977);
    EXPECT_EQ(EntityTable::Lookup("diams"), 9830);
    EXPECT_EQ(EntityTable::Lookup("alpha"), 945);  // the lower-case spelling wins
    EXPECT_EQ(EntityTable::Lookup("unknown"), 0);
    EXPECT_EQ(EntityTable::Lookup(""), 0);
}

}  // namespace
}  // namespace sorvane
