#include "server/fair_job_queue.h"

#include <algorithm>
#include <deque>
#include <exception>

struct FairJobQueue::Owner {
    std::deque<Job> jobs;
    int running = 0;
    bool held = false;
    bool closed = false;
    bool listed = false;  // in waiting_
};

FairJobQueue::FairJobQueue(int threads, int perOwnerLimit) : perOwnerLimit_(std::max(perOwnerLimit, 1)) {
    for (int i = 0; i < std::max(threads, 1); ++i) threads_.emplace_back([this] { work(); });
}

FairJobQueue::~FairJobQueue() {
    stop();
}

std::shared_ptr<FairJobQueue::Owner> FairJobQueue::addOwner() {
    return std::make_shared<Owner>();
}

bool FairJobQueue::post(const std::shared_ptr<Owner>& owner, Job job) {
    {
        std::lock_guard lock(mutex_);
        if (!owner->closed && !stopping_) {
            owner->jobs.push_back(std::move(job));
            ++queued_;
            if (!owner->listed) {
                owner->listed = true;
                waiting_.push_back(owner);
            }
            wake_.notify_one();
            return true;
        }
    }
    // Destroyed outside the lock: a job may hold resources whose release calls back in.
    job = nullptr;
    return false;
}

void FairJobQueue::hold(const std::shared_ptr<Owner>& owner, bool held) {
    std::lock_guard lock(mutex_);
    if (owner->held == held) return;
    owner->held = held;
    if (!held) wake_.notify_all();
}

size_t FairJobQueue::close(const std::shared_ptr<Owner>& owner) {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        owner->closed = true;
        dropped.swap(owner->jobs);
        queued_ -= dropped.size();
    }
    return dropped.size();
}

void FairJobQueue::stop() {
    std::list<std::shared_ptr<Owner>> owners;
    std::vector<std::deque<Job>> dropped;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
        owners.swap(waiting_);
        for (auto& owner : owners) {
            owner->listed = false;
            dropped.push_back(std::move(owner->jobs));
            owner->jobs.clear();
        }
        queued_ = 0;
        wake_.notify_all();
    }
    dropped.clear();
    for (auto& thread : threads_) thread.join();
    threads_.clear();
}

size_t FairJobQueue::queuedJobs() const {
    std::lock_guard lock(mutex_);
    return queued_;
}

FairJobQueue::Job FairJobQueue::takeLocked(std::shared_ptr<Owner>& owner) {
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        Owner& candidate = **it;
        if (candidate.jobs.empty()) {
            // Emptied by close(): leaves the turn.
            candidate.listed = false;
            it = waiting_.erase(it);
            continue;
        }
        if (candidate.held || candidate.running >= perOwnerLimit_) {
            ++it;
            continue;
        }
        Job job = std::move(candidate.jobs.front());
        candidate.jobs.pop_front();
        --queued_;
        ++candidate.running;
        owner = *it;
        waiting_.erase(it);
        // Served: to the back of the turn, when it has more.
        if (candidate.jobs.empty()) {
            candidate.listed = false;
        } else {
            waiting_.push_back(owner);
        }
        return job;
    }
    return {};
}

void FairJobQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        std::shared_ptr<Owner> owner;
        Job job;
        wake_.wait(lock, [&] {
            if (stopping_) return true;
            job = takeLocked(owner);
            return static_cast<bool>(job);
        });
        if (!job) return;
        lock.unlock();
        try {
            job();
        } catch (...) {
            // A job reports its own failures; one that escapes must not end the worker.
        }
        job = nullptr;
        lock.lock();
        --owner->running;
        if (!owner->jobs.empty()) wake_.notify_one();
    }
}
