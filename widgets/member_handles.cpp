/*
 * Supplies the object hooks of the two handle types. WindowReference compares and copies by its
 * window, writes the window's id and always loads back as an empty reference.
 * SharedCriticalSection equals any other of its type, copies by sharing the lock and writes
 * nothing.
 */
#include "widgets/member_handles.h"

#include "util/object_stream.h"

bool WindowReference::equals(const ObjectBase& other) const {
    const auto* same = dynamic_cast<const WindowReference*>(&other);
    return same && *this == *same;
}

std::unique_ptr<ObjectBase> WindowReference::clone() const {
    return std::make_unique<WindowReference>(*this);
}

bool WindowReference::assignFrom(const ObjectBase& other) {
    const auto* same = dynamic_cast<const WindowReference*>(&other);
    // An object of another type is refused with false.
    if (!same) return false;
    *this = *same;
    return true;
}

void WindowReference::resetToDefault() {
    clear();
}

std::string WindowReference::debugText() const {
    // A window that no longer exists shows as id 0.
    return std::string(className()) + "{id=" + std::to_string(window.exists() ? window.id() : 0) + "}";
}

void WindowReference::save(ObjectStream& stream) const {
    stream.writeInt32(window.exists() ? window.id() : 0);
}

void WindowReference::load(ObjectStream& stream) {
    // The stored id is read only to advance the stream; the reference is cleared only when the
    // read succeeded.
    stream.readInt32();
    if (stream.ok()) clear();
}

bool SharedCriticalSection::equals(const ObjectBase& other) const {
    return dynamic_cast<const SharedCriticalSection*>(&other) != nullptr;
}

std::unique_ptr<ObjectBase> SharedCriticalSection::clone() const {
    return std::make_unique<SharedCriticalSection>(*this);
}

bool SharedCriticalSection::assignFrom(const ObjectBase& other) {
    const auto* same = dynamic_cast<const SharedCriticalSection*>(&other);
    if (!same) return false;
    *this = *same;
    return true;
}

void SharedCriticalSection::resetToDefault() {
    // The default is a fresh lock, no longer shared with earlier copies.
    lock_ = std::make_shared<CriticalSection>();
}

std::string SharedCriticalSection::debugText() const {
    return className();
}

void SharedCriticalSection::save(ObjectStream& /*stream*/) const {}

void SharedCriticalSection::load(ObjectStream& /*stream*/) {}
