// SPDX-License-Identifier: GPL-3.0-or-later
// The document's file operations, on the text file layer.
#include <string>
#include <utility>

#include "profile/MarkupDoc.h"
#include "profile/TextFile.h"

namespace sorvane {

bool MarkupDoc::Load(const std::string& path) {
    if (m_nDocFlags & (DocReadingFile | DocWritingFile)) return false;
    std::string text;
    std::string report;
    uint32_t flags = m_nDocFlags;
    const bool read = ReadTextFile(path, text, &report, &flags);
    m_nDocFlags = flags;
    if (!read) {
        // An empty document: every search finds nothing.
        SetDoc(nullptr);
        m_strResult = std::move(report);
        return false;
    }
    // The file entries come first; the parse appends its own.
    m_strDoc = std::move(text);
    m_strResult = std::move(report);
    return Parse();
}

bool MarkupDoc::Save(const std::string& path) {
    if (m_nDocFlags & (DocReadingFile | DocWritingFile)) return false;
    return WriteTextFile(path, m_strDoc, &m_strResult, &m_nDocFlags);
}

}  // namespace sorvane
