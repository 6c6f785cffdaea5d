/*
 * Gives every class one interface for equality, cloning, assignment, reset, debug text and stream
 * save and load, all built from a single member list. The QUORELLA_OBJECT macros turn that list
 * into a std::tie of member references. Generated applies tuple comparison, tuple assignment and
 * the per-type saveValue, loadValue and debugValue helpers to that tuple, so the list order is
 * also the stream order. Each class gets one ClassDescriptor, built on first use by descriptorOf,
 * and its address stands for the class in equals. ObjectArray holds polymorphic objects by storing
 * what their clone returns.
 */
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "util/containers.h"
#include "util/object_stream.h"
#include "util/wide_text.h"

// The exception of the start sequence: a numeric code (-1 with only a description) and a description.
class RuntimeError : public std::exception {
public:
    // explicit keeps a WideText from turning into an error implicitly.
    explicit RuntimeError(WideText description, int32_t code = -1)
        : code_(code), description_(std::move(description)) {}
    [[nodiscard]] int32_t code() const { return code_; }
    [[nodiscard]] const WideText& description() const { return description_; }
    // "代码: %d; 描述: %s"
    [[nodiscard]] WideText text() const;
    const char* what() const noexcept override;

private:
    int32_t code_;
    WideText description_;
    // Mutable so that the const what() can keep the UTF-8 text alive behind the pointer it
    // returns.
    mutable std::string what_;
};

class ObjectBase;

// One per class, built on first use: factory, qualified name and the name's hash.
struct ClassDescriptor {
    std::string name;
    int32_t nameLength = 0;
    int32_t nameHash = 0;
    // This is null for a class without a default constructor, as descriptorOf builds it, so
    // callers such as clone must check.
    std::function<std::unique_ptr<ObjectBase>()> factory;

    ClassDescriptor(std::string className, std::function<std::unique_ptr<ObjectBase>()> make);
    // h = 0; h = h * 5 + byte (as a signed value) over the name; stored (h | 1) & 0x7FFFFFFF.
    static int32_t hashName(const std::string& name);
};

// The generated members every class of the program has.
class ObjectBase {
public:
    virtual ~ObjectBase() = default;
    [[nodiscard]] virtual const ClassDescriptor& classDescriptor() const = 0;
    // Same class, then member by member.
    [[nodiscard]] virtual bool equals(const ObjectBase& other) const = 0;
    [[nodiscard]] virtual std::unique_ptr<ObjectBase> clone() const = 0;
    // Copies the members from an object of the same or a derived class; false (nothing copied) otherwise.
    virtual bool assignFrom(const ObjectBase& other) = 0;
    virtual void resetToDefault() = 0;
    [[nodiscard]] virtual std::string debugText() const = 0;
    virtual void save(ObjectStream& stream) const = 0;
    virtual void load(ObjectStream& stream) = 0;
};

