// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/ResultsCsv.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/AtomicFileWriter.h"
#include "common/CodePageConverter.h"

namespace sorvane {
namespace {

// A spreadsheet takes a cell that starts with one of these for a formula, which may fetch a
// page or send the sheet's cells away; a leading apostrophe makes it text.
bool ReadsAsFormula(const std::string& cell) {
    // Only the first byte is tested, so a negative number such as -5 is also exported as the text
    // '-5.
    return !cell.empty() &&
           std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
}

void AppendField(std::string& out, const std::string& utf8) {
    // The apostrophe is added before the quoting test, so it ends up inside the quotes when the
    // cell needs them: =A1,B is written as "'=A1,B".
    const std::string cell = ReadsAsFormula(utf8) ? "'" + utf8 : utf8;
    // A cell with no comma, quote, CR or LF is written bare.
    if (cell.find_first_of(",\"\r\n") == std::string::npos) {
        out += cell;
        return;
    }
    out += '"';
    for (const char c : cell) {
        // Each quote inside the cell is doubled within the surrounding quotes: a"b is written as
        // "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void AppendLine(std::string& out, const std::vector<const std::string*>& fields, bool gbk) {
    bool first = true;
    for (const std::string* field : fields) {
        if (!first) out += ',';
        first = false;
        // Row texts are GBK and are converted here so that every field in the file is UTF-8. The
        // header is already UTF-8 and is passed with gbk false.
        AppendField(out, gbk ? GbkToUtf8(*field) : *field);
    }
    out += "\r\n";
}

}  // namespace

std::string ResultsCsv(const std::vector<ResultRow>& rows) {
    static const std::vector<std::string> kHeader = {
        "宝贝名", "宝贝状态", "宝贝ID", "宝贝连接", "搜索位置", "排名变化", "上次状态", "检测时间"};
    // The file starts with the UTF-8 byte-order mark.
    std::string out = "\xEF\xBB\xBF";
    std::vector<const std::string*> fields;
    fields.reserve(std::size(kHeader));
    for (const std::string& h : kHeader) fields.push_back(&h);
    AppendLine(out, fields, false);
    for (const ResultRow& row : rows) {
        // The fields follow the header's column order, not the struct's declaration order, so
        // rankChange comes right after position.
        AppendLine(out,
                   {&row.name, &row.status, &row.id, &row.link, &row.position, &row.rankChange,
                    &row.previous, &row.checkedAt},
                   true);
    }
    return out;
}

bool WriteResultsCsv(const std::string& path, const std::vector<ResultRow>& rows,
                     std::string& error) {
    // What an earlier export killed mid-way left beside the file goes, as the profile's does.
    AtomicFileWriter::RemoveStaleTemps(path);
    // When the path resolves to a different file through a link, temps left beside that target are
    // removed as well.
    std::string target;
    if (AtomicFileWriter::ResolveLinks(path, target) && target != path)
        AtomicFileWriter::RemoveStaleTemps(target);
    const std::string bytes = ResultsCsv(rows);
    AtomicFileWriter writer(path);
    if (writer.Open() && writer.Write(bytes.data(), bytes.size()) && writer.Commit()) return true;
    // An error of 0 from the writer is reported as EIO, so the message always names a reason.
    error = path + ": " + std::strerror(writer.Error() != 0 ? writer.Error() : EIO);
    return false;
}

std::string PositionText(int page, int position) {
    static const std::string kPage = Utf8ToGbk("第");
    static const std::string kPageEnd = Utf8ToGbk("页");
    static const std::string kPlaceEnd = Utf8ToGbk("位");
    // A page of 0 or below gives an empty text whatever the position. The position is appended
    // only when it is above 0: (2,0) gives the page text alone.
    if (page <= 0) return {};
    std::string text = kPage + std::to_string(page) + kPageEnd;
    if (position > 0) text += kPage + std::to_string(position) + kPlaceEnd;
    return text;
}

}  // namespace sorvane
