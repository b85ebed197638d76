// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/TextFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "common/AtomicFileWriter.h"
#include "profile/EncodingDetection.h"
#include "profile/MarkupDoc.h"
#include "profile/TextConverter.h"

namespace sorvane {
namespace {

constexpr uint32_t kDocUtf16LeFile = MarkupDoc::DocUtf16LeFile;
constexpr uint32_t kDocUtf8Preamble = MarkupDoc::DocUtf8Preamble;
constexpr uint32_t kDocReadingFile = MarkupDoc::DocReadingFile;
constexpr uint32_t kDocWritingFile = MarkupDoc::DocWritingFile;
constexpr uint32_t kDocUtf16BeFile = MarkupDoc::DocUtf16BeFile;

// Far beyond any profile, and small enough that the text, even doubled by conversion, keeps
// within the 32-bit offsets of the document and of the converter.
constexpr long kMaxFileSize = 1L << 28;
// Only the first 1024 bytes, or the whole file if it is shorter, are read to look for a mark or an
// encoding declaration; Open then seeks back to just past any mark, so the rest is read in one
// piece.
constexpr std::size_t kSampleSize = 1024;

// Each mark ties its bytes to the encoding name that goes into the report and to the document flag
// that reading sets and writing looks for.
struct ByteOrderMark {
    std::string_view bytes;
    const char* encoding;
    uint32_t flag;
};

// Reading takes the first mark the sample starts with, and writing takes the first mark whose flag
// is set. So when flags carry several mark bits, the UTF-8 mark wins and is the one written.
constexpr ByteOrderMark kMarks[] = {
    {"\xEF\xBB\xBF", "UTF-8", kDocUtf8Preamble},
    {"\xFF\xFE", "UTF-16LE", kDocUtf16LeFile},
    {"\xFE\xFF", "UTF-16BE", kDocUtf16BeFile},
};
constexpr uint32_t kMarkFlags = kDocUtf8Preamble | kDocUtf16LeFile | kDocUtf16BeFile;
// What the last read found about the file's encoding; a new read finds it afresh.
constexpr uint32_t kFileFlags = kMarkFlags | kDocGbkFile;
// Set only while a transfer runs (0x40 would be a chunked append, which we never do).
constexpr uint32_t kTransferFlags = kDocReadingFile | kDocWritingFile | 0x40;
// kDocGbkFile must share no bit with these masks: reading clears it through kFileFlags before
// detecting afresh, and both functions keep it when they strip the transfer bits.
static_assert((kDocGbkFile & (kMarkFlags | kTransferFlags | MarkupDoc::DocIgnoreCase)) == 0);

// Closes a file that is still owned when the pointer goes away; ReadTextFile releases it first so
// that it can see fclose's own error.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Entries of the result report, written through the document's own report writer.
class Report {
public:
    void Add(std::string_view entry) { MarkupDoc::AddReportEntry(&m_text, entry, {}, 0); }
    // The length goes into the entry as a 32-bit number. Lengths stay below twice kMaxFileSize
    // (2^29), so the cast cannot overflow.
    void Length(std::string_view entry, std::string_view encoding, std::size_t length) {
        MarkupDoc::AddReportEntry(&m_text, entry, encoding,
                                  MarkupDoc::kReportEncoding | MarkupDoc::kReportLength,
                                  static_cast<int32_t>(length));
    }
    void Count(std::string_view entry, std::size_t count) {
        MarkupDoc::AddReportEntry(&m_text, entry, {}, MarkupDoc::kReportCount,
                                  static_cast<int32_t>(count));
    }
    // The system's text for the error, one line of at most 99 bytes, and its number.
    void FileError(int error) {
        std::string message;
        // When the system has no text for the number, the message stays empty and only the number
        // is reported.
        if (const char* text = strerrordesc_np(error)) message = text;
        // With no line break, find_first_of gives npos and substr keeps the whole text.
        message = message.substr(0, message.find_first_of("\r\n"));
        if (message.size() > 99) message.resize(99);
        MarkupDoc::AddReportEntry(&m_text, "file_error", message,
                                  MarkupDoc::kReportMsg | MarkupDoc::kReportN, error);
    }
    // The detected encoding replaces the one the "read" entry was written with.
    void UpdateReadEncoding(std::string_view encoding) {
        MarkupDoc::AddReportEntry(&m_text, "read", encoding,
                                  MarkupDoc::kReportEncoding | MarkupDoc::kReportUpdate);
    }
    std::string& text() { return m_text; }

private:
    std::string m_text;
};

// Drops NUL bytes or units in place; returns how many went.
template <typename String>
std::size_t RemoveNuls(String& s) {
    // The search comes first so that text without a NUL returns 0 without being rewritten. For
    // example, "a\0b\0" has size 4 before and 2 after, so 2 is returned.
    const std::size_t before = s.size();
    if (s.find(typename String::value_type{0}) == String::npos) return 0;  // memchr for bytes
    std::erase(s, typename String::value_type{0});
    return before - s.size();
}

void NoteNuls(Report& report, std::size_t removed) {
    if (removed > 0) report.Count("nulls_removed", removed);
}

// Converts to the system code page (the empty name) and reports the converted size, plus a loss
// entry when some character had no equivalent.
void ConvertInto(Report& report, std::string_view from, std::string_view bytes, std::string& text) {
    TextConverter converter(from, "");
    converter.Convert(bytes, text);
    report.Length("converted_to", "", text.size());
    if (converter.Lost()) report.Add("conversion_loss");
}

// Open must run before Read. It sets the size, the offset past any mark, the encoding and the
// flags that Read works from.
class Reader {
public:
    Reader(std::FILE* file, uint32_t flags) : m_file(file), m_flags(flags) {}

