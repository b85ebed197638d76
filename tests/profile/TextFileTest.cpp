// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing whole text files: detection, conversion, report, atomic replacement.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/AtomicFileWriter.h"
#include "profile/MarkupDoc.h"
#include "profile/TextFile.h"
#include "support/MarketSimProcess.h"

using namespace sorvane;
using sorvane::test::ReadFile;
using sorvane::test::TempDir;
using sorvane::test::WriteFile;

namespace {

// 中文 in each form.
const std::string kGbk = "\xD6\xD0\xCE\xC4";
const std::string kUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";
const std::string kUtf16Le = std::string("\x2D\x4E\x87\x65", 4);
const std::string kUtf16Be = std::string("\x4E\x2D\x65\x87", 4);

// A zero byte after each ASCII byte for little-endian, before it for big-endian, which gives that
// character's UTF-16 unit; only ASCII input comes out right.
std::string Widen(const std::string& ascii, bool bigEndian) {
    std::string out;
    for (const char c : ascii) {
        if (bigEndian) out += '\0';
        out += c;
        if (!bigEndian) out += '\0';
    }
    return out;
}

// Counts entries, so a leftover temporary file shows up as one too many.
std::size_t FilesIn(const std::string& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

}  // namespace

// The read length counts units after any mark: bytes for 8-bit text, 16-bit units for UTF-16. For
// example <a>, 6 UTF-8 bytes and </a> make 13, while the same text as GBK makes converted_to
// length 11 (3 + 4 + 4).
TEST(ReadTextFile, DetectsAndConverts) {
    const std::string gbkDecl = R"(<?xml version="1.0" encoding="gbk"?>)";
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
        std::string report;
        uint32_t flags;
        bool savesBack;  // writing the text with the flags gives the same bytes
    } cases[] = {
        {"empty file", "", "", R"(<read encoding="" length="0"/>)", 0, true},
        {"UTF-8 mark", "\xEF\xBB\xBF<a>" + kUtf8 + "</a>", "<a>" + kGbk + "</a>",
         R"(<bom/><read encoding="UTF-8" length="13"/><converted_to encoding="" length="11"/>)",
         MarkupDoc::DocUtf8Preamble, true},
        {"UTF-16LE mark", "\xFF\xFE" + Widen("<a>", false) + kUtf16Le + Widen("</a>", false),
         "<a>" + kGbk + "</a>",
         R"(<bom/><read encoding="UTF-16LE" length="9"/><converted_to encoding="" length="11"/>)",
         MarkupDoc::DocUtf16LeFile, true},
        {"UTF-16BE mark", "\xFE\xFF" + Widen("<a>", true) + kUtf16Be + Widen("</a>", true),
         "<a>" + kGbk + "</a>",
         R"(<bom/><read encoding="UTF-16BE" length="9"/><endian_swap/>)"
         R"(<converted_to encoding="" length="11"/>)",
         MarkupDoc::DocUtf16BeFile, true},
        {"mark only", "\xEF\xBB\xBF", "", R"(<bom/><read encoding="UTF-8" length="0"/>)",
         MarkupDoc::DocUtf8Preamble, true},
        {"GBK declared", gbkDecl + "<a>" + kGbk + "</a>", gbkDecl + "<a>" + kGbk + "</a>",
         R"(<read encoding="gbk" length="47"/>)", 0, true},
        {"undeclared UTF-8", "<a>" + kUtf8 + "</a>", "<a>" + kGbk + "</a>",
         R"(<read encoding="UTF-8" length="13"/><converted_to encoding="" length="11"/>)", 0, true},
        {"undeclared GBK markup: kept and saved as GBK", "<a>" + kGbk + "</a>",
         "<a>" + kGbk + "</a>", R"(<read encoding="GBK" length="11"/>)", kDocGbkFile, true},
        {"undeclared GBK past the sample", "<a>" + std::string(1100, 'x') + kGbk + "</a>",
         "<a>" + std::string(1100, 'x') + kGbk + "</a>", R"(<read encoding="GBK" length="1111"/>)",
         kDocGbkFile, true},
        {"unknown encoding",
         R"(<?xml encoding="klingon"?>)"
         "\xFF\x01",
         R"(<?xml encoding="klingon"?>)"
         "\xFF\x01",
         R"(<read encoding="klingon" length="28"/>)", 0, true},
        {"no converter here",
         R"(<?xml encoding="x-mac-japanese"?>)"
         "\x82\xA0",
         R"(<?xml encoding="x-mac-japanese"?>)"
         "\x82\xA0",
         R"(<read encoding="x-mac-japanese" length="35"/>)", 0, true},
        {"plain ASCII", "no markup", "no markup",
         R"(<read encoding="UTF-8" length="9"/><utf8_detection/>)", 0, true},
        {"undeclared, not markup, GBK that fails the check", "x\xB0\xA1y", "x\xB0\xA1y",
         R"(<read encoding="" length="4"/><utf8_detection/>)", 0, false},
        {"undeclared, not markup, UTF-8", " " + kUtf8, " " + kGbk,
         R"(<read encoding="UTF-8" length="7"/><utf8_detection/>)"
         R"(<converted_to encoding="" length="5"/>)",
         0, false},
        {"UTF-16LE without mark", Widen("<a>b</a>", false), "<a>b</a>",
         R"(<read encoding="UTF-8" length="16"/><nulls_removed count="8"/>)"
         R"(<converted_to encoding="" length="8"/>)",
         0, false},
        {"NULs in 8-bit text", std::string("<a>\0b</a>\0", 10), "<a>b</a>",
         R"(<read encoding="UTF-8" length="10"/><nulls_removed count="2"/>)"
         R"(<converted_to encoding="" length="8"/>)",
         0, false},
    };
    TempDir dir;
    const std::string path = dir.path() + "f.xml";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFile(path, c.bytes));
        std::string text = "stale";
        std::string report;
        // What an earlier file left in the flags must go.
        uint32_t flags = MarkupDoc::DocUtf16BeFile | kDocGbkFile;
        ASSERT_TRUE(ReadTextFile(path, text, &report, &flags));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(report, c.report);
        EXPECT_EQ(flags, c.flags);
        // Cases without savesBack lose what is needed to rebuild the bytes: removed NULs, or UTF-8
        // found without markup and converted while no flag records it.
        if (!c.savesBack) continue;
        // The flags from the read pick the mark and encoding for the write, which must reproduce
        // the original bytes.
        ASSERT_TRUE(WriteTextFile(path, text, &report, &flags));
        EXPECT_EQ(ReadFile(path), c.bytes) << report;
    }
}