namespace object_detail {

// These type tests route ValueArray, std::set and std::map to the container branches below. Any
// other container type falls through to the static_assert in save and load.
template <class T>
struct IsValueArray : std::false_type {};
template <class T>
struct IsValueArray<ValueArray<T>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class T>
struct IsSet : std::false_type {};
template <class K, class C, class A>
struct IsSet<std::set<K, C, A>> : std::true_type {};

template <class T>
void saveValue(ObjectStream& s, const T& v);
template <class T>
void loadValue(ObjectStream& s, T& v);
template <class T>
void debugValue(std::string& out, const T& v);

template <class T>
void saveValue(ObjectStream& s, const T& v) {
    // Branches are tested in order, and the order matters. bool is an integral type, so its branch
    // must come before the integral one.
    if constexpr (std::is_base_of_v<ObjectBase, T>) {
        v.save(s);
    } else if constexpr (std::is_same_v<T, WideText>) {
        s.writeText(v);
    } else if constexpr (std::is_same_v<T, ByteBuffer>) {
        s.writeBytes(v);
    } else if constexpr (std::is_same_v<T, bool>) {
        s.writeInt32(v ? 1 : 0);
    } else if constexpr (std::is_floating_point_v<T>) {
        // A 4-byte float is stored as its raw bit pattern in an int32. Any other floating type
        // goes through double, so a long double loses precision.
        if constexpr (sizeof(T) == 4) {
            float f = v;
            int32_t bits;
            std::memcpy(&bits, &f, 4);
            s.writeInt32(bits);
        } else {
            s.writeDouble(v);
        }
    } else if constexpr (std::is_enum_v<T>) {
        saveValue(s, static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_integral_v<T>) {
        // Integers of up to 4 bytes share the int32 form, so an unsigned 32-bit value above
        // INT32_MAX travels as its two's-complement bit pattern.
        if constexpr (sizeof(T) <= 4)
            s.writeInt32(static_cast<int32_t>(v));
        else
            s.writeInt64(static_cast<int64_t>(v));
    } else if constexpr (IsValueArray<T>::value || IsSet<T>::value) {
        // A container writes an int32 element count, then each element. A map writes each key
        // before its value, and maps and sets go in key order.
        s.writeInt32(static_cast<int32_t>(v.size()));
        for (const auto& e : v) saveValue(s, e);
    } else if constexpr (IsMap<T>::value) {
        s.writeInt32(static_cast<int32_t>(v.size()));
        for (const auto& [k, e] : v) {
            saveValue(s, k);
            saveValue(s, e);
        }
    } else {
        // sizeof(T) == 0 is always false but depends on T, so the assertion fires only when an
        // unsupported member type is actually instantiated.
        static_assert(sizeof(T) == 0, "no stream form for this member type");
    }
}

template <class T>
void loadValue(ObjectStream& s, T& v) {
    if constexpr (std::is_base_of_v<ObjectBase, T>) {
        // This must mirror saveValue branch for branch; any mismatch in a type's form would shift
        // every later value in the stream.
        v.load(s);
    } else if constexpr (std::is_same_v<T, WideText>) {
        v = s.readText();
    } else if constexpr (std::is_same_v<T, ByteBuffer>) {
        v = s.readBytes();
    } else if constexpr (std::is_same_v<T, bool>) {
        v = s.readInt32() != 0;
    } else if constexpr (std::is_floating_point_v<T>) {
        if constexpr (sizeof(T) == 4) {
            const int32_t bits = s.readInt32();
            float f;
            std::memcpy(&f, &bits, 4);
            v = f;
        } else {
            v = s.readDouble();
        }
    } else if constexpr (std::is_enum_v<T>) {
        // Reads through the underlying type so the form matches the enum branch of saveValue.
        std::underlying_type_t<T> raw{};
        loadValue(s, raw);
        v = static_cast<T>(raw);
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (sizeof(T) <= 4)
            v = static_cast<T>(s.readInt32());
        else
            v = static_cast<T>(s.readInt64());
    } else if constexpr (IsValueArray<T>::value || IsSet<T>::value || IsMap<T>::value) {
        // Clearing first makes a load replace the contents. A zero or negative count gives an
        // empty container. On the first stream error the loop stops and drops the half-read
        // element. A set collapses duplicate keys, and emplace keeps the first value of a repeated
        // map key.
        v.clear();
        const int32_t count = s.readInt32();
        for (int32_t i = 0; i < count && s.ok(); ++i) {
            if constexpr (IsValueArray<T>::value) {
                typename T::value_type e{};
                loadValue(s, e);
                if (s.ok()) v.push_back(std::move(e));
            } else if constexpr (IsSet<T>::value) {
                typename T::key_type e{};
                loadValue(s, e);
                if (s.ok()) v.insert(std::move(e));
            } else {
                typename T::key_type k{};
                typename T::mapped_type e{};
                loadValue(s, k);
                loadValue(s, e);
                if (s.ok()) v.emplace(std::move(k), std::move(e));
            }
        }
    } else {
        static_assert(sizeof(T) == 0, "no stream form for this member type");
    }
}

std::string debugText(const WideText& v);

template <class T>
void debugValue(std::string& out, const T& v) {
    // Unlike save and load, an unknown type prints ? instead of failing to compile. A byte buffer
    // shows only its size.
    if constexpr (std::is_base_of_v<ObjectBase, T>) {
        out += v.debugText();
    } else if constexpr (std::is_same_v<T, WideText>) {
        out += debugText(v);
    } else if constexpr (std::is_same_v<T, ByteBuffer>) {
        out += "<" + std::to_string(v.size()) + " bytes>";
    } else if constexpr (std::is_same_v<T, bool>) {
        out += v ? "true" : "false";
    } else if constexpr (std::is_enum_v<T>) {
        out += std::to_string(static_cast<long long>(v));
    } else if constexpr (std::is_arithmetic_v<T>) {
        out += std::to_string(v);
    } else if constexpr (IsValueArray<T>::value || IsSet<T>::value) {
        out += '[';
        bool first = true;
        for (const auto& e : v) {
            if (!first) out += ", ";
            first = false;
            debugValue(out, e);
        }
        out += ']';
    } else if constexpr (IsMap<T>::value) {
        out += '{';
        bool first = true;
        for (const auto& [k, e] : v) {
            if (!first) out += ", ";
            first = false;
            debugValue(out, k);
            out += ": ";
            debugValue(out, e);
        }
        out += '}';
    } else {
        out += "?";
    }
}

// Splits "a, b, c" (the stringized member list) into names.
std::vector<std::string> splitMemberNames(const char* names);

}  // namespace object_detail

namespace object_detail {

template <class T>
const ClassDescriptor& descriptorOf() {
    // As a function-local static, the descriptor is built once on the first call, and every later
    // call returns the same object; equals relies on that address.
    static const ClassDescriptor d(T::className(), []() -> std::unique_ptr<ObjectBase> {
        if constexpr (std::is_default_constructible_v<T>)
            return std::make_unique<T>();
        else
            return nullptr;
    });
    return d;
}

}  // namespace object_detail

// The generated members of a class, from its member list (see QUORELLA_OBJECT).
template <class Derived, class Base = ObjectBase>
class Generated : public Base {
public:
    using Base::Base;

