// SPDX-License-Identifier: GPL-3.0-or-later
// Any texts in the rows of an export: the CSV that comes out reads back, through a reader as
// a spreadsheet's, into the same rows, each cell as shown (a formula-like one behind its
// apostrophe).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/CodePageConverter.h"
#include "record/ResultsCsv.h"

namespace {

// RFC 4180, as a spreadsheet reads it: fields split at commas, records at CR LF, quoted
// fields taking anything with "" for a quote. False for a file that is no such CSV.
bool ReadCsv(std::string_view text, std::vector<std::vector<std::string>>& records) {
    std::vector<std::string> record;
    std::string field;
    std::size_t i = 0;
    for (;;) {
        field.clear();
        if (i < text.size() && text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size()) return false;
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '"')
                field += text[i++];
        }
        record.push_back(field);
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        if (text.substr(i, 2) != "\r\n") return false;
        i += 2;
        records.push_back(record);
        record.clear();
        if (i == text.size()) return true;
    }
}

std::string Shown(const std::string& gbk) {
    const std::string utf8 = sorvane::GbkToUtf8(gbk);
    if (!utf8.empty() && std::string_view("=+-@\t\r").find(utf8.front()) != std::string_view::npos)
        return "'" + utf8;
    return utf8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Fields are split at byte 0x1F, rows at 0x1E; eight fields a row.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<sorvane::ResultRow> rows;
    std::vector<std::string> fields;
    std::string field;
    auto endRow = [&] {
        fields.resize(8);
        rows.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6],
                        fields[7]});
        fields.clear();
    };
    for (const char c : input) {
        if (c == '\x1f' || c == '\x1e') {
            fields.push_back(field);
            field.clear();
            if (c == '\x1e') endRow();
        } else {
            field += c;
        }
    }
    if (!field.empty() || !fields.empty()) {
        fields.push_back(field);
        endRow();
    }

    const std::string csv = sorvane::ResultsCsv(rows);
    if (csv.compare(0, 3, "\xEF\xBB\xBF") != 0) std::abort();
    std::vector<std::vector<std::string>> records;
    if (!ReadCsv(std::string_view(csv).substr(3), records)) std::abort();
    if (records.size() != rows.size() + 1) std::abort();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const sorvane::ResultRow& row = rows[r];
        const std::vector<std::string> expected = {
            Shown(row.name),     Shown(row.status),     Shown(row.id),       Shown(row.link),
            Shown(row.position), Shown(row.rankChange), Shown(row.previous), Shown(row.checkedAt)};
        if (records[r + 1] != expected) std::abort();
    }
    return 0;
}