TEST(ReadTextFile, UndeclaredMarkupNeitherUtf8NorGbkIsReadAsUtf8WithLoss) {
    TempDir dir;
    const std::string path = dir.path() + "f.xml";
    // Each tail makes the file invalid both as GBK and as UTF-8, so the read falls back to UTF-8
    // with loss.
    for (const std::string& bad : {std::string("\xFF"), std::string("\x81\x7F"),
                                   std::string("\x81\x20"), std::string("\xB0")}) {
        SCOPED_TRACE(testing::PrintToString(bad));
        ASSERT_TRUE(WriteFile(path, "<a n=\"" + kGbk + "\">" + bad));
        std::string text;
        std::string report;
        uint32_t flags = 0;
        ASSERT_TRUE(ReadTextFile(path, text, &report, &flags));
        // The GBK characters do not survive: read as UTF-8 they are replaced.
        EXPECT_EQ(text.find(kGbk), std::string::npos);
        EXPECT_TRUE(report.starts_with(R"(<read encoding="UTF-8")")) << report;
        EXPECT_NE(report.find("<conversion_loss/>"), std::string::npos) << report;
        // The GBK flag stays clear, so a later save will not write the text as GBK.
        EXPECT_EQ(flags & kDocGbkFile, 0u);
    }
}

