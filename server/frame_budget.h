#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// A limit on the bytes that large request frames hold across all connections, from the moment a
// frame grows large while it is read until its request is answered. A frame that does not fit
// waits (its connection stops reading) instead of failing; the first frame always fits, so one
// frame can always make progress.
class FrameBudget : public std::enable_shared_from_this<FrameBudget> {
public:
    // Bytes held under the budget; released when the last copy goes.
    class Hold {
    public:
        Hold(std::shared_ptr<FrameBudget> budget, uint64_t bytes)
            : budget_(std::move(budget)), bytes_(bytes) {}
        ~Hold() { budget_->release(bytes_); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        // Keeps only `bytes` (when less than held) and gives the rest back.
        void shrinkTo(uint64_t bytes);

    private:
        std::shared_ptr<FrameBudget> budget_;
        uint64_t bytes_;
    };
    using Granted = std::function<void(std::shared_ptr<Hold>)>;

    explicit FrameBudget(uint64_t limitBytes) : limitBytes_(limitBytes) {}

    // Calls `granted` with the hold at once when the bytes fit, else later from the thread that
    // releases enough (in the order asked). The callback must not block.
    void acquire(uint64_t bytes, Granted granted);
    [[nodiscard]] uint64_t usedBytes() const;
    [[nodiscard]] size_t waiting() const;

private:
    void release(uint64_t bytes);

    struct Waiter {
        uint64_t bytes;
        Granted granted;
    };
    const uint64_t limitBytes_;
    mutable std::mutex mutex_;
    uint64_t usedBytes_ = 0;
    std::deque<Waiter> waiters_;
};
