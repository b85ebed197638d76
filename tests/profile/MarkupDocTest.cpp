// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing, recovery from malformed text, the report, and reading through the cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profile/MarkupDoc.h"
#include "profile/MarkupInvariant.h"

namespace sorvane {
namespace {

struct ParseCase {
    const char* text;
    bool wellFormed;
    const char* report;
};

// Each input goes to a fresh MarkupDoc. SetDoc's return and IsWellFormed must agree, and the
// report must match byte for byte. CheckMarkupInvariant must still return an empty string, so even
// malformed text leaves a consistent index.
TEST(MarkupParse, RecoversFromMalformedTextAndReportsIt) {
    // Report offsets are byte offsets into the text. Where an element is still open at the end,
    // offset2 is the text length: "<a><b>" gives 6 for both entries, and the inner b is reported
    // before a. The empty text fails with no entry at all.
    const ParseCase cases[] = {
        {"<a/>", true, ""},
        {"<?xml version=\"1.0\"?>\r\n<!-- c --><a x='1'><![CDATA[<b>]]></a>", true, ""},
        {"<!DOCTYPE a [<!ELEMENT a ANY>]><a/>", true, ""},
        {"", false, ""},
        {"text only", false, "<no_root_element/>"},
        {"<a/><b/>", false, "<root_has_sibling/>"},
        {"<a><b></a>", false, "<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"7\"/>"},
        {"<a></b></a>", false, "<lone_end_tag tagname=\"b\" offset=\"3\"/>"},
        {"<r></b></r>", false, "<lone_end_tag tagname=\"b\" offset=\"3\"/>"},
        {"<a><b>", false,
         "<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"6\"/>"
         "<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"6\"/>"
         "<root_has_sibling/>"},
        {"<a><1></a>", false, "<first_tag_syntax offset=\"3\"/>"},
        {"<a><!x></a>", false, "<exclamation_tag_syntax offset=\"3\"/>"},
        {"<a><!-x></a>", false, "<comment_tag_syntax offset=\"3\"/>"},
        {"<a><![x></a>", false, "<cdata_section_syntax offset=\"3\"/>"},
        {"<!DOCTYPE a [<!x>]><a/>", false, "<doctype_tag_syntax offset=\"0\"/>"},
        {"<a><!-- open", false,
         "<unterminated_tag_syntax type=\"comment\" offset=\"3\"/>"
         "<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"12\"/>"},
        {"<a x=\"1>", false,
         "<unterminated_tag_syntax type=\"start_tag\" offset=\"0\"/>"
         "<no_root_element/>"},
        {"<a></a", false,
         "<unterminated_tag_syntax type=\"end_tag\" offset=\"3\"/>"
         "<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"6\"/>"},
        {"<a><", false,
         "<unterminated_tag_syntax type=\"tag\" offset=\"3\"/>"
         "<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"4\"/>"},
    };
    // SCOPED_TRACE labels each failure with its input, since all cases share one test body.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        MarkupDoc doc;
        EXPECT_EQ(doc.SetDoc(c.text), c.wellFormed);
        EXPECT_EQ(doc.IsWellFormed(), c.wellFormed);
        EXPECT_EQ(doc.GetResult(), c.report);
        EXPECT_EQ(test::CheckMarkupInvariant(doc), "");
    }
}

// An unended start tag is flagged kNoEnd and covers only its own tag. What follows it stays under
// the same parent as its following siblings, so <r> lists a, b and c in that order.
TEST(MarkupParse, UnendedElementsKeepTheirChildrenAsFollowingSiblings) {
    MarkupDoc doc;
    doc.SetDoc("<r><a><b/><c/></r>");
    ASSERT_EQ(test::CheckMarkupInvariant(doc), "");
    ASSERT_TRUE(doc.FindElement("r"));
    doc.IntoElement();
    std::vector<std::string> names;
    while (doc.FindElement()) {
        const ElementPos& e = doc.Index()[doc.MainPosition()];
        names.push_back(doc.GetDoc().substr(e.start, e.length));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"<a>", "<b/>", "<c/>"}));
    // Records are numbered in parse order from 1, so record 2 is <a>, right after <r> at record 1.
    EXPECT_TRUE(doc.Index()[2].flags & ElementPos::kNoEnd);
    // The unended element is an empty child of its parent.
    MarkupDoc doc2("<a><b></a>");
    ASSERT_TRUE(doc2.FindElement("a"));
    doc2.IntoElement();
    ASSERT_TRUE(doc2.FindElement("b"));
    // Length 3 is just "<b>", so stepping into b finds no child and the following FindElement
    // fails.
    EXPECT_EQ(doc2.Index()[doc2.MainPosition()].length, 3);
    doc2.IntoElement();
    EXPECT_FALSE(doc2.FindElement());
}

