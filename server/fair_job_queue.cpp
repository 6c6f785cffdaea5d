/*
 * Runs jobs on a fixed pool of threads, taking turns among owners: post queues a weighted job
 * under its owner, takeLocked serves the listed owners round-robin within each one's running count
 * and weight budget, and work runs each job outside the lock before giving the owner's share back.
 * close drops one owner's queued jobs; stop drops all of them and joins the threads. An owner with
 * queued jobs is always in waiting_.
 */
#include "server/fair_job_queue.h"

#include <algorithm>
#include <deque>
#include <exception>

struct FairJobQueue::Owner {
    std::deque<std::pair<Job, uint64_t>> jobs;
    int running = 0;
    uint64_t runningWeight = 0;
    int limit = -1;  // below 0: the queue's own
    bool closed = false;
    bool listed = false;  // in waiting_
};

FairJobQueue::FairJobQueue(int threads, int perOwnerLimit, uint64_t perOwnerWeight)
    : perOwnerLimit_(std::max(perOwnerLimit, 1)), perOwnerWeight_(perOwnerWeight) {
    // At least one thread and a per-owner limit of at least one, whatever is asked.
    for (int i = 0; i < std::max(threads, 1); ++i) threads_.emplace_back([this] { work(); });
}

FairJobQueue::~FairJobQueue() {
    stop();
}

std::shared_ptr<FairJobQueue::Owner> FairJobQueue::addOwner() {
    return std::make_shared<Owner>();
}

bool FairJobQueue::post(const std::shared_ptr<Owner>& owner, Job job, uint64_t weight) {
    {
        std::lock_guard lock(mutex_);
        if (!owner->closed && !stopping_) {
            owner->jobs.emplace_back(std::move(job), weight);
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

void FairJobQueue::limit(const std::shared_ptr<Owner>& owner, int limit) {
    std::lock_guard lock(mutex_);
    if (owner->limit == limit) return;
    // Only a looser limit can free a waiting owner, so only that wakes the workers; a negative
    // limit returns to the queue's own.
    const bool raised = limit < 0 || (owner->limit >= 0 && limit > owner->limit);
    owner->limit = limit;
    if (raised) wake_.notify_all();
}

size_t FairJobQueue::close(const std::shared_ptr<Owner>& owner) {
    std::deque<std::pair<Job, uint64_t>> dropped;
    {
        std::lock_guard lock(mutex_);
        owner->closed = true;
        // Running jobs go on; the dropped ones are destroyed after the lock is released, and the
        // owner stays in waiting_ until takeLocked finds it empty.
        dropped.swap(owner->jobs);
        queued_ -= dropped.size();
    }
    return dropped.size();
}

void FairJobQueue::stop() {
    std::list<std::shared_ptr<Owner>> owners;
    std::vector<std::deque<std::pair<Job, uint64_t>>> dropped;
    {
        std::lock_guard lock(mutex_);
        // A second stop returns at once.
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

FairJobQueue::Job FairJobQueue::takeLocked(std::shared_ptr<Owner>& owner, uint64_t& weight) {
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        Owner& candidate = **it;
        if (candidate.jobs.empty()) {
            // Emptied by close(): leaves the turn.
            candidate.listed = false;
            it = waiting_.erase(it);
            continue;
        }
        // An explicit limit can only tighten the queue's own; a limit of 0 keeps the owner
        // waiting.
        const int allowed = candidate.limit < 0 ? perOwnerLimit_ : std::min(candidate.limit, perOwnerLimit_);
        const uint64_t next = candidate.jobs.front().second;
        // An owner with nothing running always gets a job, however heavy; otherwise the sum must
        // stay within perOwnerWeight_, tested by subtraction to avoid overflow, e.g. budget 100
        // with 60 running refuses a job of 50.
        const bool fits = candidate.running == 0 || (candidate.runningWeight <= perOwnerWeight_ &&
                                                     next <= perOwnerWeight_ - candidate.runningWeight);
        if (candidate.running >= allowed || !fits) {
            ++it;
            continue;
        }
        Job job = std::move(candidate.jobs.front().first);
        weight = next;
        candidate.jobs.pop_front();
        --queued_;
        ++candidate.running;
        candidate.runningWeight += weight;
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
        uint64_t weight = 0;
        wake_.wait(lock, [&] {
            if (stopping_) return true;
            job = takeLocked(owner, weight);
            return static_cast<bool>(job);
        });
        // Stopping ends the worker; the jobs it was not given were already dropped by stop.
        if (!job) return;
        lock.unlock();
        try {
            job();
        } catch (...) {
            // A job reports its own failures; one that escapes must not end the worker.
        }
        // Destroyed before relocking, as in post.
        job = nullptr;
        lock.lock();
        --owner->running;
        owner->runningWeight -= weight;
        // The freed slot may let this owner's next job fit.
        if (!owner->jobs.empty()) wake_.notify_one();
    }
}
