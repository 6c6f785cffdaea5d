#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "util/object_base.h"
#include "util/sync.h"

// The handle through which events reach a receiving object. Slots hold counted references to it,
// so a slot may outlive its receiver's object: once the object detached, firings find no target
// and are dropped.
class EventReceiver final : public RefCounted {
public:
    explicit EventReceiver(ObjectBase* target) : target_(target) {}

    // Counts one call and gives the target; false (nothing counted) when the target is gone or is
    // being detached on another thread.
    bool beginCall(ObjectBase*& target);
    void endCall();

    // Clears the target after the calls running on other threads have returned (calls running on
    // this thread, further up its stack, go on) and gives up the owner's reference. Later calls
    // are dropped. Must be called once, by the owner.
    void detach();

    [[nodiscard]] bool hasTarget() const;
    [[nodiscard]] int32_t callsInProgress() const;

private:
    ~EventReceiver() override = default;

    mutable std::mutex lock_;
    std::condition_variable idle_;
    ObjectBase* target_;
    bool detaching_ = false;
    int32_t callCount_ = 0;
};

// The receiver an object keeps for itself, made on first use with the object as its target.
// A copy of the owning object gets a receiver of its own. The owner calls detach() at the start of
// its destructor when events may reach it from other threads; the destructor here detaches too.
class OwnEventReceiver {
public:
    OwnEventReceiver() = default;
    OwnEventReceiver(const OwnEventReceiver&) {}
    OwnEventReceiver& operator=(const OwnEventReceiver&) { return *this; }
    ~OwnEventReceiver() { detach(); }

    // Null once detached.
    [[nodiscard]] EventReceiver* get(ObjectBase* self);
    void detach();
    [[nodiscard]] bool isDetached() const { return detached_.load(); }

private:
    std::mutex createLock_;
    std::atomic<EventReceiver*> receiver_{nullptr};
    std::atomic<bool> detached_{false};
};

// One event of an object: the bound handler, a counted reference to the bound receiver and the
// extra word passed to the handler. Handlers are called as handler(target, sender, extra, args...)
// on the firing thread, outside every lock; their result answers events that ask.
// Slots are never copied: a copy starts unbound.
template <class... Args>
class EventSlot {
public:
    using Function = int32_t (*)(ObjectBase* target, ObjectBase* sender, int32_t extra, Args... args);

    EventSlot() = default;
    EventSlot(const EventSlot&) : EventSlot() {}
    EventSlot& operator=(const EventSlot&) { return *this; }
    ~EventSlot() { unbind(); }

    // A member function of the receiver's target class. A null receiver unbinds.
    template <class T, class R>
    void bind(R (T::*method)(ObjectBase* sender, int32_t extra, Args...), EventReceiver* receiver) {
        static_assert(std::is_base_of_v<ObjectBase, T>, "event targets derive from ObjectBase");
        using Method = R (T::*)(ObjectBase*, int32_t, Args...);
        static_assert(sizeof(Method) <= sizeof(Storage::bytes), "method pointer does not fit");
        if (!method) return bindRaw(nullptr, {}, receiver);
        Storage storage{};
        std::memcpy(storage.bytes, &method, sizeof(Method));
        bindRaw(
            [](const Storage& s, ObjectBase* target, ObjectBase* sender, int32_t extra,
               Args... args) -> int32_t {
                Method m;
                std::memcpy(&m, s.bytes, sizeof(Method));
                T* object = static_cast<T*>(target);
                if constexpr (std::is_void_v<R>) {
                    (object->*m)(sender, extra, args...);
                    return 0;
                } else {
                    return static_cast<int32_t>((object->*m)(sender, extra, args...));
                }
            },
            storage, receiver);
    }

    // A free function taking the target first. A null receiver unbinds.
    void bind(Function function, EventReceiver* receiver) {
        if (!function) return bindRaw(nullptr, {}, receiver);
        Storage storage{};
        std::memcpy(storage.bytes, &function, sizeof(Function));
        bindRaw(
            [](const Storage& s, ObjectBase* target, ObjectBase* sender, int32_t extra,
               Args... args) -> int32_t {
                Function f;
                std::memcpy(&f, s.bytes, sizeof(Function));
                return f(target, sender, extra, args...);
            },
            storage, receiver);
    }

    void unbind() { bindRaw(nullptr, {}, nullptr); }

    // The same handler and receiver as another slot (the receiver gains a reference).
    void copyBindingFrom(const EventSlot& other) {
        if (&other == this) return;
        Thunk thunk;
        Storage storage;
        EventReceiver* receiver;
        {
            std::lock_guard g(other.lock_);
            thunk = other.thunk_;
            storage = other.handler_;
            receiver = other.receiver_;
            if (receiver) receiver->addRef();
        }
        bindRaw(thunk, storage, receiver);
        if (receiver) receiver->release();
    }

    // Calls the bound handler on this thread; 0 when nothing is bound or the receiver is gone.
    int32_t fire(ObjectBase* sender, Args... args) const {
        Thunk thunk;
        Storage storage;
        int32_t extra;
        EventReceiver* receiver;
        {
            std::lock_guard g(lock_);
            if (!receiver_ || !thunk_) return 0;
            thunk = thunk_;
            storage = handler_;
            extra = extra_;
            receiver = receiver_;
            receiver->addRef();
        }
        struct Release {
            EventReceiver* r;
            bool inCall = false;
            ~Release() {
                if (inCall) r->endCall();
                r->release();
            }
        } guard{receiver};
        ObjectBase* target = nullptr;
        if (!receiver->beginCall(target)) return 0;
        guard.inCall = true;
        return thunk(storage, target, sender, extra, args...);
    }

    [[nodiscard]] bool isBound() const {
        std::lock_guard g(lock_);
        return receiver_ != nullptr && thunk_ != nullptr;
    }
    [[nodiscard]] EventReceiver* receiver() const {
        std::lock_guard g(lock_);
        return receiver_;
    }
    [[nodiscard]] int32_t extra() const {
        std::lock_guard g(lock_);
        return extra_;
    }

private:
    struct Storage {
        alignas(void*) unsigned char bytes[2 * sizeof(void*)];
    };
    using Thunk = int32_t (*)(const Storage&, ObjectBase*, ObjectBase*, int32_t, Args...);

    void bindRaw(Thunk thunk, const Storage& storage, EventReceiver* receiver) {
        EventReceiver* old;
        {
            std::lock_guard g(lock_);
            old = receiver_;
            extra_ = 0;
            if (receiver) {
                thunk_ = thunk;
                handler_ = storage;
                if (receiver == old) return;
                receiver_ = receiver;
                receiver->addRef();
            } else {
                thunk_ = nullptr;
                receiver_ = nullptr;
            }
        }
        if (old && old != receiver) old->release();
    }

    mutable SpinLock lock_;
    Thunk thunk_ = nullptr;
    Storage handler_{};
    EventReceiver* receiver_ = nullptr;
    int32_t extra_ = 0;
};