TEST(MarkupParse, DeepRunsOfUnendedElementsStayLinear) {
    // 20,000 unended elements each holding siblings: a quadratic closing would take minutes.
    std::string text;
    // Each round opens an <a> that is never closed and puts an empty <b/> after it. The single end
    // tag at the close leaves almost all of them unended.
    for (int i = 0; i < 20000; ++i) text += "<a><b/>";
    text += "</a>";
    MarkupDoc doc(text);
    EXPECT_FALSE(doc.IsWellFormed());
    EXPECT_EQ(test::CheckMarkupInvariant(doc), "");
    // Thousands of unended tags would each want an entry, but the report stays within about one
    // entry of kReportCap.
    EXPECT_LE(doc.GetResult().size(), MarkupDoc::kReportCap + 200);
}

TEST(MarkupParse, IndexGrowsAcrossSegments) {
    // Few bytes per element so the estimate from the text length falls short and the index
    // grows by half several times, past the first 65,536-record segment.
    std::string text = "<r>";
    for (int i = 0; i < 70000; ++i) text += "<x/>";
    text += "</r>";
    MarkupDoc doc(text);
    EXPECT_TRUE(doc.IsWellFormed());
    // Record 0 holds the top level, <r> is record 1 and the 70,000 x elements are records 2 to
    // 70001, so the next free record is 70002.
    EXPECT_EQ(doc.NextFreeIndex(), 70002);
    EXPECT_GE(doc.Index().Capacity(), 70002);
    ASSERT_TRUE(doc.FindElement("r"));
    doc.IntoElement();
    int count = 0;
    while (doc.FindElement("x")) ++count;
    EXPECT_EQ(count, 70000);
    // The last FindElement("x") failed and left the cursor on the last x, so this removes the
    // record at the far end of the index.
    EXPECT_TRUE(doc.RemoveElement());  // the last one, at the far end of the index
    EXPECT_EQ(test::CheckMarkupInvariant(doc), "");
}

