#pragma once
#include <memory>

#include "util/object_base.h"
#include "util/sync.h"

// The window framework's mutex: a re-entrant critical section shared, reference-counted, by every
// copy of the object, so that copies lock the same section.
class rg_HuChiSuoLei : public ObjectBase {
public:
    QUORELLA_HAND_WRITTEN_OBJECT(rg_HuChiSuoLei)
    rg_HuChiSuoLei() : section_(std::make_shared<CriticalSection>()) {}
    rg_HuChiSuoLei(const rg_HuChiSuoLei& other) = default;
    rg_HuChiSuoLei& operator=(const rg_HuChiSuoLei& other) = default;

    void Lock() { section_->lock(); }
    void Unlock() { section_->unlock(); }
    [[nodiscard]] bool TryLock() { return section_->try_lock(); }
    // For std::lock_guard.
    void lock() { Lock(); }
    void unlock() { Unlock(); }
    [[nodiscard]] bool SharesSectionWith(const rg_HuChiSuoLei& other) const {
        return section_ == other.section_;
    }

private:
    std::shared_ptr<CriticalSection> section_;
};
