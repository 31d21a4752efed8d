// The updater's transfer limits.
#include "refetcher/transfer_limits.h"

#include <algorithm>

namespace quillet::refetcher {

namespace {
bool parseNumber(std::string_view text, std::uint64_t& value) {
    // Fifteen digits stay below 10^15, far from uint64 overflow; signs and spaces fail in the
    // loop.
    if (text.empty() || text.size() > 15) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Zero is refused, so no limit can be set to 0.
    return value > 0;
}
} // namespace

bool parseLimitOverrides(std::string_view text, TransferLimits& limits) {
    // Work on a copy and commit only at the end, so a bad part leaves limits untouched.
    TransferLimits changed = limits;
    while (!text.empty()) {
        // npos is clamped to the size, so a last part without ';' is taken whole.
        const std::size_t end = std::min(text.find(';'), text.size());
        const std::string_view part = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // Empty parts from ";;" or a trailing ';' are skipped.
        if (part.empty()) {
            continue;
        }
        const std::size_t eq = part.find('=');
        std::uint64_t value = 0;
        // "reply" without '=' and "reply=" with no digits both fail the whole text.
        if (eq == std::string_view::npos || !parseNumber(part.substr(eq + 1), value)) {
            return false;
        }
        const std::string_view key = part.substr(0, eq);
        if (key == "stall") {
            // A later part for the same field overrides an earlier one.
            changed.reply.stallMs = changed.installer.stallMs = value;
        } else if (key == "reply") {
            changed.reply.deadlineMs = value;
        } else if (key == "download") {
            changed.installer.deadlineMs = value;
        } else if (key == "replycap") {
            changed.reply.maxBytes = value;
        } else if (key == "installercap") {
            changed.installer.maxBytes = value;
        } else {
            return false;
        }
    }
    limits = changed;
    return true;
}

std::uint64_t TransferBudget::nextWaitMs(std::uint64_t nowMs) const {
    const std::uint64_t end = startMs_ + limit_.deadlineMs;
    const std::uint64_t left = nowMs < end ? end - nowMs : 0;
    // Example: deadline 120000 from start 0, stall 60000, now 119950: left is 50, so the wait is
    // 50; at or past the deadline left is 0 and the wait is 1.
    return std::max<std::uint64_t>(1, std::min(limit_.stallMs, left));
}

TransferBudget::Verdict TransferBudget::received(std::uint64_t bytes, std::uint64_t nowMs) {
    // Counted before the cap check, so a read that takes the total past maxBytes is TooLarge even
    // when it is the last one.
    total_ += bytes;
    if (total_ > limit_.maxBytes) {
        return Verdict::TooLarge;
    }
    // Only a read with data resets the stall clock, which until then runs from startMs_.
    if (bytes > 0) {
        lastByteMs_ = nowMs;
    }
    // Checked in this order: size, deadline, stall; nowMs must not be earlier than startMs_, since
    // the difference is unsigned.
    if (nowMs - startMs_ >= limit_.deadlineMs) {
        return Verdict::DeadlinePassed;
    }
    if (nowMs - lastByteMs_ >= limit_.stallMs) {
        return Verdict::Stalled;
    }
    return Verdict::Continue;
}

} // namespace quillet::refetcher