// "<a/><b/>" is reported as root_has_sibling, yet both elements stay indexed at the top level, b
// at byte 4.
TEST(MarkupFind, PathsAndNames) {
    MarkupDoc doc("<a/><b/>");
    EXPECT_EQ(doc.GetResult(), "<root_has_sibling/>");
    EXPECT_TRUE(doc.FindElement("b"));
    EXPECT_FALSE(doc.FindElement("b"));  // nothing moves on failure
    EXPECT_EQ(doc.Index()[doc.MainPosition()].start, 4);

    // Names match exactly and with case by default. A prefix, a longer name, a leading '/' or
    // '//', or other case fails. The empty name matches any element. "zhanggui/baobei" and
    // "zhanggui[1]" are expected to succeed even though the text has no baobei child.
    struct {
        const char* name;
        bool found;
    } const cases[] = {
        {"zhanggui", true},  {"", true},           {"zhanggui/baobei", true}, {"zhanggui[1]", true},
        {"zhang", false},    {"zhanggui2", false}, {"/data", false},          {"//zhanggui", false},
        {"ZHANGGUI", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkupDoc d("<data><zhanggui/></data>");
        ASSERT_TRUE(d.FindElement("data"));
        d.IntoElement();
        EXPECT_EQ(d.FindElement(c.name), c.found);
    }
    MarkupDoc folded("<data><zhanggui/></data>");
    // The flag is set before SetDoc and still holds after it, so matching then ignores case both
    // for the root and for its child.
    folded.SetDocFlags(MarkupDoc::DocIgnoreCase);
    folded.SetDoc("<data><ZhangGui/></data>");
    ASSERT_TRUE(folded.FindElement("DATA"));
    folded.IntoElement();
    EXPECT_TRUE(folded.FindElement("zhanggui"));
}

TEST(MarkupFind, CursorWalksSiblingsAndChildren) {
    MarkupDoc doc(
        "<data>\r\n<z name=\"a\"/>\r\n<z name=\"b\">\r\n<i id=\"1\"/><i id=\"2\"/></z>\r\n</data>");
    // IntoElement needs a main element and fails until a FindElement has found one.
    EXPECT_FALSE(doc.IntoElement());  // no current element yet
    ASSERT_TRUE(doc.FindElement("data"));
    // Into an element: the cursor stands before its first child.
    EXPECT_FALSE(doc.IntoElement());
    // IntoElement returned false above, yet the cursor did move: the parent is now record 1, data,
    // and the next FindElement starts at its first child.
    EXPECT_EQ(doc.ParentPosition(), 1);
    std::vector<std::string> names;
    while (doc.FindElement("z")) names.push_back(doc.GetAttribute("name"));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    // The failed search left the cursor on the last z found, so its attribute is still readable
    // and IntoElement enters it.
    EXPECT_EQ(doc.GetAttribute("name"), "b");
    EXPECT_FALSE(doc.IntoElement());
    std::vector<std::string> ids;
    while (doc.FindElement("i")) ids.push_back(doc.GetAttribute("id"));
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2"}));
}

// Each case reads one attribute the way the tag scanner splits it. A quoted '>' does not end the
// tag, and an unquoted value runs on and takes the '/'. A longer name like "xy" is not "x", the
// first of two equal names wins, and a missing name reads as "". Known and numeric references
// decode, while unknown or overlong ones stay as written.
TEST(MarkupAttributes, ReadsValuesAsTheTagScansThem) {
    struct {
        const char* text;
        const char* name;
        const char* value;
    } const cases[] = {
        {"<a x=\"1>2\"/>", "x", "1>2"},
        {"<a x='it\"s'/>", "x", "it\"s"},
        {"<a x=c/>", "x", "c/"},
        {"<a  x = \"1\" y=2 >", "y", "2"},
        {"<a xy=\"1\" x=\"2\"/>", "x", "2"},
        {"<a x=\"1\" x=\"2\"/>", "x", "1"},
        {"<a b x=\"1\"/>", "x", "1"},
        {"<a x=\"1\"/>", "y", ""},
        // A lead byte takes the next byte with it, even a quote; an even run of them does not.
        {"<a x=\"\x81\" y=\"1\">", "x", "\x81\" y="},
        {"<a x=\"\xD6\xD0\x81\x81\" y=\"1\">", "y", "1"},
        {"<a x=\"&amp;&lt;&#65;&#x42;&unknown;&toolongreference;\"/>", "x",
         "&<AB&unknown;&toolongreference;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MarkupDoc doc(c.text);
        EXPECT_EQ(doc.GetAttribute(c.name), "");  // no main element yet
        ASSERT_TRUE(doc.FindElement("a"));
        EXPECT_EQ(doc.GetAttribute(c.name), c.value);
    }
    // `<a x="1>2"/>` is one empty element.
    MarkupDoc doc("<a x=\"1>2\"/>");
    EXPECT_TRUE(doc.IsWellFormed());
    // Record 1 spans all 12 bytes, so the '>' inside the quoted value did not end the tag.
    EXPECT_EQ(doc.Index()[1].length, 12);
}

TEST(MarkupAttributes, LongValuesManyAttributesAndTrailBytes) {
    const std::string twenty = "0123456789abcdefghij";  // past one 16-byte block
    // Ten attributes a0 to a9, then a9 and a0 again with "again", so a correct read must return
    // the first value of each name.
    const std::string many = [] {
        std::string t = "<a";
        for (int i = 0; i < 10; ++i) t += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
        return t + " a9='again' a0='again'/>";
    }();
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::string>> reads;  // in this order
    };
    const Case cases[] = {
        // The quote after a lead byte is its trail byte, far into the value or at once.
        {"<a x=\"" + twenty + "\x81\" y=\"1\" z=\"2\">", {{"x", twenty + "\x81\" y="}}},
        {"<a x=\"" + twenty + twenty + "\xD6\xD0\" y=\"1\">",
         {{"y", "1"}, {"x", twenty + twenty + "\xD6\xD0"}}},
        // An '&' that is a trail byte starts no reference.
        {"<a x=\"" + twenty + "\x81&amp;\"/>", {{"x", twenty + "\x81&amp;"}}},
        {"<a x=\"\x81&amp;&amp;\"/>", {{"x", "\x81&amp;&"}}},
        {"<a x=\"" + twenty + "&lt;" + twenty + "\"/>", {{"x", twenty + "<" + twenty}}},
        // A name whose last byte is a lead byte takes the '=' and what follows into itself.
        {"<a \x81=\"1\" x=\"2\"/>", {{"\x81", ""}, {"x", "2"}}},
        {"<a n\xD6\xD0=\"1\" m=\"2\"/>", {{"n\xD6\xD0", "1"}, {"m", "2"}}},
        // Blanks around '=', single quotes, unquoted values and a name without a value.
        {"<a  x = '1' y=2 z w=\"3\"/>", {{"w", "3"}, {"x", "1"}, {"y", "2"}, {"z", ""}}},
        // More attributes than are kept at once: any order, and the first of a name wins.
        {many, {{"a9", "9"}, {"a0", "0"}, {"a8", "8"}, {"a9", "9"}, {"b", ""}, {"a3", "3"}}},
    };
    // Every read in a case runs on the same document in the listed order, so no read may depend on
    // which attribute was read before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MarkupDoc doc(c.text);
        ASSERT_TRUE(doc.FindElement("a"));
        for (const auto& [name, value] : c.reads) EXPECT_EQ(doc.GetAttribute(name), value) << name;
    }
}

