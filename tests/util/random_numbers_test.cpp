/*
 * Tests RandomUpTo, seeding per thread, MakeTimeBasedId and the non-repeating generator
 * rg_KorvaneSuiJiShuBuChongFuLei. RandomUpTo(n) stays between 0 and n inclusive, whatever the sign
 * of n. An id is a millisecond count times 100000 plus a part from 10000 to 50000. The generator
 * hands out 0 through n in a shuffled order held in Permutation, and Position marks how far into
 * that order it has got.
 */
#include "util/random_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <thread>
#include <unordered_set>
#include <vector>

#include "util/date_time.h"
#include "util/non_repeating_random.h"

TEST(RandomUpTo, StaysWithinRange) {
    // Zero, both signs and both int extremes; each bound n allows the range from min(n, 0) to
    // max(n, 0).
    const int32_t bounds[] = {0, 1, -5, 3, 30000, 30001, 1000000, -1000000, INT_MAX, INT_MIN};
    for (int32_t n : bounds) {
        const int32_t low = std::min(n, 0);
        const int32_t high = std::max(n, 0);
        for (int i = 0; i < 2000; ++i) {
            const int32_t r = RandomUpTo(n);
            ASSERT_GE(r, low) << n;
            ASSERT_LE(r, high) << n;
        }
    }
}

TEST(RandomUpTo, ReachesBothEndsOfSmallRanges) {
    for (int32_t n : {3, -3}) {
        std::set<int32_t> seen;
        for (int i = 0; i < 500; ++i) seen.insert(RandomUpTo(n));
        // 3 gives 0..3 and -3 gives -3..0, four values each, so both ends must turn up within 500
        // draws.
        EXPECT_EQ(seen.size(), 4u) << n;
    }
}

TEST(SeedRandomForThread, SeedsAndSetsFlag) {
    std::thread([] {
        SeedRandomForThread();
        EXPECT_EQ(RandomSeededFlag.load(), 1);
        // A seeded generator no longer starts from the runtime's default state.
        const int first = CrtRand();
        CrtSeed(1);
        EXPECT_NE(first, CrtRand());
    }).join();
}

TEST(MakeTimeBasedId, CombinesMillisecondsWithRandomPart) {
    const int64_t before = DateTimeToUnixMillis(NowAsDateTime());
    const int64_t id = MakeTimeBasedId();
    const int64_t after = DateTimeToUnixMillis(NowAsDateTime());
    // For millisecond 7, the bounds work out to 710000 through 750000.
    EXPECT_GE(id, before * 100000 + 10000);
    EXPECT_LE(id, after * 100000 + 50000);
    EXPECT_GE(id % 100000, 10000);
    EXPECT_LE(id % 100000, 50000);
}

// Request ids must not collide, whichever thread makes them; a full millisecond moves on to the next.
TEST(MakeTimeBasedId, NeverRepeatsAcrossThreads) {
    // One millisecond has only 40001 random parts (10000 to 50000), far fewer than 100000, so the
    // ids can stay distinct only by moving on to later milliseconds.
    constexpr int kPerThread = 100000;
    std::vector<int64_t> a(kPerThread);
    std::vector<int64_t> b(kPerThread);
    std::thread first([&] {
        for (auto& id : a) id = MakeTimeBasedId();
    });
    std::thread second([&] {
        for (auto& id : b) id = MakeTimeBasedId();
    });
    first.join();
    second.join();
    std::unordered_set<int64_t> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    EXPECT_EQ(all.size(), 2u * kPerThread);
    for (int64_t id : all) {
        ASSERT_GE(id % 100000, 10000);
        ASSERT_LE(id % 100000, 50000);
    }
    // Each thread's ids never step back to an earlier millisecond.
    for (const auto* ids : {&a, &b})
        for (size_t i = 1; i < ids->size(); ++i) ASSERT_GE((*ids)[i] / 100000, (*ids)[i - 1] / 100000);
}

TEST(NonRepeatingRandom, HandsOutEachNumberOnce) {
    rg_KorvaneSuiJiShuBuChongFuLei numbers;
    std::set<int32_t> seen;
    // Next(4) draws from 0 to 4, so five calls use up one whole order and leave Position at its
    // last index, 4.
    for (int i = 0; i < 5; ++i) seen.insert(numbers.Next(4));
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(numbers.Position, 4);

    // The sixth call starts a new order at Position 0.
    const int32_t sixth = numbers.Next(4);
    EXPECT_EQ(numbers.Position, 0);
    EXPECT_EQ(sixth, numbers.Permutation[0]);
    std::vector<int32_t> order(numbers.Permutation.begin(), numbers.Permutation.end());
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4}));

    // With n 0 the only number is 0, on every call.
    rg_KorvaneSuiJiShuBuChongFuLei zero;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(zero.Next(0), 0);
}

// A smaller n that still covers the next position keeps the order; a larger n waits until it is used up.
TEST(NonRepeatingRandom, ChangedBoundKeepsCurrentOrder) {
    rg_KorvaneSuiJiShuBuChongFuLei numbers;
    numbers.Next(4);
    numbers.Next(4);
    const IntArray order = numbers.Permutation;
    // After two calls Position is 2, which n 2 still covers, so the old order carries on.
    EXPECT_EQ(numbers.Next(2), order[2]);
    EXPECT_EQ(numbers.Permutation, order);
    EXPECT_EQ(numbers.Next(2), numbers.Permutation[0]);  // position 3 is beyond 2: a new order of 0..2
    EXPECT_EQ(numbers.Permutation.count(), 3);

    // These two calls use positions 1 and 2 of the three-entry order; only the third call builds
    // an order of 0..9.
    numbers.Next(9);
    numbers.Next(9);
    EXPECT_EQ(numbers.Permutation.count(), 3);
    numbers.Next(9);
    EXPECT_EQ(numbers.Permutation.count(), 10);
}