TEST(ReadTextFile, MissingFileReportsTheSystemError) {
    TempDir dir;
    std::string text = "stale";
    std::string report;
    uint32_t flags = MarkupDoc::DocUtf8Preamble;
    EXPECT_FALSE(ReadTextFile(dir.path() + "none", text, &report, &flags));
    EXPECT_EQ(text, "");
    // The system's text and errno for a missing file, ENOENT being 2.
    EXPECT_EQ(report, R"(<file_error msg="No such file or directory" n="2"/>)");
    EXPECT_EQ(flags, MarkupDoc::DocUtf8Preamble);  // untouched after a failed open

    // A directory opens but cannot be read.
    EXPECT_FALSE(ReadTextFile(dir.path(), text, &report));
    EXPECT_NE(report.find("<file_error msg="), std::string::npos) << report;
}

TEST(WriteTextFile, EncodingFromDeclarationElseUtf8) {
    TempDir dir;
    const std::string path = dir.path() + "f.xml";
    std::string report;
    // Without a declaration the GBK text is written as UTF-8, and the report lists the conversion
    // before the write.
    ASSERT_TRUE(WriteTextFile(path, "<a>" + kGbk + "</a>", &report));
    EXPECT_EQ(ReadFile(path), "<a>" + kUtf8 + "</a>");
    EXPECT_EQ(report,
              R"(<converted_from encoding="" length="11"/><write encoding="UTF-8" length="13"/>)");

    const std::string latin1 = R"(<?xml encoding="latin1"?>)";
    // With a latin1 declaration the two GBK characters have no latin1 form and become '?', while
    // the last character maps to the single byte E9.
    ASSERT_TRUE(WriteTextFile(path, latin1 + kGbk + "\xA8\xA6", &report));  // 中文 é
    EXPECT_EQ(ReadFile(path), latin1 + "??\xE9");
    EXPECT_NE(report.find("<conversion_loss/>"), std::string::npos) << report;

    // Empty text writes an empty file, with an empty encoding in the report.
    ASSERT_TRUE(WriteTextFile(path, "", &report));
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_EQ(report, R"(<write encoding="" length="0"/>)");
}

