// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes into a MarkupDoc, then a byte-driven run of finds, adds, attribute sets and
// removes; after the parse and after every step the index must agree with the text.
// Input: one byte of options, one byte giving the number of step bytes, the step bytes, and
// the rest as the document text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "profile/MarkupDoc.h"
#include "profile/MarkupInvariant.h"
#include "profile/MarkupScanner.h"

namespace {

// Eight names, picked by bits 3 to 5 of a step byte; adds and attribute sets swap the empty one
// for "e" or "n", while finds and attribute reads take it as it is.
constexpr std::string_view kNames[] = {"data", "zhanggui",  "baobei", "a",
                                       "b",    "x\x81\x5C", "",       "/a"};
// Eight values, picked by bits 5 to 7; bit 5 also belongs to the name choice, so name and value
// are not chosen apart: step byte 0x2B runs case 3 with name 5 and value 1.
constexpr std::string_view kValues[] = {"",     "v",          "<&>\"'", "\x81\x5C\x81[",
                                        "]]>x", "&amp;&#65;", "a\x81",  "1>2"};
// Bit n of an add's flag byte adds entry n; bit 7 also decides that the value is passed, so an add
// with a value always carries EscapeKeepRefs.
constexpr int kAddFlags[] = {
    sorvane::MarkupDoc::AddAsCData,    sorvane::MarkupDoc::AddNoLines,
    sorvane::MarkupDoc::AddSpaceSlash, sorvane::MarkupDoc::AddNoEnd,
    sorvane::MarkupDoc::AddBefore,     sorvane::MarkupDoc::AddAsChild,
    sorvane::MarkupDoc::EscapeQuotes,  sorvane::MarkupDoc::EscapeKeepRefs,
};

// Value positions count only when both sides have one, since hasValue is compared first; valueAmp
// is left out of the comparison.
bool SameAttribute(const sorvane::MarkupAttribute& a, const sorvane::MarkupAttribute& b) {
    return a.nameStart == b.nameStart && a.nameEnd == b.nameEnd &&
           a.nameInnerStart == b.nameInnerStart && a.nameInnerEnd == b.nameInnerEnd &&
           a.hasValue == b.hasValue && a.lastTokenEnd == b.lastTokenEnd &&
           (!a.hasValue || (a.valueStart == b.valueStart && a.valueEnd == b.valueEnd &&
                            a.tokenStart == b.tokenStart && a.tokenEnd == b.tokenEnd));
}

// Every tag's attributes read the quick way and the general way give the same tokens, and a
// value said to hold no '&' holds none.
void CheckAttributeReading(const sorvane::MarkupDoc& doc) {
    const char* text = doc.GetDoc().c_str();
    for (int32_t i = 1; i < doc.NextFreeIndex(); ++i) {
        const sorvane::ElementPos& e = doc.Index()[i];
        if (e.flags & sorvane::ElementPos::kReleased) continue;
        // Both readers get the same span, from one past the element's start to the end of its
        // start tag, and are stepped in lockstep below.
        sorvane::MarkupAttributeReader quick(text, e.start + 1, e.start + e.StartTagLength());
        sorvane::MarkupAttributeReader general(text, e.start + 1, e.start + e.StartTagLength());
        sorvane::MarkupAttribute a;
        sorvane::MarkupAttribute b;
        while (true) {
            const bool more = quick.Next(a);
            if (more != general.NextGeneral(b) || (more && !SameAttribute(a, b))) {
                std::fprintf(stderr, "attribute readings differ in element %d\n", i);
                std::abort();
            }
            if (!more) break;
            // A negative valueAmp claims the value has no '&'; the value's own bytes are searched
            // to hold the reader to that claim.
            if (a.hasValue && a.valueAmp < 0 &&
                std::string_view(text + a.valueStart, a.valueEnd - a.valueStart).find('&') !=
                    std::string_view::npos) {
                std::fprintf(stderr, "an '&' went unseen in element %d\n", i);
                std::abort();
            }
        }
        // Ending together is not enough: where each reader stopped must match as well.
        if (quick.LastTokenEnd() != general.LastTokenEnd()) std::abort();
    }
}

// An empty text from the invariant check means the index agrees with the document.
void Check(const sorvane::MarkupDoc& doc, const char* after) {
    const std::string broken = sorvane::test::CheckMarkupInvariant(doc);
    if (broken.empty()) return;
    std::fprintf(stderr, "invariant broken after %s: %s\n", after, broken.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using sorvane::MarkupDoc;
    const uint8_t options = size > 0 ? data[0] : 0;
    // Bytes 01 03 a b c t e x t give ignore-case, three step bytes and the text "text"; with
    // data[1] = 200 and ten bytes in all, steps clamps to eight and the text is empty.
    const std::size_t steps = size > 1 ? std::min<std::size_t>(data[1], size - 2) : 0;
    // With two bytes or fewer, steps is zero, so the null pointer is never read.
    const uint8_t* step = size > 2 ? data + 2 : nullptr;
    const std::size_t textStart = std::min<std::size_t>(size, 2 + steps);
    const std::string_view text(reinterpret_cast<const char*>(data) + textStart, size - textStart);

    MarkupDoc doc;
    if (options & 1) doc.SetDocFlags(MarkupDoc::DocIgnoreCase);
    doc.SetDoc(text);
    Check(doc, "parse");
    // The parse report may pass its cap by at most 200 bytes.
    if (doc.GetResult().size() > MarkupDoc::kReportCap + 200) std::abort();
    CheckAttributeReading(doc);

    for (std::size_t i = 0; i < steps; ++i) {
        const uint8_t b = step[i];
        const std::string_view name = kNames[(b >> 3) & 7];
        const std::string_view value = kValues[(b >> 5) & 7];
        switch (b & 7) {
            case 0:
                doc.FindElement(name);
                break;
            case 1:
                doc.FindElement();
                break;
            case 2:
                doc.IntoElement();
                break;
            case 3: {
                // An add takes the next step byte as its flags and skips it as a step; as the last
                // step it gets no flags.
                const uint8_t f = i + 1 < steps ? step[++i] : 0;
                int flags = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    if (f & (1 << bit)) flags |= kAddFlags[bit];
                }
                doc.AddElement(name.empty() ? "e" : name, (f & 0x80) ? value : "", flags);
                break;
            }
            case 4:
                doc.SetAttribute(name.empty() ? "n" : name, value);
                break;
            case 5:
                doc.RemoveElement();
                break;
            case 6: {
                const std::string got = doc.GetAttribute(name);
                // With no main position, any attribute read must come back empty.
                if (!doc.MainPosition() && !got.empty()) std::abort();
                break;
            }
            case 7:
                // Parses the document's own text again; the copy keeps the argument apart from the
                // text SetDoc replaces.
                doc.SetDoc(std::string(doc.GetDoc()));
                break;
        }
        Check(doc, "a step");
        CheckAttributeReading(doc);
    }
    return 0;
}
