#pragma once
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Back-end work of many connections on one set of worker threads. Each connection (an owner) has
// its own queue; free workers take the next job from the owners in turn, so one connection with
// thousands of queued jobs delays another's by at most one job per worker. An owner runs at most
// `perOwnerLimit` jobs at once, and none while it is held (its replies are not being read).
class FairJobQueue {
public:
    using Job = std::function<void()>;
    struct Owner;

    FairJobQueue(int threads, int perOwnerLimit);
    ~FairJobQueue();
    FairJobQueue(const FairJobQueue&) = delete;
    FairJobQueue& operator=(const FairJobQueue&) = delete;

    [[nodiscard]] std::shared_ptr<Owner> addOwner();
    // False (and the job is destroyed unrun) when the owner was closed or the queue stopped.
    bool post(const std::shared_ptr<Owner>& owner, Job job);
    void hold(const std::shared_ptr<Owner>& owner, bool held);
    // Drops the owner's queued jobs unrun and refuses new ones; running jobs finish. Returns the
    // number dropped.
    size_t close(const std::shared_ptr<Owner>& owner);
    // Drops every queued job and waits for the running ones.
    void stop();

    [[nodiscard]] size_t queuedJobs() const;

private:
    void work();
    // A job whose owner may start one now, in turn; empty when none.
    Job takeLocked(std::shared_ptr<Owner>& owner);

    const int perOwnerLimit_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // Owners with queued jobs, in the order they are served.
    std::list<std::shared_ptr<Owner>> waiting_;
    size_t queued_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
