/*
 * Checks that a copied framework mutex shares its original's critical section, so another thread
 * cannot take it while the copy is held, and that a fresh mutex shares nothing.
 */
#include "util/framework_mutex.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

// Copies of the framework mutex lock the same critical section.
TEST(FrameworkMutex, CopiesShareTheSection) {
    rg_HuChiSuoLei lock;
    rg_HuChiSuoLei copy = lock;
    EXPECT_TRUE(copy.SharesSectionWith(lock));
    EXPECT_TRUE(copy.equals(lock));
    std::lock_guard held(copy);
    // Starts true, so the check passes only if the other thread's attempt actually fails.
    bool taken = true;
    std::thread([&] {
        taken = lock.TryLock();
        if (taken) lock.Unlock();
    }).join();
    EXPECT_FALSE(taken);
    rg_HuChiSuoLei other;
    EXPECT_FALSE(other.SharesSectionWith(lock));
}

}  // namespace
