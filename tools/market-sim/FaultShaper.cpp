// SPDX-License-Identifier: GPL-3.0-or-later
#include "FaultShaper.h"

#include <algorithm>
#include <cmath>

#include "SitePages.h"
#include "WebText.h"

namespace sorvane::sim {

namespace {

bool Is2xx(int status) { return status >= 200 && status <= 299; }

}  // namespace

// `fetch_add` returns the count before this request, so `n` is the 1-based number of this match.
// With `captchaEvery` 3, matches 3, 6 and 9 get the challenge. The shared counter moves only for
// faults that have `captcha` set.
bool FaultShaper::Challenges(const Fault& f) {
    if (!f.captcha) return false;
    const long long n = f.matches->fetch_add(1) + 1;
    return n % f.captchaEvery == 0;
}

// A status of 0 leaves the page's own status. Any challenge, loop, fixed body, Location or non-2xx
// status replaces or drops the page, so the page is not built at all for those.
bool FaultShaper::KeepsPage(const Fault& f, bool challenged) {
    return !challenged && !f.redirectLoop && !f.hasBody && !f.hasLocation &&
           (f.status == 0 || Is2xx(f.status));
}

void FaultShaper::Apply(const Fault& f, bool challenged, const std::string& verification,
                        const SimRequest& req, Reply& reply) {
    // The challenge outranks a redirect loop or a status. A fixed body, however, still replaces
    // the challenge page further down.
    if (challenged) {
        // Served with 200 like the page it stands for; whatever the page would have set
        // (a login's cookie) is not.
        reply.status = 200;
        reply.headers.clear();
        reply.body = SitePages::CaptchaPage(verification);
    } else if (f.redirectLoop) {
        // Every hop names a new URL, so only a hop limit ends the chase.
        std::string hop;
        long long n = 0;
        // The hop number comes from the request's own `loop` field, and a missing or unreadable
        // one starts again at 1. For example, `?loop=4` leads to `?loop=5`.
        if (!FormField(req.query, "loop", hop) || !ParseCount(hop, n)) n = 0;
        ++n;
        reply.status = f.status != 0 ? f.status : 302;
        reply.headers.clear();
        // The Location is rebuilt from the host and path alone, so any other query fields of the
        // request are dropped.
        reply.headers.emplace_back("Location", std::string(req.https ? "https://" : "http://") +
                                                   req.host + req.path +
                                                   "?loop=" + std::to_string(n));
        reply.body = SitePages::StatusPage(reply.status);
    } else if (f.status != 0 || f.hasLocation) {
        // A Location without a status gives 302. A 2xx status keeps the page and headers already
        // built and changes only the status.
        const int status = f.status != 0 ? f.status : 302;
        if (!Is2xx(status)) {
            reply.headers.clear();
            reply.body = SitePages::StatusPage(status);
        }
        reply.status = status;
        // This is added after the clear above, so the Location survives.
        if (f.hasLocation) reply.headers.emplace_back("Location", f.location);
    }
    if (f.hasBody) reply.body = f.body;
    // A 204 or 304 goes out with no body, so no rewriting or padding applies.
    if (reply.status == 204 || reply.status == 304) {
        reply.body.clear();
        return;
    }
    // Line ends are rewritten before the trim, so with CRLF a final "\r\n" is removed whole: first
    // the LF, then the CR.
    reply.body = RewriteLineEnds(reply.body, f.lineEnds);
    if (!f.finalLineBreak) {
        if (!reply.body.empty() && reply.body.back() == '\n') reply.body.pop_back();
        if (!reply.body.empty() && reply.body.back() == '\r') reply.body.pop_back();
    }
    if (f.bodyMegabytes > 0) {
        // Megabytes count as 1048576 bytes, so 0.5 gives 524288. Only the shortfall becomes
        // padding, and a body already that large gets none.
        const auto total = static_cast<std::size_t>(std::llround(f.bodyMegabytes * 1048576.0));
        if (total > reply.body.size()) reply.paddingBytes = total - reply.body.size();
    }
    if (f.stallSeconds > 0) {
        const auto size =
            static_cast<long long>(reply.paddingBytes) + static_cast<long long>(reply.body.size());
        reply.stallSeconds = f.stallSeconds;
        // A pause after the last byte would go unseen: the client already has it all.
        const long long last = size > 0 ? size - 1 : 0;
        // For a 1000-byte reply with no stall point, the stall comes at 500. A requested point of
        // 5000 is capped at 999.
        reply.stallAfterBytes =
            f.stallAfterBytes >= 0 ? std::min(f.stallAfterBytes, last) : size / 2;
    }
    // `dripAfterBytes` passes through unchecked here; ShapedBody clamps it to the size.
    if (f.dripSeconds > 0) {
        reply.dripSeconds = f.dripSeconds;
        reply.dripAfterBytes = f.dripAfterBytes;
    }
}

// The body is split at each LF, a CR just before it is dropped, and the chosen ending is written
// in its place. A last line without an LF gets none. "a\r\nb" becomes "a\nb" for Lf; with StrayCr
// "a\nb" becomes "\ra\r\n\rb". Empty lines get no stray CR.
std::string FaultShaper::RewriteLineEnds(const std::string& body, LineEnds ends) {
    if (ends == LineEnds::Keep) return body;
    std::string out;
    out.reserve(body.size() + body.size() / 16);
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t nl = body.find('\n', start);
        const bool broken = nl != std::string::npos;
        if (!broken) nl = body.size();
        std::size_t end = nl;
        if (end > start && body[end - 1] == '\r') --end;
        // A stray CR: one that no LF follows, here at the start of every line with text.
        if (ends == LineEnds::StrayCr && end > start) out += '\r';
        out.append(body, start, end - start);
        if (broken) out += ends == LineEnds::Lf ? "\n" : "\r\n";
        // On the last line without an LF, `nl` is the size, so the loop ends.
        start = nl + 1;
    }
    return out;
}

}  // namespace sorvane::sim
