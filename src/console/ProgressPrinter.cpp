// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/ProgressPrinter.h"

#include <cstdio>

#include "check/CheckTexts.h"
#include "common/CodePageConverter.h"
#include "console/ConsoleOutput.h"
#include "record/ResultsCsv.h"

namespace sorvane::console {

// A negative time shows as "0:00". 125 s gives "2:05", and 3725 s gives "1:02:05".
std::string ClockText(std::chrono::seconds time) {
    const long long s = time.count() < 0 ? 0 : time.count();
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

namespace {

// "12/52": rows done of all.
std::string CountText(int done, int total) {
    // Two ints of at most 11 characters each plus '/' fit in 48 bytes. A failed snprintf yields an
    // empty string.
    char text[48];
    const int n = std::snprintf(text, sizeof text, "%d/%d", done, total);
    return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace

ProgressPrinter::ProgressPrinter(ConsoleOutput& out, int total) : m_out(out), m_total(total) {}

// Nothing needs to be kept when standard error is not a terminal, because only the drawn bar shows
// the title.
void ProgressPrinter::RowBegun(const std::string& gbkTitle) {
    if (!m_out.Terminal()) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_title = Printable(GbkToUtf8(gbkTitle));
    DrawLocked();
}

void ProgressPrinter::RowChecked(const RowRecord& record) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Rows that end without a verdict are not counted, so m_done only reaches m_total when every
    // row got one.
    if (record.verdict != Verdict::None) ++m_done;
    // On a terminal each row only redraws the bar. Elsewhere a verdict becomes a line of its own,
    // sent through Info, so --quiet suppresses it.
    if (m_out.Terminal()) {
        DrawLocked();
        return;
    }
    if (record.verdict == Verdict::None) return;
    // Built by appends: GCC 12 at -O3 warns (wrongly) of an overlap in `" " + string`.
    std::string line = "[";
    line += CountText(m_done, m_total);
    line += "] ";
    line += GbkToUtf8(VerdictText(record.verdict));
    const std::string position = PositionText(record.page, record.position);
    if (!position.empty()) {
        line += ' ';
        line += GbkToUtf8(position);
    }
    const std::string moved = TextRankChange(record.rank, record.previousRank);
    if (!moved.empty()) {
        line += ' ';
        line += GbkToUtf8(moved);
    }
    line += ' ';
    line += Printable(record.item.id);
    line += ' ';
    // One line per row, whatever the title holds.
    line += Printable(GbkToUtf8(record.item.name));
    // The reason is shown in full-width brackets after the title, only when there is one.
    if (!record.reason.empty()) {
        line += "（";
        line += Printable(GbkToUtf8(record.reason));
        line += "）";
    }
    m_out.Info(line);
}

void ProgressPrinter::DrawLocked() {
    // Workers report many rows a second in a fast run; the bar need not follow each one.
    const Clock::time_point now = Clock::now();
    // Redraws are skipped within 100 ms of the last one, except when the run is complete, so the
    // final full bar is always drawn.
    if (m_done < m_total && now - m_drawn < std::chrono::milliseconds(100)) return;
    m_drawn = now;
    constexpr int kBar = 20;
    // 13 done of 52 gives 13 * 20 / 52 = 5 '#'. With no rows at all, the bar is shown full.
    const int filled = m_total > 0 ? m_done * kBar / m_total : kBar;
    std::string line = "[";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBar - filled), '-');
    line += "] ";
    line += CountText(m_done, m_total);
    if (m_done > 0 && m_done < m_total) {
        // The remaining time assumes each row takes the average so far: 30 s for 10 of 50 rows
        // gives 30 * 40 / 10 = 120 s, shown as "2:00".
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - m_start);
        line += "  剩余约 " + ClockText(elapsed * (m_total - m_done) / m_done);
    }
    if (!m_title.empty() && m_done < m_total) line += "  正在检测：" + m_title;
    // The line is cut one column short of the width so that it never fills the last column and
    // wraps onto a new row.
    m_out.Progress(CutToWidth(line, m_out.Columns() - 1));
}

// Clears the terminal's progress line; on other outputs nothing was drawn, and Progress does
// nothing.
void ProgressPrinter::Finish() { m_out.Progress(""); }

}  // namespace sorvane::console
