// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/TextConverter.h"

#include "common/CodePageConverter.h"
#include "profile/CharsetTable.h"

namespace sorvane {
namespace {

// The system code page stands in for an empty name; unknown and unconvertible code pages
// become kCodePageUnknown so that callers leave such bytes alone.
int Resolve(std::string_view name) {
    int codePage = CodePageFromName(name);
    if (codePage == kCodePageSystem) codePage = kCodePageGbk;
    if (codePage == kCodePageUnknown || !CodePageConverter::IsSupported(codePage)) {
        return kCodePageUnknown;
    }
    return codePage;
}

bool ReportsLoss(int codePage) {
    switch (codePage) {
        case 50220:
        case 50221:
        case 50222:
        case 50225:
        case 50227:
        case 50229:
        case 52936:
        case 54936:
        case 65000:
        case 65001:
            return false;
        default:
            return codePage < 57002 || codePage > 57011;
    }
}

}  // namespace

TextConverter::TextConverter(std::string_view fromEncoding, std::string_view toEncoding)
    : m_nFrom(Resolve(fromEncoding)), m_nTo(Resolve(toEncoding)) {}

bool TextConverter::EncodingsDiffer(std::string_view a, std::string_view b) {
    const int from = Resolve(a);
    const int to = Resolve(b);
    return from != kCodePageUnknown && to != kCodePageUnknown && from != to;
}

bool TextConverter::ConvertUnits(std::u16string_view in, std::string& out) {
    m_bLost = false;
    bool lost = false;
    if (!CodePageConverter::FromUtf16(m_nTo, in, out, &lost)) return false;
    m_bLost = lost && ReportsLoss(m_nTo);
    return true;
}

bool TextConverter::ConvertToUnits(std::string_view in, std::u16string& out) {
    // Decoding replaces what it cannot read; only the encoding side reports loss.
    m_bLost = false;
    return CodePageConverter::ToUtf16(m_nFrom, in, out);
}

bool TextConverter::Convert(std::string_view in, std::string& out) {
    m_bLost = false;
    bool unmappable = false;
    if (!CodePageConverter::Convert(m_nFrom, m_nTo, in, out, nullptr, &unmappable)) return false;
    m_bLost = unmappable && ReportsLoss(m_nTo);
    return true;
}

}  // namespace sorvane
