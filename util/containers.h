#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

#include "util/byte_buffer.h"
#include "util/wide_text.h"

// A growable array whose element never set reads as the empty value.
template <class T>
class ValueArray : public std::vector<T> {
public:
    using std::vector<T>::vector;
    [[nodiscard]] int count() const { return static_cast<int>(this->size()); }
    // The element at `index`, or the empty value when out of range.
    [[nodiscard]] T get(int index) const { return (index >= 0 && index < count()) ? (*this)[index] : T{}; }
    // Writes an element, growing the array with empty values when needed.
    void set(int index, const T& value) {
        if (index < 0) return;
        if (index >= count()) this->resize(index + 1);
        (*this)[index] = value;
    }
    // Appends and returns the new element's index.
    int add(const T& value) {
        this->push_back(value);
        return count() - 1;
    }
    void removeAt(int index) {
        if (index >= 0 && index < count()) this->erase(this->begin() + index);
    }
};

using TextArray = ValueArray<WideText>;
using IntArray = ValueArray<int32_t>;
using PtrIntArray = ValueArray<intptr_t>;
using CharArray = ValueArray<char16_t>;

// Ordered maps and sets iterate in ascending key order; texts compare by code unit.
using TextToIntMap = std::map<WideText, int32_t>;
using TextToTextMap = std::map<WideText, WideText>;
using IntToIntMap = std::map<int32_t, int32_t>;
using IntToPtrIntMap = std::map<int32_t, intptr_t>;
using IntToBoolMap = std::map<int32_t, bool>;
using PtrIntToTextMap = std::map<intptr_t, WideText>;
using PtrIntToPtrIntMap = std::map<intptr_t, intptr_t>;
using Int64ToIntMap = std::map<int64_t, int32_t>;
using Int64ToBytesMap = std::map<int64_t, ByteBuffer>;
using TextSet = std::set<WideText>;
using IntSet = std::set<int32_t>;
using PtrIntSet = std::set<intptr_t>;
using Int64HashSet = std::unordered_set<int64_t>;
using BytesHashSet = std::unordered_set<ByteBuffer, ByteBufferHash>;

// The value for `key`, or `fallback` when absent.
template <class Map>
[[nodiscard]] typename Map::mapped_type ValueOr(const Map& map, const typename Map::key_type& key,
                                                const typename Map::mapped_type& fallback = {}) {
    const auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}
