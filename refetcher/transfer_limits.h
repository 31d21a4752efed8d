// Limits of the updater's transfers: how long one may run, how long it may go without a byte,
// and how large it may grow, whatever the server does.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillet::refetcher {

// The limits of one transfer.
struct TransferLimit {
    std::uint64_t deadlineMs = 0; // from its start to its end
    std::uint64_t stallMs = 0;    // without a byte
    std::uint64_t maxBytes = 0;   // more is refused
};

struct TransferLimits {
    // The reply holds three short lines; the installer is a few megabytes.
    TransferLimit reply{2 * 60 * 1000, 60 * 1000, 64 * 1024};
    TransferLimit installer{30 * 60 * 1000, 60 * 1000, 512ULL * 1024 * 1024};
};

// Changes limits from a text such as "stall=2000;reply=3000;download=4000;replycap=65536;
// installercap=1048576" (milliseconds and bytes; the stall applies to both transfers). The
// tests use it, through the environment, to run the time limits in seconds rather than
// minutes. False (and nothing changed) when a part does not parse.
bool parseLimitOverrides(std::string_view text, TransferLimits& limits);

// The budget of a transfer under way. The caller reads in a loop: before each read it asks how
// long the read may wait for data, after it says how much arrived.
class TransferBudget {
public:
    enum class Verdict { Continue, TooLarge, DeadlinePassed, Stalled };

    TransferBudget(const TransferLimit& limit, std::uint64_t startMs)
        : limit_(limit), startMs_(startMs), lastByteMs_(startMs) {}

    // How long the next read may wait for a byte: the stall limit, or what is left before the
    // deadline when that is less (at least 1 ms, so a read never waits without end).
    std::uint64_t nextWaitMs(std::uint64_t nowMs) const;
    // `bytes` more arrived (0: the read ended without data) at `nowMs`.
    Verdict received(std::uint64_t bytes, std::uint64_t nowMs);
    // A size the server announced before sending (Content-Length).
    Verdict announced(std::uint64_t bytes) const {
        return bytes > limit_.maxBytes ? Verdict::TooLarge : Verdict::Continue;
    }
    std::uint64_t total() const { return total_; }

private:
    TransferLimit limit_;
    std::uint64_t startMs_;
    std::uint64_t lastByteMs_;
    std::uint64_t total_ = 0;
};

} // namespace quillet::refetcher
