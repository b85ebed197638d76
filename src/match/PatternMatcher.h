// SPDX-License-Identifier: GPL-3.0-or-later
// Perl-syntax patterns over GBK bytes, with the program's one option set. Subjects are whole
// pages or short match texts; every use compiles its own pattern on the calling thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace sorvane {

// Option bits of a compiled pattern.
enum PatternOption : unsigned {
    IgnoreCase = 1u << 0,         // ASCII letters only; bytes 0x80 and above match themselves
    AllMatches = 1u << 1,         // go on after each match to the end of the subject
    KeepAllSubmatches = 1u << 2,  // record every match, not only the last
};

// The set every pattern of the program is compiled with.
inline constexpr unsigned kProgramPatternOptions = IgnoreCase | AllMatches | KeepAllSubmatches;

struct Match {
    std::size_t begin = 0;  // byte offsets in the subject
    std::size_t end = 0;
    std::string text;
};

using MatchList = std::vector<Match>;

// Compile once, scan many subjects: MatchAll keeps its match data with the compiled pattern.
class PatternMatcher {
public:
    // Pattern and subject are taken up to their first NUL byte.
    explicit PatternMatcher(std::string_view pattern, unsigned options = kProgramPatternOptions);
    ~PatternMatcher();
    PatternMatcher(PatternMatcher&& other) noexcept;
    PatternMatcher& operator=(PatternMatcher&& other) noexcept;
    PatternMatcher(const PatternMatcher&) = delete;
    PatternMatcher& operator=(const PatternMatcher&) = delete;

    // False when the pattern did not compile; Error() then says why and where.
    bool ok() const { return m_code != nullptr; }
    const std::string& Error() const { return m_error; }

    // Fills `matches` (emptied first) with the leftmost, non-overlapping matches in subject
    // order; true when there is at least one. A match never starts inside a double-byte
    // character. A scan cut short by the engine's limits keeps what it found and sets Error().
    bool MatchAll(std::string_view subject, MatchList& matches);

private:
    void Release();
    bool EnsureJit();

    pcre2_real_code_8* m_code = nullptr;
    pcre2_real_match_data_8* m_matchData = nullptr;  // made on the first scan, then reused
    unsigned m_options = 0;
    int m_jitState = 0;  // 0 not tried, 1 compiled, -1 unavailable
    std::string m_error;
};

// The whole text of the first match, or "null" when there is none (or the pattern is bad).
std::string FirstMatch(std::string_view pattern, std::string_view subject);

}  // namespace sorvane
