// SPDX-License-Identifier: GPL-3.0-or-later
// Edits: every one is followed by the index invariant, and where the text is well formed,
// by a fresh parse of the edited text that must index the same elements.
#include <gtest/gtest.h>

#include <string>

#include "profile/MarkupDoc.h"
#include "profile/MarkupInvariant.h"

namespace sorvane {
namespace {

// The edited index must equal what a fresh parse of the edited text builds.
std::string SameAsReparse(const MarkupDoc& doc) {
    // The invariant is checked first so that a broken index is never walked by record number.
    if (std::string broken = test::CheckMarkupInvariant(doc); !broken.empty()) return broken;
    MarkupDoc fresh(doc.GetDoc());
    // Walk both trees in document order.
    std::vector<std::pair<int32_t, int32_t>> todo{{doc.Index()[0].child, fresh.Index()[0].child}};
    while (!todo.empty()) {
        auto [a, b] = todo.back();
        todo.pop_back();
        // Both sibling lists are walked in step, and record 0 ends a list. If one list ends first,
        // the element counts differ.
        for (; a || b; a = doc.Index()[a].next, b = fresh.Index()[b].next) {
            if (!a || !b) return "element count differs";
            const ElementPos& x = doc.Index()[a];
            const ElementPos& y = fresh.Index()[b];
            // Only the edited record may carry kReleased, so that flag is masked out before the
            // flags are compared.
            if (x.start != y.start || x.length != y.length || x.tagLengths != y.tagLengths ||
                (x.flags & ~ElementPos::kReleased) != y.flags)
                return "record differs at offset " + std::to_string(y.start);
            todo.push_back({x.child, y.child});
        }
    }
    return {};
}

// This is the profile layout: each tag on its own CRLF-ended line, with no line break after the
// closing data tag.
const std::string kData = "<data>\r\n<zhanggui name=\"a\" pass=\"b\"/>\r\n</data>";

TEST(MarkupAdd, ProfileLayoutsByteForByte) {
    MarkupDoc doc("<data/>");
    ASSERT_TRUE(doc.FindElement("data"));
    doc.IntoElement();
    // Adding into the empty-element tag "<data/>" splits it into a start and an end tag, each on
    // its own line.
    ASSERT_TRUE(doc.AddElement("zhanggui"));
    EXPECT_EQ(doc.GetDoc(), "<data>\r\n<zhanggui/>\r\n</data>");
    EXPECT_EQ(SameAsReparse(doc), "");
    ASSERT_TRUE(doc.SetAttribute("name", "a"));
    // Attributes are appended in the order they are set, each in double quotes.
    ASSERT_TRUE(doc.SetAttribute("pass", "b"));
    EXPECT_EQ(doc.GetDoc(), kData);
    EXPECT_EQ(SameAsReparse(doc), "");

    // A second account, added from a fresh load as the profile store does.
    MarkupDoc second(kData);
    second.FindElement("data");
    second.IntoElement();
    ASSERT_TRUE(second.AddElement("zhanggui"));
    EXPECT_EQ(second.GetDoc(),
              "<data>\r\n<zhanggui name=\"a\" pass=\"b\"/>\r\n<zhanggui/>\r\n</data>");
    EXPECT_EQ(SameAsReparse(second), "");

    // The first item turns the account's empty-element tag into a start and an end tag.
    MarkupDoc items(kData);
    items.FindElement("data");
    items.IntoElement();
    ASSERT_TRUE(items.FindElement("zhanggui"));
    items.IntoElement();
    ASSERT_TRUE(items.AddElement("baobei"));
    EXPECT_EQ(items.GetDoc(),
              "<data>\r\n<zhanggui name=\"a\" pass=\"b\">\r\n<baobei/>\r\n</zhanggui>\r\n</data>");
    EXPECT_EQ(SameAsReparse(items), "");
    // The cursor stands on the new baobei, so this names it, and the next add goes after it.
    ASSERT_TRUE(items.SetAttribute("name", "t"));
    ASSERT_TRUE(items.AddElement("baobei"));
    EXPECT_EQ(items.GetDoc(),
              "<data>\r\n<zhanggui name=\"a\" pass=\"b\">\r\n<baobei name=\"t\"/>\r\n<baobei/>\r\n"
              "</zhanggui>\r\n</data>");
    EXPECT_EQ(SameAsReparse(items), "");
}

TEST(MarkupAdd, IntoEmptyParentsOfEveryForm) {
    // All three forms of an empty parent come out as the same text after one add.
    for (const char* parent : {"<data/>", "<data></data>", "<data>\r\n</data>"}) {
        SCOPED_TRACE(parent);
        MarkupDoc doc(parent);
        doc.FindElement("data");
        doc.IntoElement();
        ASSERT_TRUE(doc.AddElement("x"));
        EXPECT_EQ(doc.GetDoc(), "<data>\r\n<x/>\r\n</data>");
        EXPECT_EQ(SameAsReparse(doc), "");
    }
}

// The flags steer the layout. By default a line break follows the new element. AddNoLines drops
// it, and AddSpaceSlash writes "<x />". The escape flags and AddAsCData decide how the value is
// written, so "a]]>b" becomes the two sections "a]]" and ">b". A null find stands on the top-level
// element instead of inside <r>.
TEST(MarkupAdd, Flags) {
    struct {
        const char* start;
        const char* find;  // element to stand on first ("" = none, inside <r>)
        const char* value;
        int flags;
        const char* result;
    } const cases[] = {
        {"<r><a/></r>", "a", "", MarkupDoc::AddNoLines, "<r><a/><x/></r>"},
        {"<r><a/></r>", "a", "", MarkupDoc::AddSpaceSlash, "<r><a/><x />\r\n</r>"},
        {"<r><a/></r>", "a", "", MarkupDoc::AddBefore, "<r><x/>\r\n<a/></r>"},
        {"<r><a/><b/></r>", "b", "", MarkupDoc::AddBefore, "<r><a/><x/>\r\n<b/></r>"},
        {"<r><a/>\r\n<b/></r>", "a", "", 0, "<r><a/>\r\n<x/>\r\n<b/></r>"},
        {"<r><a/></r>", "", "", MarkupDoc::AddBefore, "<r><x/>\r\n<a/></r>"},
        {"<r>\r\n<a/></r>", "", "", MarkupDoc::AddBefore, "<r>\r\n<x/>\r\n<a/></r>"},
        {"<r><a/></r>", "a", "1<2&", 0, "<r><a/><x>1&lt;2&amp;</x>\r\n</r>"},
        {"<r><a/></r>", "a", "'\"", MarkupDoc::EscapeQuotes, "<r><a/><x>&apos;&quot;</x>\r\n</r>"},
        {"<r><a/></r>", "a", "&amp; & <", MarkupDoc::EscapeKeepRefs,
         "<r><a/><x>&amp; &amp; &lt;</x>\r\n</r>"},
        {"<r><a/></r>", "a", "a]]>b", MarkupDoc::AddAsCData,
         "<r><a/><x><![CDATA[a]]]]><![CDATA[>b]]></x>\r\n</r>"},
        {"<r><a/></r>", "a", "", MarkupDoc::AddNoEnd, "<r><a/><x>\r\n</r>"},
        {"<r><a/></r>", "a", "", MarkupDoc::AddAsChild, "<r><a>\r\n<x/>\r\n</a></r>"},
        {"<r><a/></r>", "a", "", MarkupDoc::AddAsChild | MarkupDoc::AddNoLines,
         "<r><a><x/></a></r>"},
        {"<r><a></a></r>", "a", "", MarkupDoc::AddAsChild, "<r><a>\r\n<x/>\r\n</a></r>"},
        {"<r>", "", "", 0, "<r>\r\n<x/>\r\n</r>"},  // the unended parent gets its end tag
        {"", nullptr, "", 0, "<x/>\r\n"},
        {"<r/>", nullptr, "", 0, "<r/><x/>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + flags " + std::to_string(c.flags));
        MarkupDoc doc(c.start);
        if (c.find != nullptr) {
            ASSERT_TRUE(doc.FindElement("r") || !*c.start);
            doc.IntoElement();
            if (*c.find) {
                ASSERT_TRUE(doc.FindElement(c.find));
            }
        } else if (*c.start) {
            ASSERT_TRUE(doc.FindElement());
        }
        // The value goes into the new element's text. AddNoEnd writes a start tag only, and
        // AddAsChild adds under the current element.
        ASSERT_TRUE(doc.AddElement("x", c.value, c.flags));
        EXPECT_EQ(doc.GetDoc(), c.result);
        EXPECT_EQ(test::CheckMarkupInvariant(doc), "");
        // The cursor: a sibling add stands on the new element, a child add keeps its place.
        const int32_t added =
            (c.flags & MarkupDoc::AddAsChild) ? doc.ChildPosition() : doc.MainPosition();
        EXPECT_EQ(doc.GetDoc().compare(doc.Index()[added].start, 2, "<x"), 0);
    }
}

TEST(MarkupAdd, Refusals) {
    MarkupDoc doc("<r><a/></r>");
    doc.FindElement("r");
    doc.IntoElement();
    // Inside r nothing is found yet, so there is no element to add a child to.
    EXPECT_FALSE(doc.AddElement("x", {}, MarkupDoc::AddAsChild));  // no current element
    EXPECT_FALSE(doc.AddElement("x", "v", MarkupDoc::AddNoEnd));
    // Empty names, names with a blank, '>' or '/', and names starting with a digit are refused. So
    // is a value holding a NUL byte, and AddNoEnd with a value.
    for (const char* bad : {"", "a b", "a>", "1a", "/a", "a/"}) EXPECT_FALSE(doc.AddElement(bad));
    EXPECT_FALSE(doc.AddElement("x", std::string_view("a\0b", 3)));
    // While DocReadingFile is set, every edit is refused. The text and index stay exactly as they
    // were.
    doc.SetDocFlags(MarkupDoc::DocReadingFile);
    EXPECT_FALSE(doc.AddElement("x"));
    EXPECT_FALSE(doc.SetAttribute("n", "v"));
    EXPECT_FALSE(doc.RemoveElement());
    doc.SetDocFlags(0);
    EXPECT_EQ(doc.GetDoc(), "<r><a/></r>");
    EXPECT_EQ(test::CheckMarkupInvariant(doc), "");
}

// One edit with its attributes writes what AddElement and a SetAttribute each would.
TEST(MarkupAdd, AnEmptyElementWithItsAttributesInOneEdit) {
    const std::string start =
        "<data>\r\n<zhanggui name=\"a\">\r\n<baobei id=\"1\"/>\r\n</zhanggui>\r\n"
        "<zhanggui name=\"b\"/>\r\n</data>";
    const std::string title = "a \"q\" & <b> 'c'";
    // The lambda enters the zhanggui named keeper and, when last is set, moves to its last baobei.
    // Account "b" has no baobei, so its cursor stays before the first child.
    auto into = [](MarkupDoc& doc, const char* keeper, bool last) {
        doc.FindElement("data");
        doc.IntoElement();
        // The empty body is deliberate: the loop stops on the matching account or when none is
        // left.
        while (doc.FindElement("zhanggui") && doc.GetAttribute("name") != keeper) {
        }
        doc.IntoElement();
        while (last && doc.FindElement("baobei")) {
        }
    };
    for (const char* keeper : {"a", "b"}) {
        SCOPED_TRACE(keeper);
        MarkupDoc one(start);
        MarkupDoc steps(start);
        into(one, keeper, true);
        into(steps, keeper, true);
        ASSERT_TRUE(one.AddEmptyElement(
            "baobei", {{"name", title}, {"link", "http://x/?a=1&b=2"}, {"id", "2"}}));
        ASSERT_TRUE(steps.AddElement("baobei") && steps.SetAttribute("name", title) &&
                    steps.SetAttribute("link", "http://x/?a=1&b=2") &&
                    steps.SetAttribute("id", "2"));
        EXPECT_EQ(one.GetDoc(), steps.GetDoc());
        EXPECT_EQ(SameAsReparse(one), "");
        EXPECT_EQ(one.GetAttribute("name"), title);  // the cursor is on the new element
    }
    MarkupDoc doc(start);
    into(doc, "a", true);
    // One bad attribute fails the whole edit, even after a good one, and the text check below
    // shows nothing was written.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"a b", "v"}, {"", "v"}, {"n", std::string("a\0b", 3)}})
        EXPECT_FALSE(doc.AddEmptyElement("baobei", {{"id", "3"}, {name, value}})) << name;
    EXPECT_FALSE(doc.AddEmptyElement("a b", {}));
    EXPECT_EQ(doc.GetDoc(), start);
}

TEST(MarkupSetAttribute, EscapesReplacesInPlaceAndKeepsTheTagIntact) {
    // A new attribute goes before "/>", " />" or ">". An existing one is rewritten in place in
    // double quotes, and a name without a value gets one. All five special characters are escaped.
    struct {
        const char* start;
        const char* name;
        const char* value;
        const char* result;
    } const cases[] = {
        {"<zhanggui/>", "name", "x", "<zhanggui name=\"x\"/>"},
        {"<a />", "n", "x", "<a n=\"x\" />"},
        {"<a>t</a>", "n", "x", "<a n=\"x\">t</a>"},
        {"<a x=\"1\" y='2' z=3>t</a>", "y", "new", "<a x=\"1\" y=\"new\" z=3>t</a>"},
        {"<a x=\"1\" y='2' z=3>t</a>", "z", "", "<a x=\"1\" y='2' z=\"\">t</a>"},
        {"<a b c=\"1\"/>", "b", "v", "<a b=\"v\" c=\"1\"/>"},
        {"<a p=\"1\"/>", "p", "\"<&>'", "<a p=\"&quot;&lt;&amp;&gt;&apos;\"/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        MarkupDoc doc(std::string("<r>") + c.start + "<n/></r>");
        doc.FindElement("r");
        doc.IntoElement();
        ASSERT_TRUE(doc.FindElement());
        ASSERT_TRUE(doc.SetAttribute(c.name, c.value));
        EXPECT_EQ(doc.GetDoc(), std::string("<r>") + c.result + "<n/></r>");
        EXPECT_EQ(doc.GetAttribute(c.name), c.value);
        EXPECT_EQ(SameAsReparse(doc), "");
    }
    MarkupDoc doc("<a/>");
    doc.FindElement();
    // The number is written in decimal, sign included.
    ASSERT_TRUE(doc.SetAttribute("n", -42));
    EXPECT_EQ(doc.GetDoc(), "<a n=\"-42\"/>");
    // Writes that would change how the tag scans are refused and change nothing.
    MarkupDoc guarded("<r><a b/>x</a></r>");  // `b/` makes this a start tag, not an empty one
    guarded.FindElement("r");
    guarded.IntoElement();
    guarded.FindElement("a");
    EXPECT_FALSE(guarded.SetAttribute("c", "1"));
    EXPECT_FALSE(guarded.SetAttribute("b", "x\x81"));  // a lead byte would swallow the quote
    // An invalid attribute name is refused just as it is for AddElement.
    EXPECT_FALSE(guarded.SetAttribute("bad name", "1"));
    EXPECT_EQ(guarded.GetDoc(), "<r><a b/>x</a></r>");
    EXPECT_EQ(SameAsReparse(guarded), "");
}

TEST(MarkupRemove, TakesTheLineBreakAndMovesTheCursorBack) {
    MarkupDoc doc("<z n=\"a\">\r\n<b n=\"1\"/>\r\n<b n=\"2\"/>\r\n<b n=\"3\"/>\r\n</z>");
    doc.FindElement("z");
    doc.IntoElement();
    ASSERT_TRUE(doc.FindElement("b"));
    // Removing the first child takes its line break too and sets MainPosition to 0, so the next
    // FindElement returns the new first child.
    ASSERT_TRUE(doc.RemoveElement());
    EXPECT_EQ(doc.MainPosition(), 0);
    EXPECT_EQ(doc.GetDoc(), "<z n=\"a\">\r\n<b n=\"2\"/>\r\n<b n=\"3\"/>\r\n</z>");
    EXPECT_EQ(SameAsReparse(doc), "");
    ASSERT_TRUE(doc.FindElement("b"));
    EXPECT_EQ(doc.GetAttribute("n"), "2");
    ASSERT_TRUE(doc.FindElement("b"));
    ASSERT_TRUE(doc.RemoveElement());  // the last: the cursor goes to the one before
    EXPECT_EQ(doc.GetAttribute("n"), "2");
    EXPECT_EQ(SameAsReparse(doc), "");
    EXPECT_FALSE(doc.FindElement("b"));
    // Clearing as the profile store does leaves the start tag's own line break.
    MarkupDoc clear(doc.GetDoc());
    clear.FindElement("z");
    clear.IntoElement();
    while (clear.FindElement("b")) ASSERT_TRUE(clear.RemoveElement());
    EXPECT_EQ(clear.GetDoc(), "<z n=\"a\">\r\n</z>");
    EXPECT_EQ(SameAsReparse(clear), "");
    EXPECT_EQ(test::CheckMarkupInvariant(clear), "");
    // And the emptied parent takes new children the usual way.
    ASSERT_TRUE(clear.AddElement("b"));
    EXPECT_EQ(clear.GetDoc(), "<z n=\"a\">\r\n<b/>\r\n</z>");
}

TEST(MarkupRemove, ReleasesTheWholeSubtreeAndKeepsLaterOffsets) {
    MarkupDoc doc("<r><a><b><c/></b></a> text <d x=\"1\"/></r>");
    doc.FindElement("r");
    doc.IntoElement();
    doc.FindElement("a");
    // Removing the first child leaves MainPosition at 0, so this passes only when the removal
    // succeeded as expected.
    EXPECT_FALSE(doc.RemoveElement() && doc.MainPosition() != 0);
    EXPECT_EQ(doc.GetDoc(), "<r> text <d x=\"1\"/></r>");
    EXPECT_EQ(SameAsReparse(doc), "");
    int released = 0;
    // Released records are chained through next from FreedListHead: here a, b and c.
    for (int32_t r = doc.FreedListHead(); r; r = doc.Index()[r].next) ++released;
    EXPECT_EQ(released, 3);
    ASSERT_TRUE(doc.FindElement("d"));
    EXPECT_EQ(doc.GetAttribute("x"), "1");
    // Released records are not handed out again before the next parse.
    const int32_t next = doc.NextFreeIndex();
    ASSERT_TRUE(doc.AddElement("e"));
    EXPECT_EQ(doc.MainPosition(), next);
    // An empty document has no current element to remove.
    EXPECT_FALSE(MarkupDoc().RemoveElement());
}

TEST(MarkupEdit, EditsInsideANestedDocumentPatchEveryLaterElement) {
    MarkupDoc doc(
        "<data>\r\n<z n=\"a\">\r\n<b/>\r\n</z>\r\n<z n=\"b\">\r\n<b id=\"1\"/>\r\n</z>\r\n</data>");
    doc.FindElement("data");
    doc.IntoElement();
    doc.FindElement("z");
    // Lengthening the first z's tag shifts every later element, so each edit is checked against a
    // fresh parse.
    ASSERT_TRUE(doc.SetAttribute("n", "a much longer name"));
    EXPECT_EQ(SameAsReparse(doc), "");
    doc.IntoElement();
    ASSERT_TRUE(doc.FindElement("b"));
    ASSERT_TRUE(doc.AddElement("b", {}, MarkupDoc::AddBefore));
    EXPECT_EQ(SameAsReparse(doc), "");
    ASSERT_TRUE(doc.SetAttribute("k", "v"));
    EXPECT_EQ(SameAsReparse(doc), "");
    // A fresh parse of the final text must still find the second z's original b with its id.
    MarkupDoc check(doc.GetDoc());
    check.FindElement("data");
    check.IntoElement();
    check.FindElement("z");
    check.FindElement("z");
    check.IntoElement();
    ASSERT_TRUE(check.FindElement("b"));
    EXPECT_EQ(check.GetAttribute("id"), "1");
}

}  // namespace
}  // namespace sorvane
