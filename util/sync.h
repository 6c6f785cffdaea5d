#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

// A 32-bit word, 1 when free; taken by an atomic decrement from 1, released by storing 1.
// Satisfies Lockable, so std::lock_guard works with it.
class SpinLock {
public:
    void lock() noexcept {
        for (;;) {
            int32_t expected = 1;
            if (word_.load(std::memory_order_relaxed) >= 1 &&
                word_.compare_exchange_weak(expected, 0, std::memory_order_acquire))
                return;
            std::this_thread::yield();
        }
    }
    bool try_lock() noexcept {
        int32_t expected = 1;
        return word_.compare_exchange_strong(expected, 0, std::memory_order_acquire);
    }
    void unlock() noexcept { word_.store(1, std::memory_order_release); }

private:
    std::atomic<int32_t> word_{1};
};

// A re-entrant lock, as a Windows critical section is, and the guard that leaves it on every path.
using CriticalSection = std::recursive_mutex;
using CriticalSectionGuard = std::lock_guard<std::recursive_mutex>;

// A shared object with an atomic reference count starting at 1; the last release deletes it.
class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    void addRef() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    [[nodiscard]] int32_t refCount() const noexcept { return count_.load(); }

protected:
    virtual ~RefCounted() = default;

private:
    std::atomic<int32_t> count_{1};
};