    static const ClassDescriptor& descriptor() { return object_detail::descriptorOf<Derived>(); }
    const ClassDescriptor& classDescriptor() const override { return descriptor(); }

    bool equals(const ObjectBase& other) const override {
        // Descriptor addresses differ per class, so an object of a derived class never equals one
        // of its base, even when the shared members match.
        if (&other.classDescriptor() != &descriptor()) return false;
        const auto* same = dynamic_cast<const Derived*>(&other);
        // The tuples of references compare member by member through each member's own operator==.
        return same && self().allMembers() == same->allMembers();
    }
    std::unique_ptr<ObjectBase> clone() const override {
        // A copyable class is copy-constructed. Otherwise the factory makes a default object and
        // assignFrom fills it, and the result is null when the class has no default constructor.
        if constexpr (std::is_copy_constructible_v<Derived>) {
            return std::make_unique<Derived>(self());
        } else {
            auto copy = descriptor().factory();
            if (copy) copy->assignFrom(*this);
            return copy;
        }
    }
    bool assignFrom(const ObjectBase& other) override {
        // dynamic_cast also accepts a source of a derived class, and only the members that Derived
        // lists are copied. Assigning an object to itself is skipped.
        const auto* source = dynamic_cast<const Derived*>(&other);
        if (!source) return false;
        if (source != this) self().allMembers() = source->allMembers();
        return true;
    }
    void resetToDefault() override {
        // A class without a default constructor keeps its values. Otherwise the member
        // initializers of a fresh object are copied in.
        if constexpr (std::is_default_constructible_v<Derived>) {
            const Derived fresh{};
            self().allMembers() = fresh.allMembers();
        }
    }
    std::string debugText() const override {
        std::string out = Derived::className();
        out += '{';
        // A Point with x 3 and label "hi" prints as Point{x=3, label="hi"}. The split names pair
        // with members by position, and a member without a name prints as ?.
        const auto names = object_detail::splitMemberNames(Derived::allMemberNames().c_str());
        size_t i = 0;
        // The fold over the comma operator runs left to right, so i, the names and the members
        // stay in step.
        std::apply(
            [&](const auto&... member) {
                ((out += (i ? ", " : ""), out += (i < names.size() ? names[i] : "?"), out += '=',
                  object_detail::debugValue(out, member), ++i),
                 ...);
            },
            self().allMembers());
        out += '}';
        return out;
    }
    void save(ObjectStream& stream) const override {
        // Only the member values are written, with no class name or count, so only the same class
        // with the same member list can load the stream.
        std::apply([&](const auto&... member) { (object_detail::saveValue(stream, member), ...); },
                   self().allMembers());
    }
    void load(ObjectStream& stream) override {
        // After a short read the later members still get loaded, and because failed reads give 0
        // or empty, they end up zero or empty rather than keeping their old values.
        std::apply([&](auto&... member) { (object_detail::loadValue(stream, member), ...); },
                   self().allMembers());
    }

