/*
 * Implements the framework object hooks for the mutex wrapper. Equality, cloning and assignment
 * all work on the shared section pointer, so clones and assigned copies lock the same section;
 * resetToDefault gives a fresh, unshared one.
 */
#include "util/framework_mutex.h"

bool rg_HuChiSuoLei::equals(const ObjectBase& other) const {
    const auto* same = dynamic_cast<const rg_HuChiSuoLei*>(&other);
    return same && same->section_ == section_;
}
std::unique_ptr<ObjectBase> rg_HuChiSuoLei::clone() const {
    return std::make_unique<rg_HuChiSuoLei>(*this);
}
bool rg_HuChiSuoLei::assignFrom(const ObjectBase& other) {
    const auto* same = dynamic_cast<const rg_HuChiSuoLei*>(&other);
    // An object of another type leaves the section as it was and reports failure.
    if (!same) return false;
    section_ = same->section_;
    return true;
}
void rg_HuChiSuoLei::resetToDefault() {
    section_ = std::make_shared<CriticalSection>();
}
std::string rg_HuChiSuoLei::debugText() const {
    return "rg_HuChiSuoLei{}";
}
// A lock has no state worth keeping.
void rg_HuChiSuoLei::save(ObjectStream&) const {}
void rg_HuChiSuoLei::load(ObjectStream&) {}
