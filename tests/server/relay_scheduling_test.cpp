// The parts that keep one connection from starving the others: the per-connection job queues,
// the frame budget, and the picture folder's limit.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "server/fair_job_queue.h"
#include "server/frame_budget.h"
#include "server/picture_store.h"
#include "server/relay_test_support.h"

namespace {

// A gate that jobs wait at until the test opens it.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [&] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

}  // namespace

// Owners take turns; each runs at most its limit at once; a held owner starts nothing; closing
// drops what is queued.
TEST(FairJobQueueTest, TurnsLimitsHoldsAndDrops) {
    FairJobQueue queue(3, 2);
    auto busy = queue.addOwner();
    auto other = queue.addOwner();
    Gate gate;
    std::atomic<int> busyStarted{0};
    std::atomic<int> busyRunning{0};
    std::atomic<int> busyPeak{0};
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(queue.post(busy, [&] {
            ++busyStarted;
            const int now = ++busyRunning;
            int peak = busyPeak;
            while (now > peak && !busyPeak.compare_exchange_weak(peak, now)) {
            }
            gate.wait();
            --busyRunning;
        }));
    }
    // The busy owner fills only its two places; the third worker is free for the other owner.
    std::atomic<bool> otherRan{false};
    ASSERT_TRUE(queue.post(other, [&] { otherRan = true; }));
    ASSERT_TRUE(WaitFor([&] { return otherRan.load(); }));
    EXPECT_EQ(busyStarted.load(), 2);

    // Held: nothing new starts, though places are free.
    queue.limit(other, 0);
    std::atomic<bool> heldRan{false};
    ASSERT_TRUE(queue.post(other, [&] { heldRan = true; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(heldRan.load());
    queue.limit(other, -1);
    ASSERT_TRUE(WaitFor([&] { return heldRan.load(); }));

    EXPECT_EQ(queue.close(busy), 998u);
    EXPECT_FALSE(queue.post(busy, [] {}));
    gate.open();
    ASSERT_TRUE(WaitFor([&] { return busyRunning.load() == 0; }));
    EXPECT_EQ(busyStarted.load(), 2);
    EXPECT_EQ(busyPeak.load(), 2);
    EXPECT_EQ(queue.queuedJobs(), 0u);
}

// Interleaved in turn: with one worker, two owners' queued jobs alternate.
TEST(FairJobQueueTest, OneWorkerAlternatesBetweenOwners) {
    FairJobQueue queue(1, 4);
    auto first = queue.addOwner();
    auto second = queue.addOwner();
    Gate gate;
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<bool> started{false};
    ASSERT_TRUE(queue.post(first, [&] {
        started = true;
        gate.wait();
    }));
    ASSERT_TRUE(WaitFor([&] { return started.load(); }));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(queue.post(first, [&, i] {
            std::lock_guard lock(mutex);
            order.push_back(10 + i);
        }));
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(queue.post(second, [&, i] {
            std::lock_guard lock(mutex);
            order.push_back(20 + i);
        }));
    }
    gate.open();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(mutex);
        return order.size() == 6;
    }));
    EXPECT_EQ(order, (std::vector<int>{10, 20, 11, 21, 12, 22}));
}

// Large frames wait their turn for the budget instead of failing; the first always fits, even
// when larger than the budget, and waiters are admitted in order as holds go.
TEST(FrameBudgetTest, WaitersAreAdmittedInOrder) {
    auto budget = std::make_shared<FrameBudget>(100);
    std::vector<std::shared_ptr<FrameBudget::Hold>> holds(4);
    std::vector<int> granted;
    budget->acquire(150, [&](auto hold) {
        holds[0] = hold;
        granted.push_back(0);
    });
    budget->acquire(60, [&](auto hold) {
        holds[1] = hold;
        granted.push_back(1);
    });
    budget->acquire(40, [&](auto hold) {
        holds[2] = hold;
        granted.push_back(2);
    });
    EXPECT_EQ(granted, std::vector<int>{0});
    EXPECT_EQ(budget->waiting(), 2u);
    // Shrinking to the frame's real size frees room at once.
    holds[0]->shrinkTo(50);
    EXPECT_EQ(granted, std::vector<int>{0});
    holds[0].reset();
    EXPECT_EQ(granted, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(budget->usedBytes(), 100u);
    budget->acquire(1, [&](auto hold) {
        holds[3] = hold;
        granted.push_back(3);
    });
    EXPECT_EQ(budget->waiting(), 1u);
    holds[2].reset();
    EXPECT_EQ(granted.back(), 3);
    holds.clear();
    EXPECT_EQ(budget->usedBytes(), 0u);
}

// The picture folder keeps to its byte limit, deleting the oldest pictures first, counting the
// pictures of an earlier run too; pictures still in memory stay served.
TEST(PictureStoreTest, FolderKeepsToItsLimit) {
    TempFolder folder;
    const std::string pictures = folder.file("pictures");
    auto png = [](int seed) {
        ByteBuffer bytes(1000, static_cast<uint8_t>(seed));
        bytes[0] = 0x89;
        return bytes;
    };
    std::vector<std::string> names;
    {
        PictureStore store(pictures, 2500, 3500);
        for (int i = 0; i < 6; ++i) names.push_back(store.put(png(i), "png"));
        store.flush();
        EXPECT_LE(store.folderBytes(), 3500u);
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(std::filesystem::exists(folder.path() / "pictures" / names[i]));
        for (int i = 3; i < 6; ++i)
            EXPECT_TRUE(std::filesystem::exists(folder.path() / "pictures" / names[i]));
        EXPECT_FALSE(store.get(names[0]));
        EXPECT_TRUE(store.get(names[4]));
    }
    // A smaller limit at the next start trims what the earlier run left, oldest first.
    std::filesystem::last_write_time(folder.path() / "pictures" / names[3],
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
    std::ofstream(folder.path() / "pictures" / "notes.txt") << "not a picture";
    PictureStore reopened(pictures, 2500, 2000);
    EXPECT_EQ(reopened.folderBytes(), 2000u);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "pictures" / names[3]));
    EXPECT_TRUE(reopened.get(names[5]));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "pictures" / "notes.txt"));
}