    friend bool operator==(const Derived& a, const Derived& b) { return a.equals(b); }

private:
    // The static_cast requires that Derived really derives from this Generated.
    Derived& self() { return static_cast<Derived&>(*this); }
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};

// Lists a class's name and members once; the generated members follow from it.
//   class Point : public Generated<Point> { public: int32_t x = 0; WideText label; QUORELLA_OBJECT(Point, x,
//   label) };
// A class derived from another generated class names its base so that the base's members come first:
//   class Point3 : public Generated<Point3, Point> { public: int32_t z = 0; QUORELLA_OBJECT_DERIVED(Point3,
//   Point, z) };
#define QUORELLA_OBJECT(Class, ...)       \
public:                                   \
    static const char* className() {      \
        return #Class;                    \
    }                                     \
    auto allMembers() {                   \
        return std::tie(__VA_ARGS__);     \
    }                                     \
    auto allMembers() const {             \
        return std::tie(__VA_ARGS__);     \
    }                                     \
    static std::string allMemberNames() { \
        return #__VA_ARGS__;              \
    }

// Generated<Class, Base> must be the class's base so that its generated members see this combined
// tuple. The names join both lists with ", " and skip an empty half.
#define QUORELLA_OBJECT_DERIVED(Class, Base, ...)                             \
public:                                                                       \
    static const char* className() {                                          \
        return #Class;                                                        \
    }                                                                         \
    auto allMembers() {                                                       \
        return std::tuple_cat(Base::allMembers(), std::tie(__VA_ARGS__));     \
    }                                                                         \
    auto allMembers() const {                                                 \
        return std::tuple_cat(Base::allMembers(), std::tie(__VA_ARGS__));     \
    }                                                                         \
    static std::string allMemberNames() {                                     \
        const std::string own = #__VA_ARGS__;                                 \
        const std::string base = Base::allMemberNames();                      \
        return base.empty() ? own : (own.empty() ? base : base + ", " + own); \
    }

// For a class whose members cannot be copied as values (threads, timers, windows, shared locks):
// gives its name and descriptor and declares the generated members, which the class defines itself.
#define QUORELLA_HAND_WRITTEN_OBJECT(Class)                   \
public:                                                       \
    static const char* className() {                          \
        return #Class;                                        \
    }                                                         \
    static const ClassDescriptor& descriptor() {              \
        return object_detail::descriptorOf<Class>();          \
    }                                                         \
    const ClassDescriptor& classDescriptor() const override { \
        return descriptor();                                  \
    }                                                         \
    bool equals(const ObjectBase& other) const override;      \
    std::unique_ptr<ObjectBase> clone() const override;       \
    bool assignFrom(const ObjectBase& other) override;        \
    void resetToDefault() override;                           \
    std::string debugText() const override;                   \
    void save(ObjectStream& stream) const override;           \
    void load(ObjectStream& stream) override;

// An array that owns polymorphic objects: adding stores a clone; copying clones every element.
template <class T = ObjectBase>
class ObjectArray {
public:
    ObjectArray() = default;
    // Delegates to copy assignment, so a copy clones every element instead of sharing it.
    ObjectArray(const ObjectArray& other) { *this = other; }
    ObjectArray(ObjectArray&&) noexcept = default;
    ObjectArray& operator=(const ObjectArray& other) {
        // Needed because clearing first would destroy the elements about to be copied.
        if (this == &other) return *this;
        items_.clear();
        for (const auto& item : other.items_) add(*item);
        return *this;
    }
    ObjectArray& operator=(ObjectArray&&) noexcept = default;

    int add(const T& item) {
        items_.push_back(cloneAs(item));
        return count() - 1;
    }
    // Stores a clone before `index` (clamped to 0..count) and returns where it went.
    int insert(int index, const T& item) {
        // With a count of 3, insert(7, x) appends at 3 and insert(-2, x) puts x first at 0.
        index = std::clamp(index, 0, count());
        items_.insert(items_.begin() + index, cloneAs(item));
        return index;
    }
    [[nodiscard]] int count() const { return static_cast<int>(items_.size()); }
    // Null when out of range.
    [[nodiscard]] T* get(int index) const {
        // The array keeps ownership, and the pointer dangles once that element is removed or the
        // array is cleared, assigned or destroyed.
        return (index >= 0 && index < count()) ? items_[index].get() : nullptr;
    }
    void removeAt(int index) {
        if (index >= 0 && index < count()) items_.erase(items_.begin() + index);
    }
    void clear() { items_.clear(); }
    bool operator==(const ObjectArray& other) const {
        // Equal only with the same count and pairwise-equal elements in the same order. Each pair
        // compares through the left element's equals.
        if (count() != other.count()) return false;
        for (int i = 0; i < count(); ++i)
            if (!items_[i]->equals(*other.items_[i])) return false;
        return true;
    }

private:
    static std::unique_ptr<T> cloneAs(const T& item) {
        // The static_cast holds only if clone() returns an object of T or a class derived from it,
        // as the Generated clone does.
        std::unique_ptr<ObjectBase> c = item.clone();
        return std::unique_ptr<T>(static_cast<T*>(c.release()));
    }
    std::vector<std::unique_ptr<T>> items_;
};