// After each edit the next read must reflect the new text. A grown value shifts the bytes that
// follow it, a newly added element has no attributes yet, and SetDoc replaces everything.
TEST(MarkupAttributes, ReadsAfterEditsAndMovesSeeTheCurrentText) {
    MarkupDoc doc("<r><a x=\"1\" y=\"2\"/><a x=\"3\"/></r>");
    ASSERT_TRUE(doc.FindElement("r"));
    doc.IntoElement();
    ASSERT_TRUE(doc.FindElement("a"));
    EXPECT_EQ(doc.GetAttribute("y"), "2");
    ASSERT_TRUE(doc.SetAttribute("x", "longer than before"));
    EXPECT_EQ(doc.GetAttribute("x"), "longer than before");
    EXPECT_EQ(doc.GetAttribute("y"), "2");
    ASSERT_TRUE(doc.SetAttribute("z", "new"));
    EXPECT_EQ(doc.GetAttribute("z"), "new");
    ASSERT_TRUE(doc.FindElement("a"));
    EXPECT_EQ(doc.GetAttribute("x"), "3");
    EXPECT_EQ(doc.GetAttribute("z"), "");
    ASSERT_TRUE(doc.AddElement("a"));
    EXPECT_EQ(doc.GetAttribute("x"), "");
    ASSERT_TRUE(doc.SetAttribute("x", "4"));
    EXPECT_EQ(doc.GetAttribute("x"), "4");
    ASSERT_TRUE(doc.RemoveElement());  // back to the second a
    EXPECT_EQ(doc.GetAttribute("x"), "3");
    // ResetPos puts the cursor back before the top level, so the search for r starts over. It
    // finds the first a still holding the value written earlier.
    doc.ResetPos();
    ASSERT_TRUE(doc.FindElement("r"));
    doc.IntoElement();
    ASSERT_TRUE(doc.FindElement("a"));
    EXPECT_EQ(doc.GetAttribute("x"), "longer than before");
    doc.SetDoc("<a x=\"5\"/>");
    ASSERT_TRUE(doc.FindElement("a"));
    EXPECT_EQ(doc.GetAttribute("x"), "5");
    EXPECT_EQ(test::CheckMarkupInvariant(doc), "");
}

