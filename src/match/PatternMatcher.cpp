// SPDX-License-Identifier: GPL-3.0-or-later
#define PCRE2_CODE_UNIT_WIDTH 8
#include "match/PatternMatcher.h"

#include <pcre2.h>

#include <memory>
#include <utility>

#include "common/Gbk.h"

namespace sorvane {
namespace {

// Below this size the JIT's own compile time costs more than it saves.
constexpr std::size_t kJitMinSubject = 4096;

std::string_view UpToNul(std::string_view text) {
    const std::size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

struct CompileContextFree {
    void operator()(pcre2_compile_context* c) const { pcre2_compile_context_free(c); }
};
// True when `pos` starts a character, given that `known` (at or before it) does. A byte that is
// not a lead byte always ends a character, so only the run of lead bytes just before `pos`
// matters: they pair up from its first byte, and an odd run leaves `pos` as a trail byte.
bool StartsChar(const unsigned char* s, std::size_t length, std::size_t known, std::size_t pos) {
    if (pos >= length) return true;  // a lead byte at the very end is a character of its own
    std::size_t run = 0;
    while (pos - run > known && gbk::IsLeadByte(s[pos - run - 1])) ++run;
    return (run & 1) == 0;
}

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    if (n < 0) return "pattern error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

}  // namespace

PatternMatcher::PatternMatcher(std::string_view pattern, unsigned options) : m_options(options) {
    pattern = UpToNul(pattern);
    std::unique_ptr<pcre2_compile_context, CompileContextFree> context(
        pcre2_compile_context_create(nullptr));
    if (!context) {
        m_error = "out of memory";
        return;
    }
    // "." refuses only the line feed: a carriage return inside a line is an ordinary byte.
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);

    // Bytes, not characters: a pattern may not switch on UTF or Unicode properties, so the
    // default tables fold ASCII letters only and "\d" is 0-9.
    uint32_t flags = PCRE2_NEVER_UTF | PCRE2_NEVER_UCP | PCRE2_DOLLAR_ENDONLY;
    if (options & IgnoreCase) flags |= PCRE2_CASELESS;

    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags,
                           &errorCode, &errorOffset, context.get());
    if (!m_code) m_error = ErrorText(errorCode) + " at offset " + std::to_string(errorOffset);
}

PatternMatcher::~PatternMatcher() { Release(); }

PatternMatcher::PatternMatcher(PatternMatcher&& other) noexcept
    : m_code(std::exchange(other.m_code, nullptr)),
      m_matchData(std::exchange(other.m_matchData, nullptr)),
      m_options(other.m_options),
      m_jitState(other.m_jitState),
      m_error(std::move(other.m_error)) {}

PatternMatcher& PatternMatcher::operator=(PatternMatcher&& other) noexcept {
    if (this != &other) {
        Release();
        m_code = std::exchange(other.m_code, nullptr);
        m_matchData = std::exchange(other.m_matchData, nullptr);
        m_options = other.m_options;
        m_jitState = other.m_jitState;
        m_error = std::move(other.m_error);
    }
    return *this;
}

void PatternMatcher::Release() {
    if (m_matchData) pcre2_match_data_free(m_matchData);
    m_matchData = nullptr;
    if (m_code) pcre2_code_free(m_code);
    m_code = nullptr;
}

bool PatternMatcher::EnsureJit() {
    if (m_jitState == 0) m_jitState = pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE) == 0 ? 1 : -1;
    return m_jitState == 1;
}

bool PatternMatcher::MatchAll(std::string_view subject, MatchList& matches) {
    matches.clear();
    if (!m_code) return false;
    subject = UpToNul(subject);
    const bool jit = subject.size() >= kJitMinSubject && EnsureJit();

    if (!m_matchData) {
        m_matchData = pcre2_match_data_create_from_pattern(m_code, nullptr);
        if (!m_matchData) {
            m_error = "out of memory";
            return false;
        }
    }
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
    const std::size_t length = subject.size();
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_matchData);

    std::size_t start = 0;
    std::size_t known = 0;  // a character boundary at or before the next match start
    while (start <= length) {
        int rc = jit ? pcre2_jit_match(m_code, bytes, length, start, 0, m_matchData, nullptr)
                     : pcre2_match(m_code, bytes, length, start, 0, m_matchData, nullptr);
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)  // the interpreter keeps its frames on the heap
            rc = pcre2_match(m_code, bytes, length, start, PCRE2_NO_JIT, m_matchData, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) break;
        if (rc < 0) {
            m_error = ErrorText(rc);
            break;
        }
        const std::size_t begin = ovector[0];
        const std::size_t end = ovector[1] < begin ? begin : ovector[1];

        // A match may not begin on the trail byte of a double-byte character. Only the bytes
        // since the last known boundary are looked at, so the page is read once in all.
        if (!StartsChar(bytes, length, known, begin)) {
            known = begin + 1;  // the byte after a trail byte starts a character
            start = begin + 1;
            continue;
        }
        known = begin;

        if (!(m_options & KeepAllSubmatches)) matches.clear();
        matches.push_back(Match{begin, end, std::string(subject.substr(begin, end - begin))});
        if (!(m_options & AllMatches)) break;
        // An empty match would find itself again: move one byte on.
        start = end > begin ? end : end + 1;
    }
    return !matches.empty();
}

std::string FirstMatch(std::string_view pattern, std::string_view subject) {
    PatternMatcher matcher(pattern);
    MatchList matches;
    if (!matcher.MatchAll(subject, matches)) return "null";
    return matches.front().text;
}

}  // namespace sorvane
