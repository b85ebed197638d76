// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the result page that shows an item missing from the search, so the seller can show
// it to someone: evidence/<item id>-<UTC time>.html in the profile folder, the five newest
// per item.
#pragma once

#include <string>

namespace sorvane {

class EvidenceStore {
public:
    static constexpr int kKeepPerItem = 5;

    // `folder` ends with a separator; it is created when missing.
    explicit EvidenceStore(std::string folder);

    // Writes `page` (atomically, made Inert) and prunes the item's older pages (and what
    // killed saves left in the folder); returns the new file's
    // path, empty when it could not be written.
    std::string Keep(const std::string& itemId, const std::string& page) const;

    // `page` made safe to open: a policy first that lets it run nothing and load nothing,
    // and no refresh that leads elsewhere; everything else as it came.
    static std::string Inert(const std::string& page);

    // The file-name stem of an item: its ID with every byte but letters, digits, '-' and
    // '_' replaced, so that no ID from a hand-edited profile can reach another folder.
    static std::string SafeStem(const std::string& itemId);

private:
    void Prune(const std::string& stem) const;

    std::string m_folder;
};

}  // namespace sorvane