TEST(MarkupGbk, TrailBytesEqualToDelimitersStayInsideTheirCharacters) {
    // Double-byte characters whose trail byte is '\', '[' or '|'.
    const std::string backslash = "\x81\x5C", bracket = "\x81\x5B", bar = "\x81\x7C";
    const std::string name = "n" + backslash + bracket + bar;
    const std::string value = backslash + "\"" + bracket + "<" + bar;
    // The element name ends in three double-byte characters whose trail bytes are '\', '[' and
    // '|', and the value of v is one such character.
    MarkupDoc doc("<" + name + " v=\"" + backslash + "\"/>");
    EXPECT_TRUE(doc.IsWellFormed());
    EXPECT_FALSE(doc.FindElement("n" + backslash));  // a prefix of the name is not the name
    EXPECT_TRUE(doc.FindElement(name));
    EXPECT_EQ(doc.GetAttribute("v"), backslash);
    EXPECT_TRUE(doc.SetAttribute("w" + bracket, value));
    EXPECT_EQ(doc.GetAttribute("w" + bracket), value);
    EXPECT_TRUE(doc.AddElement(name + "x"));
    EXPECT_EQ(test::CheckMarkupInvariant(doc), "");
    // A fresh parse of the edited text must find the same name, value and added element, so the
    // written bytes scan the same way.
    MarkupDoc again(doc.GetDoc());
    ASSERT_TRUE(again.FindElement(name));
    EXPECT_EQ(again.GetAttribute("w" + bracket), value);
    EXPECT_TRUE(again.FindElement(name + "x"));

    // In text too: "\x81<" is one character, so no tag starts there.
    MarkupDoc text("<r>\x81<b/>\x81\x81<c/></r>");
    EXPECT_TRUE(text.IsWellFormed());
    ASSERT_TRUE(text.FindElement("r"));
    text.IntoElement();
    // The text "\x81<b/>" is a character followed by text, so no b element exists.
    EXPECT_FALSE(text.FindElement("b"));
    // "\x81\x81" is one whole character, so the '<' after it opens <c/>.
    EXPECT_TRUE(text.FindElement("c"));
}

TEST(MarkupReport, EntriesStopOnceTheReportPassesItsCap) {
    std::string text = "<r>";
    // Two hundred lone end tags would each add an entry. Entries stop after the first one that
    // takes the report past kReportCap.
    for (int i = 0; i < 200; ++i) text += "</x>";
    text += "</r>";
    MarkupDoc doc(text);
    const std::string& report = doc.GetResult();
    EXPECT_GT(report.size(), MarkupDoc::kReportCap);
    EXPECT_LT(report.size(), MarkupDoc::kReportCap + 60);  // one entry past the cap at most
    EXPECT_EQ(report.rfind("<lone_end_tag", 0), 0u);

    std::string custom;
    // The flags choose what the entry writes. kReportEncoding writes the encoding with the number
    // as offset. kReportUpdate adds its attribute to the previous entry instead of opening a new
    // one. kReportMsg escapes its text, kReportN writes n and kReportCount writes count.
    MarkupDoc::AddReportEntry(&custom, "read", "UTF-8", MarkupDoc::kReportEncoding, 120);
    MarkupDoc::AddReportEntry(&custom, "read", std::nullopt,
                              MarkupDoc::kReportUpdate | MarkupDoc::kReportLength, 7);
    MarkupDoc::AddReportEntry(&custom, "file_error", "a<b",
                              MarkupDoc::kReportMsg | MarkupDoc::kReportN, 2);
    MarkupDoc::AddReportEntry(&custom, "nulls_removed", std::nullopt, MarkupDoc::kReportCount, 3);
    EXPECT_EQ(custom,
              "<read encoding=\"UTF-8\" offset=\"120\" length=\"7\"/>"
              "<file_error msg=\"a&lt;b\" n=\"2\"/><nulls_removed count=\"3\"/>");
}

