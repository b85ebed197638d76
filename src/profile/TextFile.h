// SPDX-License-Identifier: GPL-3.0-or-later
// Whole text files in and out of the GBK text held in memory: byte-order marks, encoding
// declarations and UTF-8 detection on reading, the document's own encoding on writing.
#pragma once

#include <cstdint>
#include <string>

namespace sorvane {

// Document flag of this layer, beside the byte-order-mark flags: the file was markup without
// mark or declaration whose bytes were GBK, not UTF-8, so it is read and saved as GBK as it
// is. Clear of every flag MarkupDoc uses.
inline constexpr uint32_t kDocGbkFile = 0x10000;

// Reads the whole file into `text` (emptied first in every case), converted to GBK. True when
// the file was opened and read. `report` (may be null) receives what happened as a string of
// entries such as <read encoding="UTF-8" length="120"/>. After a successful open `flags` (may
// be null; MarkupDoc's document flags) comes back with the byte-order-mark bits (and
// kDocGbkFile) describing the file.
bool ReadTextFile(const std::string& path, std::string& text, std::string* report = nullptr,
                  uint32_t* flags = nullptr);

// Replaces the file with `text` in the encoding that the flags' byte-order mark or the text's
// own declaration names, else GBK when the flags carry kDocGbkFile, else UTF-8. The
// replacement is atomic: on any failure the old file stays whole and the result is false. A
// path that is a symbolic link keeps being one: the file it leads to is replaced.
bool WriteTextFile(const std::string& path, const std::string& text, std::string* report = nullptr,
                   uint32_t* flags = nullptr);

}  // namespace sorvane
