/*
 * Counts the bytes that holds keep under the budget and admits queued requests in first-come order
 * as holds shrink or are destroyed; the grant callbacks always run after the lock is released.
 */
#include "server/frame_budget.h"

#include <vector>

// Does nothing unless `bytes` is below the amount held; the difference is released at once, which
// may admit waiters on this thread.
void FrameBudget::Hold::shrinkTo(uint64_t bytes) {
    if (bytes >= bytes_) return;
    const uint64_t returned = bytes_ - bytes;
    bytes_ = bytes;
    budget_->release(returned);
}

void FrameBudget::acquire(uint64_t bytes, Granted granted) {
    {
        std::lock_guard lock(mutex_);
        // An empty budget admits any size, so a frame larger than the whole limit still proceeds;
        // otherwise a request queues whenever anyone already waits, so a small request never
        // overtakes an earlier large one.
        const bool fits = usedBytes_ == 0 || (waiters_.empty() && usedBytes_ + bytes <= limitBytes_);
        if (!fits) {
            waiters_.push_back({bytes, std::move(granted)});
            return;
        }
        usedBytes_ += bytes;
    }
    granted(std::make_shared<Hold>(shared_from_this(), bytes));
}

void FrameBudget::release(uint64_t bytes) {
    std::vector<Waiter> admitted;
    {
        std::lock_guard lock(mutex_);
        usedBytes_ -= bytes;
        while (!waiters_.empty() && (usedBytes_ == 0 || usedBytes_ + waiters_.front().bytes <= limitBytes_)) {
            usedBytes_ += waiters_.front().bytes;
            admitted.push_back(std::move(waiters_.front()));
            waiters_.pop_front();
        }
    }
    for (auto& waiter : admitted) waiter.granted(std::make_shared<Hold>(shared_from_this(), waiter.bytes));
}

uint64_t FrameBudget::usedBytes() const {
    std::lock_guard lock(mutex_);
    return usedBytes_;
}

size_t FrameBudget::waiting() const {
    std::lock_guard lock(mutex_);
    return waiters_.size();
}
