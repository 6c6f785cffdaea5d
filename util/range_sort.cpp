/*
 * Sorts the parallel range arrays with a shell sort and keeps one range per start. It then walks
 * the sorted ranges with a current range, marking each range the policy drops with start -1.
 * CompactRanges removes the marked entries after each marking pass.
 */
#include "util/range_sort.h"

#include <utility>

namespace {

// Any start of -1 is taken as dropped, so real starts must be 0 or greater.
constexpr int32_t kDropped = -1;

}  // namespace

void SortRangesWithTags(IntArray& starts, IntArray& lengths, IntArray* tags) {
    const int n = starts.count();
    if (n < 2) return;
    // The gap halves down to 1, and that last pass is a plain insertion sort, so the result ends
    // up sorted.
    for (int gap = n / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < n; ++i) {
            const int32_t start = starts[i];
            const int32_t length = lengths[i];
            const int32_t tag = tags ? (*tags)[i] : 0;
            int j = i;
            for (; j >= gap && starts[j - gap] > start; j -= gap) {
                starts[j] = starts[j - gap];
                lengths[j] = lengths[j - gap];
                if (tags) (*tags)[j] = (*tags)[j - gap];
            }
            starts[j] = start;
            lengths[j] = length;
            if (tags) (*tags)[j] = tag;
        }
    }
}

void CompactRanges(IntArray& starts, IntArray& lengths, IntArray* tags) {
    int kept = 0;
    for (int i = 0; i < starts.count(); ++i) {
        if (starts[i] == kDropped) continue;
        starts[kept] = starts[i];
        lengths[kept] = lengths[i];
        if (tags) (*tags)[kept] = (*tags)[i];
        ++kept;
    }
    starts.resize(kept);
    lengths.resize(kept);
    if (tags) tags->resize(kept);
}

void ResolveRangeOverlaps(IntArray& starts, IntArray& lengths, bool touchingApart, int32_t policy) {
    int current = -1;
    int64_t currentEnd = -1;
    for (int i = 0; i < starts.count(); ++i) {
        const int64_t end = int64_t{starts[i]} + lengths[i];
        // With touchingApart, [0,5) and a range at 5 stay apart (5 < 5 is false); without it, 5 <=
        // 5 counts as an overlap.
        const bool overlaps = touchingApart ? starts[i] < currentEnd : starts[i] <= currentEnd;
        if (current < 0 || !overlaps) {
            current = i;
            currentEnd = end;
        } else if (end <= currentEnd) {
            starts[i] = kDropped;
        } else if (policy == kRangesMerge) {
            // Current start 2, length 4 (end 6), and a range at 4 with length 5 (end 9) give
            // length 7.
            lengths[current] = static_cast<int32_t>(end - starts[current]);
            currentEnd = end;
            starts[i] = kDropped;
        } else if (lengths[current] < lengths[i] ||
                   (lengths[current] == lengths[i] && policy == kRangesLongerLaterWins)) {
            starts[current] = kDropped;
            current = i;
            currentEnd = end;
        } else if (lengths[current] > lengths[i] || policy == kRangesLongerEarlierWins) {
            starts[i] = kDropped;
        } else {
            current = i;
            currentEnd = end;
        }
    }
}

void SortAndResolveRanges(IntArray& starts, IntArray& lengths, bool touchingApart, int32_t policy,
                          IntArray* tags) {
    const int n = starts.count();
    if (lengths.count() != n) lengths.resize(n, 0);
    if (tags && tags->count() != n) tags->resize(n, 0);
    if (n < 2) return;
    SortRangesWithTags(starts, lengths, tags);
    int current = 0;
    // Equal starts sit next to each other after sorting. The longest is kept, and a tie keeps the
    // one that comes later in sorted order.
    for (int i = 1; i < n; ++i) {
        if (starts[i] != starts[current]) {
            current = i;
        } else if (lengths[i] < lengths[current]) {
            starts[i] = kDropped;
        } else {
            starts[current] = kDropped;
            current = i;
        }
    }
    CompactRanges(starts, lengths, tags);
    if (policy == kRangesNoResolution) return;
    ResolveRangeOverlaps(starts, lengths, touchingApart, policy);
    CompactRanges(starts, lengths, tags);
}