    // Finds the encoding from the first bytes and positions the stream after any mark.
    bool Open(Report& report) {
        // The size comes from seeking to the end. Anything over kMaxFileSize fails with EFBIG
        // before any byte is read.
        if (std::fseek(m_file, 0, SEEK_END) != 0) return Fail(report);
        const long size = std::ftell(m_file);
        if (size < 0) return Fail(report);
        if (size > kMaxFileSize) return Fail(report, EFBIG);
        m_size = static_cast<std::size_t>(size);
        if (std::fseek(m_file, 0, SEEK_SET) != 0) return Fail(report);
        // The mark bits describe this file; a mark that an earlier file had does not carry.
        m_flags &= ~kFileFlags;
        // An empty file has no mark and no encoding. Read then reports a length of 0 and leaves
        // the text empty.
        if (m_size == 0) return true;

        std::string sample(std::min(m_size, kSampleSize), '\0');
        if (!ReadExactly(sample.data(), sample.size())) return Fail(report);
        for (const ByteOrderMark& mark : kMarks) {
            if (sample.starts_with(mark.bytes)) {
                m_flags |= mark.flag;
                m_encoding = mark.encoding;
                m_position = mark.bytes.size();
                report.Add("bom");
                break;
            }
        }
        // A position of 0 means no mark matched. The declaration in the sample is used next.
        // Markup that declares nothing is provisionally UTF-8, and this case is remembered for the
        // GBK check in Read.
        if (m_position == 0) {
            m_encoding = GetDeclaredEncoding(sample);
            if (m_encoding.empty() && sample[0] == '<') {
                m_encoding = "UTF-8";
                m_undeclaredMarkup = true;
            }
        }
        // Reading the sample moved the stream, so it goes back to the first byte after the mark,
        // or to 0.
        if (std::fseek(m_file, static_cast<long>(m_position), SEEK_SET) != 0) {
            return Fail(report);
        }
        return true;
    }

