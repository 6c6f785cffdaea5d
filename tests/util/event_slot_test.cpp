#include "util/event_slot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

class Sink : public Generated<Sink> {
public:
    int32_t calls = 0;
    int32_t lastValue = 0;
    QUORELLA_OBJECT(Sink, calls, lastValue)

    int32_t onValue(ObjectBase*, int32_t, int value) {
        ++calls;
        lastValue = value;
        return value * 2;
    }
    int32_t onValueOther(ObjectBase*, int32_t, int value) {
        ++calls;
        lastValue = -value;
        return 0;
    }
    OwnEventReceiver events;
};

int32_t freeHandler(ObjectBase* target, ObjectBase*, int32_t extra, int value) {
    static_cast<Sink*>(target)->lastValue = value + 1000 + extra;
    return 7;
}

}  // namespace

// Binding the same receiver again replaces the handler without taking a second reference; binding
// none gives the reference back and silences the event.
TEST(EventSlot, BindingKeepsOneReferencePerReceiver) {
    Sink sink;
    EventReceiver* r = sink.events.get(&sink);
    ASSERT_EQ(r->refCount(), 1);
    EventSlot<int> slot;

    slot.bind(&Sink::onValue, r);
    EXPECT_EQ(r->refCount(), 2);
    EXPECT_EQ(slot.fire(nullptr, 21), 42);
    slot.bind(&Sink::onValueOther, r);
    EXPECT_EQ(r->refCount(), 2);
    slot.fire(nullptr, 5);
    EXPECT_EQ(sink.lastValue, -5);

    slot.bind(&freeHandler, r);
    EXPECT_EQ(slot.fire(nullptr, 1), 7);
    EXPECT_EQ(sink.lastValue, 1001);

    slot.bind(static_cast<EventSlot<int>::Function>(nullptr), nullptr);
    EXPECT_EQ(r->refCount(), 1);
    EXPECT_FALSE(slot.isBound());
    sink.calls = 0;
    EXPECT_EQ(slot.fire(nullptr, 3), 0);
    EXPECT_EQ(sink.calls, 0);
}

// A slot without receiver fires nothing and holds nothing; a copied slot starts unbound; a slot
// that outlives its receiver's object drops the event.
TEST(EventSlot, UnboundCopiedAndOrphanedSlotsFireNothing) {
    EventSlot<int> empty;
    EXPECT_EQ(empty.fire(nullptr, 1), 0);
    EXPECT_EQ(empty.receiver(), nullptr);

    EventSlot<int> slot;
    {
        Sink sink;
        slot.bind(&Sink::onValue, sink.events.get(&sink));
        const EventSlot<int> copy(slot);
        EXPECT_FALSE(copy.isBound());
        EXPECT_EQ(slot.fire(nullptr, 4), 8);
    }
    EXPECT_TRUE(slot.isBound());
    EXPECT_EQ(slot.fire(nullptr, 4), 0);
    EXPECT_FALSE(slot.receiver()->hasTarget());

    EventSlot<int> shared;
    shared.copyBindingFrom(slot);
    EXPECT_EQ(shared.receiver(), slot.receiver());
    EXPECT_EQ(slot.receiver()->refCount(), 2);
}

// A detach on the UI thread while workers fire at the same receiver waits for the calls in flight
// and no handler runs after it returned.
TEST(EventSlot, DetachWaitsForCallsOnOtherThreadsAndStopsLaterOnes) {
    for (int round = 0; round < 20; ++round) {
        struct Target : public Generated<Target> {
            QUORELLA_OBJECT(Target)
            std::atomic<int> running{0};
            std::atomic<bool> detached{false};
            std::atomic<int> lateCalls{0};
            std::atomic<int> calls{0};
            int32_t onTick(ObjectBase*, int32_t) {
                running.fetch_add(1);
                if (detached.load()) lateCalls.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                if (detached.load()) lateCalls.fetch_add(1);
                calls.fetch_add(1);
                running.fetch_sub(1);
                return 0;
            }
        };
        auto target = std::make_unique<Target>();
        OwnEventReceiver own;
        EventSlot<> slot;
        slot.bind(&Target::onTick, own.get(target.get()));

        std::atomic<bool> stop{false};
        std::vector<std::thread> workers;
        for (int i = 0; i < 4; ++i)
            workers.emplace_back([&] {
                while (!stop.load()) slot.fire(nullptr);
            });
        while (target->calls.load() < 8) std::this_thread::yield();
        own.detach();
        EXPECT_EQ(target->running.load(), 0);
        target->detached = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stop = true;
        for (auto& w : workers) w.join();
        EXPECT_EQ(target->lateCalls.load(), 0);
    }
}

// A handler that destroys its own receiver's object goes on (the detach does not wait for the
// call it is made from) and later firings are dropped.
TEST(EventSlot, DetachFromInsideOwnHandlerDoesNotWaitForItself) {
    struct Owner : public Generated<Owner> {
        QUORELLA_OBJECT(Owner)
        OwnEventReceiver events;
        int32_t calls = 0;
        int32_t onEvent(ObjectBase*, int32_t) {
            ++calls;
            events.detach();
            return 5;
        }
    };
    Owner owner;
    EventSlot<> slot;
    slot.bind(&Owner::onEvent, owner.events.get(&owner));
    EXPECT_EQ(slot.fire(nullptr), 5);
    EXPECT_EQ(slot.fire(nullptr), 0);
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(owner.events.get(&owner), nullptr);
}
