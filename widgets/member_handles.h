#pragma once
#include <memory>
#include <string>

#include "platform/window.h"
#include "util/object_base.h"
#include "util/sync.h"

// A control's reference to another window (a tracked control, the parent a box was shown in).
// In the stream it is the window's id, a 32-bit value; a loaded reference is empty, because
// windows do not outlive the run that made them.
class WindowReference : public ObjectBase {
public:
    WindowReference() = default;
    explicit WindowReference(plat::Window w) : window(std::move(w)) {}
    WindowReference(const WindowReference& other) : ObjectBase(), window(other.window) {}
    WindowReference& operator=(const WindowReference& other) {
        window = other.window;
        return *this;
    }

    plat::Window window;

    // Whether it refers to a window at all (one that may already be gone).
    [[nodiscard]] bool isSet() const { return !(window == plat::Window{}); }
    void clear() { window = {}; }

    friend bool operator==(const WindowReference& a, const WindowReference& b) {
        return a.window == b.window;
    }

    QUORELLA_HAND_WRITTEN_OBJECT(WindowReference)
};

// A critical section shared by an object and its copies: copying shares it (one more reference),
// as the control's lock objects are shared with the copies made of it. Not in the stream.
class SharedCriticalSection : public ObjectBase {
public:
    SharedCriticalSection() : lock_(std::make_shared<CriticalSection>()) {}
    SharedCriticalSection(const SharedCriticalSection& other) : ObjectBase(), lock_(other.lock_) {}
    SharedCriticalSection& operator=(const SharedCriticalSection& other) {
        lock_ = other.lock_;
        return *this;
    }

    void lock() { lock_->lock(); }
    void unlock() { lock_->unlock(); }
    [[nodiscard]] bool sharedWith(const SharedCriticalSection& other) const { return lock_ == other.lock_; }
    [[nodiscard]] long useCount() const { return lock_.use_count(); }

    // Locks carry no value: any two compare equal.
    friend bool operator==(const SharedCriticalSection&, const SharedCriticalSection&) { return true; }

    QUORELLA_HAND_WRITTEN_OBJECT(SharedCriticalSection)

private:
    std::shared_ptr<CriticalSection> lock_;
};