    bool Read(Report& report, std::string& text) {
        const std::size_t count = m_size - m_position;
        if (count == 0) {
            report.Length("read", m_encoding, 0);
            return true;
        }
        std::string bytes(count, '\0');
        if (!ReadExactly(bytes.data(), count)) return Fail(report);

        // Bytes are paired into units in the mark's order; an odd last byte is dropped by count /
        // 2. For example, 41 00 in a UTF-16LE file gives a = 0x41 and b = 0x00, which makes the
        // unit 0x0041.
        if ((m_flags & (kDocUtf16LeFile | kDocUtf16BeFile)) != 0) {
            const bool bigEndian = (m_flags & kDocUtf16BeFile) != 0;
            std::u16string units(count / 2, u'\0');
            for (std::size_t i = 0; i < units.size(); ++i) {
                const auto a = static_cast<unsigned char>(bytes[2 * i]);
                const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
                units[i] = static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
            }
            // The length is reported in units, before any NUL units are removed.
            report.Length("read", m_encoding, units.size());
            NoteNuls(report, RemoveNuls(units));
            if (bigEndian) report.Add("endian_swap");
            TextConverter converter("UTF-16", "");
            converter.ConvertUnits(units, text);
            report.Length("converted_to", "", text.size());
            if (converter.Lost()) report.Add("conversion_loss");
            return true;
        }

        report.Length("read", m_encoding, count);
        NoteNuls(report, RemoveNuls(bytes));
        // Only undeclared markup can change its mind. The bytes must fail strict UTF-8 and pass as
        // GBK; kDocGbkFile then makes WriteTextFile save them as GBK again.
        if (m_undeclaredMarkup && !IsStrictUtf8(bytes) && IsValidGbk(bytes)) {
            // Markup that names no encoding is taken for UTF-8, but these bytes can only be
            // GBK (a hand edit, an older tool): keep them, and save them as GBK again.
            m_encoding = "GBK";
            m_flags |= kDocGbkFile;
            report.UpdateReadEncoding(m_encoding);
        }
        // An encoding that is unknown, or that equals the system code page, does not differ, so
        // its bytes are kept as they are.
        if (TextConverter::EncodingsDiffer(m_encoding, "")) {
            ConvertInto(report, m_encoding, bytes, text);
            return true;
        }
        text = std::move(bytes);
        // A named encoding reaches this point only when it needs no conversion.
        if (!m_encoding.empty()) return true;

        // Neither mark nor declaration: UTF-8 if the bytes read as UTF-8, else the system
        // code page as they are.
        int multiByte = 0;
        // Pure ASCII is valid UTF-8 with no multi-byte sequence, and its bytes read the same in
        // GBK, so only text with multi-byte sequences is converted.
        const bool utf8 = IsValidUtf8(text.data(), text.size(), &multiByte);
        report.Add("utf8_detection");
        if (utf8) {
            m_encoding = "UTF-8";
            report.UpdateReadEncoding(m_encoding);
            if (multiByte > 0) {
                // ConvertInto writes into text, so the bytes are moved out first to serve as the
                // source.
                const std::string utf8Text = std::move(text);
                ConvertInto(report, m_encoding, utf8Text, text);
            }
        }
        return true;
    }

    uint32_t flags() const { return m_flags; }

private:
    // errno is cleared so that a short read without a system error, such as a file that shrank, is
    // reported as EIO by Fail.
    bool ReadExactly(char* buffer, std::size_t count) {
        errno = 0;
        return std::fread(buffer, 1, count, m_file) == count;
    }

    // The error given wins, then errno, and EIO when neither says anything.
    bool Fail(Report& report, int error = 0) {
        report.FileError(error != 0 ? error : (errno != 0 ? errno : EIO));
        return false;
    }

    std::FILE* m_file;
    uint32_t m_flags;
    std::size_t m_size = 0;
    std::size_t m_position = 0;
    std::string m_encoding;
    bool m_undeclaredMarkup = false;
};

}  // namespace

bool ReadTextFile(const std::string& path, std::string& text, std::string* report,
                  uint32_t* flags) {
    text.clear();
    Report entries;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        entries.FileError(errno);
        if (report != nullptr) *report = std::move(entries.text());
        return false;
    }

