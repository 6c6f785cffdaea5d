/*
 * Tracks in-flight event calls per receiver so that detaching can wait for other threads without
 * deadlocking on its own. beginCall and endCall bracket each call, counting it under the lock and
 * recording it on a thread-local stack. detach waits until only this thread's own calls remain.
 * OwnEventReceiver creates its receiver lazily and hands it to detach exactly once.
 */
#include "util/event_slot.h"

#include <algorithm>
#include <vector>

namespace {

// The receivers this thread is calling into, innermost last: a detach on this thread must not wait
// for the calls further up its own stack.
thread_local std::vector<const EventReceiver*> t_callsOnThisThread;

}  // namespace

bool EventReceiver::beginCall(ObjectBase*& target) {
    std::lock_guard g(lock_);
    if (!target_ || detaching_) return false;
    ++callCount_;
    target = target_;
    t_callsOnThisThread.push_back(this);
    return true;
}

void EventReceiver::endCall() {
    const auto it = std::find(t_callsOnThisThread.rbegin(), t_callsOnThisThread.rend(), this);
    // Erases the innermost entry for this receiver; base() of the next reverse iterator is that
    // element.
    if (it != t_callsOnThisThread.rend()) t_callsOnThisThread.erase(std::next(it).base());
    std::lock_guard g(lock_);
    --callCount_;
    if (detaching_) idle_.notify_all();
}

void EventReceiver::detach() {
    {
        std::unique_lock g(lock_);
        detaching_ = true;
        // Calls that this thread is already inside cannot finish while it waits here, so they are
        // not waited for.
        const auto own = std::count(t_callsOnThisThread.begin(), t_callsOnThisThread.end(), this);
        idle_.wait(g, [&] { return callCount_ <= own; });
        target_ = nullptr;
    }
    release();
}

bool EventReceiver::hasTarget() const {
    std::lock_guard g(lock_);
    return target_ != nullptr;
}

int32_t EventReceiver::callsInProgress() const {
    std::lock_guard g(lock_);
    return callCount_;
}

EventReceiver* OwnEventReceiver::get(ObjectBase* self) {
    // Fast path without the lock; the release store below makes a published receiver fully
    // visible.
    if (EventReceiver* r = receiver_.load(std::memory_order_acquire)) return r;
    std::lock_guard g(createLock_);
    if (detached_.load()) return nullptr;
    EventReceiver* r = receiver_.load();
    if (!r) {
        r = new EventReceiver(self);
        receiver_.store(r, std::memory_order_release);
    }
    return r;
}

void OwnEventReceiver::detach() {
    EventReceiver* r;
    {
        std::lock_guard g(createLock_);
        if (detached_.exchange(true)) return;
        // Cleared under the lock, so a later get fails the fast path, takes the lock and sees
        // detached_.
        r = receiver_.exchange(nullptr);
    }
    // Called outside createLock_, so waiting for calls does not hold up get.
    if (r) r->detach();
}