TEST(MarkupReport, OneEntryCarriesABoundedTextCutAtACharacter) {
    // The 600 bytes of 0x8b pair up into 300 double-byte characters after the leading x.
    const std::string gbkName = "x" + std::string(600, '\x8b');  // then 300 GBK characters
    const std::string longName(900, 'n');
    struct Case {
        const char* what;
        std::string text;
        const char* entry;
        std::string name;
    };
    const Case cases[] = {
        {"unended start tag", "<r><" + gbkName + "></r>", "unended_start_tag", gbkName},
        {"lone end tag", "<r></" + longName + "></r>", "lone_end_tag", longName},
        {"unended at the end of the text", "<" + longName + ">", "unended_start_tag", longName},
    };
    for (const Case& c : cases) {
        MarkupDoc doc(c.text);
        const std::string& report = doc.GetResult();
        EXPECT_LE(report.size(), MarkupDoc::kReportValueMax + 100) << c.what;
        // The report is itself parsed as markup, so an entry's tagname is read back already
        // unescaped.
        MarkupDoc entries(report);
        ASSERT_TRUE(entries.FindElement(c.entry)) << c.what << ": " << report;
        const std::string tagname = entries.GetAttribute("tagname");
        EXPECT_EQ(c.name.compare(0, tagname.size(), tagname), 0) << c.what;
        // The name is cut to kReportValueMax bytes, or to one less when the cut would split a
        // double-byte character.
        EXPECT_GE(tagname.size(), MarkupDoc::kReportValueMax - 1) << c.what;
        EXPECT_LE(tagname.size(), MarkupDoc::kReportValueMax) << c.what;
        std::size_t boundary = 0;
        // The loop steps two bytes at each byte of 0x81 or above and one otherwise. A cut inside a
        // character makes it overshoot the tagname's length.
        while (boundary < tagname.size())
            boundary += static_cast<unsigned char>(c.name[boundary]) >= 0x81 ? 2 : 1;
        EXPECT_EQ(boundary, tagname.size()) << c.what << ": cut inside a character";
    }

    // Escaping counts: quotes take six bytes each once written.
    std::string custom;
    // Each '"' is written as "&quot;", six bytes, so the cut keeps kReportValueMax / 6 quotes.
    MarkupDoc::AddReportEntry(&custom, "file_error", std::string(200, '"'), MarkupDoc::kReportMsg);
    MarkupDoc entry(custom);
    ASSERT_TRUE(entry.FindElement("file_error"));
    EXPECT_EQ(entry.GetAttribute("msg"), std::string(MarkupDoc::kReportValueMax / 6, '"'));

    // However many entries a text makes, the report stays near its cap.
    std::string many;
    // Fifty unended start tags with 900-byte names each make an entry, and every entry's name is
    // cut as well.
    for (int i = 0; i < 50; ++i) many += "<" + longName + " x='1'>";
    MarkupDoc crowded(many);
    EXPECT_LE(crowded.GetResult().size(), MarkupDoc::kReportCap + 200);
}

}  // namespace
}  // namespace sorvane
