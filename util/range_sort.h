#pragma once
#include <cstdint>

#include "util/containers.h"

// Ranges are parallel arrays of starts (0 or greater) and lengths, with optional tags carried along.
// All arrays change in place; the number of starts decides, and missing lengths or tags read as 0.

// Overlap policies of SortAndResolveRanges.
inline constexpr int32_t kRangesNoResolution = -1;      // only sorting and the equal-start rule
inline constexpr int32_t kRangesMerge = 0;              // an overlapping range extends the current one
inline constexpr int32_t kRangesLongerKeepBoth = 1;     // longer wins; equal lengths both stay
inline constexpr int32_t kRangesLongerLaterWins = 2;    // longer wins; equal lengths the later one
inline constexpr int32_t kRangesLongerEarlierWins = 3;  // longer wins; equal lengths the earlier one

// Sorts by start, keeps only the longest of ranges with one start (on equal lengths the last in sorted
// order), then resolves overlaps by the policy (other values act as 1). With touchingApart a range that
// begins where the current one ends does not overlap it.
void SortAndResolveRanges(IntArray& starts, IntArray& lengths, bool touchingApart, int32_t policy,
                          IntArray* tags = nullptr);

// Shell sort by start (not stable); lengths and tags move with their starts.
void SortRangesWithTags(IntArray& starts, IntArray& lengths, IntArray* tags);
// Removes the entries whose start is -1, keeping the order.
void CompactRanges(IntArray& starts, IntArray& lengths, IntArray* tags);
// Marks (start -1) the ranges that the policy drops, over sorted ranges with distinct starts.
void ResolveRangeOverlaps(IntArray& starts, IntArray& lengths, bool touchingApart, int32_t policy);
