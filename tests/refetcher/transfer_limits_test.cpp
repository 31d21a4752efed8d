// The updater's transfer limits: the budget of a transfer on a scripted clock, and the
// overrides the tests pass through the environment.
#include "refetcher/transfer_limits.h"

#include <gtest/gtest.h>

namespace quillet::refetcher {
namespace {

using Verdict = TransferBudget::Verdict;

// Drives TransferBudget on a scripted clock: each step reports the bytes received at a given
// millisecond, and the test checks the verdict and how long to wait before the next read. A second
// test checks the default TransferLimits, then parseLimitOverrides with a full string and with
// malformed ones.
TEST(TransferBudget, EndsAStalledASlowAndAnOversizedTransfer) {
    // The cases below show a 10000 ms deadline, a 3000 ms stall time and a 100-byte cap.
    const TransferLimit limit{10000, 3000, 100};
    struct Step {
        std::uint64_t atMs;
        std::uint64_t bytes;
        Verdict verdict;
        std::uint64_t nextWaitMs;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"steady", {{1000, 10, Verdict::Continue, 3000}, {3500, 90, Verdict::Continue, 3000}}},
        {"no byte for the stall time",
         {{1000, 10, Verdict::Continue, 3000},
          {3999, 0, Verdict::Continue, 3000},
          {4000, 0, Verdict::Stalled, 3000}}},
        {"a byte now and then until the deadline",
         {{2900, 1, Verdict::Continue, 3000},
          {5800, 1, Verdict::Continue, 3000},
          {8700, 1, Verdict::Continue, 1300},
          {9999, 1, Verdict::Continue, 1},
          {10000, 1, Verdict::DeadlinePassed, 1}}},
        {"one byte too many",
         {{100, 100, Verdict::Continue, 3000}, {200, 1, Verdict::TooLarge, 3000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TransferBudget budget(limit, 0);
        // The wait is capped by the time left to the deadline and never falls below 1. At 8700 ms
        // only 1300 ms remain, and at 9999 ms 1 remains.
        EXPECT_EQ(budget.nextWaitMs(0), 3000u);
        for (const Step& s : c.steps) {
            EXPECT_EQ(budget.received(s.bytes, s.atMs), s.verdict) << s.atMs;
            EXPECT_EQ(budget.nextWaitMs(s.atMs), s.nextWaitMs) << s.atMs;
        }
    }
    const TransferBudget budget(limit, 0);
    // announced checks a declared size before any byte arrives: exactly the cap is allowed, and
    // one byte more is refused.
    EXPECT_EQ(budget.announced(100), Verdict::Continue);
    EXPECT_EQ(budget.announced(101), Verdict::TooLarge);
}

TEST(TransferLimits, DefaultsAndTestOverrides) {
    TransferLimits limits;
    EXPECT_EQ(limits.reply.maxBytes, 65536u);
    EXPECT_EQ(limits.installer.maxBytes, 512ULL << 20);
    EXPECT_EQ(limits.reply.stallMs, 60000u);
    EXPECT_EQ(limits.installer.stallMs, 60000u);

    ASSERT_TRUE(parseLimitOverrides(
        "stall=2000;reply=3000;download=4000;replycap=100;installercap=200;", limits));
    EXPECT_EQ(limits.reply.stallMs, 2000u);
    EXPECT_EQ(limits.installer.stallMs, 2000u);
    EXPECT_EQ(limits.reply.deadlineMs, 3000u);
    EXPECT_EQ(limits.installer.deadlineMs, 4000u);
    EXPECT_EQ(limits.reply.maxBytes, 100u);
    EXPECT_EQ(limits.installer.maxBytes, 200u);

    // Every bad string leaves the limits at their defaults. Even in "stall=2000;oops" the valid
    // stall entry is not applied, so parsing is all or nothing.
    for (const char* bad : {"stall", "stall=", "stall=0", "stall=-1", "speed=3", "reply=1x",
                            "stall=2000;oops", "reply=9999999999999999"}) {
        TransferLimits unchanged;
        EXPECT_FALSE(parseLimitOverrides(bad, unchanged)) << bad;
        EXPECT_EQ(unchanged.reply.stallMs, 60000u) << bad;
    }
}

} // namespace
} // namespace quillet::refetcher