TEST(WriteTextFile, OwnerOnlyWhateverTheOldModeAndUmask) {
    TempDir dir;
    const std::string path = dir.path() + "f.xml";
    ASSERT_TRUE(WriteFile(path, "old"));
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // umask is process-wide and is restored right after the call, before any assertion; with it at
    // 0 the new file must still come out 0600, not 0644.
    const mode_t oldMask = ::umask(0);
    const bool ok = WriteTextFile(path, "<new/>");
    ::umask(oldMask);
    ASSERT_TRUE(ok);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

namespace {
// A plain function pointer cannot capture, so the stage to fail is passed through this global.
AtomicFileWriter::Stage g_failing;
bool FailStage(AtomicFileWriter::Stage stage) { return stage == g_failing; }
}  // namespace

TEST(WriteTextFile, AnyFailedStageLeavesTheOldFileAndNoDebris) {
    using Stage = AtomicFileWriter::Stage;
    TempDir dir;
    const std::string path = dir.path() + "f.xml";
    const std::string old = "<old/>";
    ASSERT_TRUE(WriteFile(path, old));
    // Each stage fails in turn; every failure must read as EIO in the report, keep the old content
    // and leave the folder with its single file.
    for (const Stage stage :
         {Stage::Create, Stage::Write, Stage::Flush, Stage::Sync, Stage::Close, Stage::Rename}) {
        SCOPED_TRACE(static_cast<int>(stage));
        g_failing = stage;
        AtomicFileWriter::SetFaultHook(FailStage);
        std::string report;
        const bool ok = WriteTextFile(path, "<new/>", &report);
        AtomicFileWriter::SetFaultHook(nullptr);
        EXPECT_FALSE(ok);
        EXPECT_NE(report.find(R"(<file_error msg="Input/output error" n="5"/>)"), std::string::npos)
            << report;
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_EQ(FilesIn(dir.path()), 1u);
    }
    // A folder that does not exist cannot take the temporary file.
    std::string report;
    // The temporary file cannot be created in a folder that does not exist, so the error is
    // ENOENT.
    EXPECT_FALSE(WriteTextFile(dir.path() + "no/f.xml", "<a/>", &report));
    EXPECT_EQ(report, R"(<file_error msg="No such file or directory" n="2"/>)");
}

TEST(WriteTextFile, FileSizeLimitLeavesTheOldFile) {
    // Root writes to read-only folders, so make the disk refuse through the size limit.
    TempDir dir;
    const std::string path = dir.path() + "f.xml";
    const std::string old = "<old/>";
    ASSERT_TRUE(WriteFile(path, old));
    // The fork keeps the size limit and the ignored signal in the child alone.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // A 4 KB cap against a write of about 100 KB; with SIGXFSZ ignored the write fails with
        // EFBIG instead of killing the child.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string report;
        const bool ok = WriteTextFile(path, "<new>" + std::string(100000, 'x') + "</new>", &report);
        const bool reported = report.find(R"(n="27"/>)") != std::string::npos;  // EFBIG
        ::_exit(!ok && reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent checks that the old file survived and no temporary file was left.
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

namespace {
bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
}  // namespace

TEST(WriteTextFile, ReplacesTheFileALinkLeadsTo) {
    TempDir here;
    TempDir there;
    const std::string link = here.path() + "f.xml";
    const std::string target = there.path() + "real.xml";
    const std::string relative =
        std::filesystem::relative(target, here.path()).string();  // "../xyz/real.xml"
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // (link, what it holds)
        bool targetExists;
    } cases[] = {
        {"absolute", {{link, target}}, true},
        {"relative to the link's folder", {{link, relative}}, true},
        {"a chain through the other folder",
         {{link, there.path() + "hop"}, {there.path() + "hop", "real.xml"}},
         true},
        {"dangling: the target is created", {{link, target}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Links are made before the target, so the dangling case really starts dangling.
        for (const auto& [from, to] : c.links) ASSERT_EQ(::symlink(to.c_str(), from.c_str()), 0);
        if (c.targetExists) {
            ASSERT_TRUE(WriteFile(target, "<old/>"));
        }
        std::string report;
        ASSERT_TRUE(WriteTextFile(link, "<new/>", &report)) << report;
        for (const auto& [from, to] : c.links) {
            EXPECT_TRUE(IsLink(from)) << from;
            EXPECT_EQ(std::filesystem::read_symlink(from).string(), to);
        }
        EXPECT_EQ(ReadFile(target), "<new/>");
        // The link's folder holds only the link.
        EXPECT_EQ(FilesIn(here.path()), 1u);  // no temporary file left on either side
        // The target's folder holds the target plus the hop link in the chain case, which equals
        // the number of links: 1, 1, 2, 1.
        EXPECT_EQ(FilesIn(there.path()), c.links.size());
        // Cleared so the next case can make the same names again.
        for (const auto& [from, to] : c.links) ::unlink(from.c_str());
        ::unlink(target.c_str());
    }

    // Links that go round fail the save, and nothing is created.
    ASSERT_EQ(::symlink("b", (here.path() + "a").c_str()), 0);
    ASSERT_EQ(::symlink("a", (here.path() + "b").c_str()), 0);
    std::string report;
    // a and b point at each other, so following them fails with ELOOP, 40.
    EXPECT_FALSE(WriteTextFile(here.path() + "a", "<new/>", &report));
    EXPECT_EQ(report, R"(<file_error msg="Too many levels of symbolic links" n="40"/>)");
    // Only the two links remain: no temporary file and no target were made.
    EXPECT_EQ(FilesIn(here.path()), 2u);
}
