#include "util/range_sort.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Ranges = std::vector<std::pair<int, int>>;

Ranges resolve(const Ranges& input, bool touchingApart, int policy) {
    IntArray starts;
    IntArray lengths;
    for (const auto& [s, l] : input) {
        starts.push_back(s);
        lengths.push_back(l);
    }
    SortAndResolveRanges(starts, lengths, touchingApart, policy);
    Ranges out;
    for (int i = 0; i < starts.count(); ++i) out.emplace_back(starts[i], lengths[i]);
    return out;
}

std::string show(const Ranges& r) {
    std::string s;
    for (const auto& [a, b] : r) s += "(" + std::to_string(a) + "," + std::to_string(b) + ")";
    return s;
}

}  // namespace

TEST(SortAndResolveRanges, ResolvesOverlapsByPolicy) {
    struct Case {
        Ranges input;
        bool touchingApart;
        int policy;
        Ranges expected;
    };
    const Case cases[] = {
        // Empty and single ranges come back unchanged.
        {{}, false, 0, {}},
        {{{4, 2}}, false, 3, {{4, 2}}},
        {{{4, 2}}, true, -1, {{4, 2}}},
        // Touching ranges merge only when touching counts as overlap.
        {{{5, 3}, {0, 5}}, false, 0, {{0, 8}}},
        {{{5, 3}, {0, 5}}, true, 0, {{0, 5}, {5, 3}}},
        {{{5, 3}, {0, 5}}, false, 1, {{0, 5}}},
        // Equal lengths: policy 1 keeps both, 2 the later, 3 the earlier; merge extends.
        {{{0, 4}, {2, 4}}, false, 2, {{2, 4}}},
        {{{0, 4}, {2, 4}}, false, 3, {{0, 4}}},
        {{{0, 4}, {2, 4}}, false, 1, {{0, 4}, {2, 4}}},
        {{{0, 4}, {2, 4}}, false, 0, {{0, 6}}},
        {{{0, 4}, {2, 4}}, false, 42, {{0, 4}, {2, 4}}},
        {{{0, 4}, {2, 4}}, false, -1, {{0, 4}, {2, 4}}},
        // A range inside the current one goes under every policy but -1.
        {{{0, 10}, {2, 3}}, false, 0, {{0, 10}}},
        {{{0, 10}, {2, 3}}, true, 1, {{0, 10}}},
        {{{0, 10}, {2, 3}}, false, 2, {{0, 10}}},
        {{{0, 10}, {2, 3}}, true, 3, {{0, 10}}},
        {{{0, 10}, {2, 3}}, false, -1, {{0, 10}, {2, 3}}},
        // Of one start only the longest stays, whatever the policy.
        {{{3, 2}, {3, 5}}, false, -1, {{3, 5}}},
        {{{3, 5}, {3, 2}}, true, 0, {{3, 5}}},
        {{{3, 2}, {3, 5}}, false, 3, {{3, 5}}},
        // A longer range replaces the current one, and what lies inside it goes.
        {{{0, 2}, {1, 5}, {4, 1}}, false, 3, {{1, 5}}},
        {{{4, 1}, {0, 2}, {1, 5}}, true, 2, {{1, 5}}},
        // A shorter overlapping range is dropped.
        {{{0, 5}, {3, 4}}, true, 1, {{0, 5}}},
        // Sorting only.
        {{{9, 1}, {3, 1}, {6, 1}, {0, 1}, {12, 1}}, true, -1, {{0, 1}, {3, 1}, {6, 1}, {9, 1}, {12, 1}}},
        // Merging chains through several ranges.
        {{{0, 3}, {2, 3}, {4, 3}, {20, 1}}, false, 0, {{0, 7}, {20, 1}}},
    };
    for (const auto& c : cases) {
        const Ranges got = resolve(c.input, c.touchingApart, c.policy);
        EXPECT_EQ(got, c.expected) << show(c.input) << " apart " << c.touchingApart << " policy " << c.policy
                                   << " -> " << show(got);
    }
}

// Tags travel with their ranges through the sort and both compactions.
TEST(SortAndResolveRanges, CarriesTagsAlong) {
    IntArray starts{8, 0, 3, 3, 12};
    IntArray lengths{2, 2, 1, 4, 3};
    IntArray tags{80, 0, 30, 31, 120};
    SortAndResolveRanges(starts, lengths, true, 3, &tags);
    EXPECT_EQ(starts, (IntArray{0, 3, 8, 12}));
    EXPECT_EQ(lengths, (IntArray{2, 4, 2, 3}));
    EXPECT_EQ(tags, (IntArray{0, 31, 80, 120}));

    IntArray twinStarts{3, 3};
    IntArray twinLengths{4, 4};
    IntArray twinTags{1, 2};
    SortAndResolveRanges(twinStarts, twinLengths, true, 3, &twinTags);
    ASSERT_EQ(twinStarts, (IntArray{3}));
    EXPECT_EQ(twinLengths, (IntArray{4}));
    ASSERT_EQ(twinTags.count(), 1);
    EXPECT_TRUE(twinTags[0] == 1 || twinTags[0] == 2);
}
