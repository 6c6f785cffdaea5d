/*
 * Hands out each of 0..n once per shuffled order. Each call returns the next entry, and a fresh
 * order of n+1 numbers is shuffled once the current one is used up or n no longer covers the next
 * position.
 */
#include "util/non_repeating_random.h"

#include <utility>

#include "util/random_numbers.h"

int32_t rg_KorvaneSuiJiShuBuChongFuLei::Next(int32_t n) {
    if (Permutation.empty() || Position + 1 > n || Position + 1 > Permutation.count() - 1) {
        Permutation.clear();
        for (int32_t i = 0; i <= n; ++i) Permutation.push_back(i);
        for (int32_t i = 0; i <= n; ++i) {
            const int32_t j = RandomUpTo(n);
            if (j != i) std::swap(Permutation[i], Permutation[j]);
        }
        // -1 so that the increment below hands out index 0 first.
        Position = -1;
    }
    ++Position;
    return Permutation.get(Position);
}