    // kDocReadingFile is set only for this read; it and the other transfer bits are stripped from
    // the flags handed back.
    Reader reader(file.get(), (flags != nullptr ? *flags : 0) | kDocReadingFile);
    bool ok = reader.Open(entries) && reader.Read(entries, text);
    // On a failed read the caller gets empty text, not a partial one.
    if (!ok) text.clear();
    // After release the pointer is null, so the deleter does not close the file a second time.
    if (std::fclose(file.release()) != 0) entries.FileError(errno);

    if (report != nullptr) *report = std::move(entries.text());
    if (flags != nullptr) *flags = reader.flags() & ~kTransferFlags;
    return ok;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string* report,
                   uint32_t* flags) {
    const uint32_t docFlags = (flags != nullptr ? *flags : 0) | kDocWritingFile;
    Report entries;
    // Every return after the report has entries goes through here to hand back the report and the
    // flags without the transfer bits.
    auto finish = [&](bool ok) {
        if (report != nullptr) *report = std::move(entries.text());
        if (flags != nullptr) *flags = docFlags & ~kTransferFlags;
        return ok;
    };

    // The writer replaces the file only on Commit. An early return leaves the old file as it was.
    AtomicFileWriter out(path);
    if (!out.Open()) {
        entries.FileError(out.Error());
        return finish(false);
    }
    std::string encoding;
    const ByteOrderMark* mark = nullptr;
    for (const ByteOrderMark& candidate : kMarks) {
        if ((docFlags & candidate.flag) != 0) {
            mark = &candidate;
            break;
        }
    }
    if (mark != nullptr) {
        encoding = mark->encoding;
        if (!out.Write(mark->bytes.data(), mark->bytes.size())) {
            entries.FileError(out.Error());
            return finish(false);
        }
        entries.Add("bom");
    }

    // Without a mark, the encoding comes from the text's own declaration, else GBK when
    // kDocGbkFile is set, else UTF-8. Empty text leaves the encoding empty.
    if (encoding.empty() && !text.empty()) {
        encoding = GetDeclaredEncoding(text);
        if (encoding.empty()) encoding = (docFlags & kDocGbkFile) != 0 ? "GBK" : "UTF-8";
    }

    bool ok = true;
    if (text.empty()) {
        entries.Length("write", encoding, 0);
    } else if (mark != nullptr && mark->flag != kDocUtf8Preamble) {
        std::u16string units;
        TextConverter("", "UTF-16").ConvertToUnits(text, units);
        entries.Length("converted_from", "", text.size());
        const bool bigEndian = mark->flag == kDocUtf16BeFile;
        if (bigEndian) entries.Add("endian_swap");
        std::string bytes(units.size() * 2, '\0');
        for (std::size_t i = 0; i < units.size(); ++i) {
            const auto hi = static_cast<char>(units[i] >> 8);
            const auto lo = static_cast<char>(units[i] & 0xFF);
            bytes[2 * i] = bigEndian ? hi : lo;
            bytes[2 * i + 1] = bigEndian ? lo : hi;
        }
        ok = out.Write(bytes.data(), bytes.size());
        if (ok) entries.Length("write", encoding, units.size());
    } else if (!TextConverter::EncodingsDiffer("", encoding)) {
        ok = out.Write(text.data(), text.size());
        if (ok) entries.Length("write", encoding, text.size());
    } else {
        std::string bytes;
        TextConverter converter("", encoding);
        converter.Convert(text, bytes);
        entries.Length("converted_from", "", text.size());
        if (converter.Lost()) entries.Add("conversion_loss");
        ok = out.Write(bytes.data(), bytes.size());
        if (ok) entries.Length("write", encoding, bytes.size());
    }
    // Commit runs only when every write succeeded, so a failed save never replaces the old file.
    if (ok) ok = out.Commit();
    if (!ok) entries.FileError(out.Error());
    return finish(ok);
}

}  // namespace sorvane
