#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Back-end work of many connections on one set of worker threads. Each connection (an owner) has
// its own queue; free workers take the next job from the owners in turn, so one connection with
// thousands of queued jobs delays another's by at most one job per worker. An owner runs at most
// `perOwnerLimit` jobs at once, or fewer while its limit is lowered (its replies are not being
// read), and its running jobs weigh at most `perOwnerWeight` together (one job always may run):
// a connection of many huge requests gets fewer places than one of many small ones.
class FairJobQueue {
public:
    using Job = std::function<void()>;
    struct Owner;

    FairJobQueue(int threads, int perOwnerLimit, uint64_t perOwnerWeight = UINT64_MAX);
    ~FairJobQueue();
    FairJobQueue(const FairJobQueue&) = delete;
    FairJobQueue& operator=(const FairJobQueue&) = delete;

    [[nodiscard]] std::shared_ptr<Owner> addOwner();
    // False (and the job is destroyed unrun) when the owner was closed or the queue stopped.
    bool post(const std::shared_ptr<Owner>& owner, Job job, uint64_t weight = 0);
    // At most `limit` of the owner's jobs start running at once (0: none start); a negative
    // limit restores the queue's own.
    void limit(const std::shared_ptr<Owner>& owner, int limit);
    // Drops the owner's queued jobs unrun and refuses new ones; running jobs finish. Returns the
    // number dropped.
    size_t close(const std::shared_ptr<Owner>& owner);
    // Drops every queued job and waits for the running ones.
    void stop();

    [[nodiscard]] size_t queuedJobs() const;

private:
    void work();
    // A job whose owner may start one now, in turn; empty when none.
    Job takeLocked(std::shared_ptr<Owner>& owner, uint64_t& weight);

    const int perOwnerLimit_;
    const uint64_t perOwnerWeight_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // Owners with queued jobs, in the order they are served.
    std::list<std::shared_ptr<Owner>> waiting_;
    size_t queued_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
