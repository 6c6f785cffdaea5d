#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/wide_text.h"

// Growable bytes.
class ByteBuffer : public std::vector<uint8_t> {
public:
    using std::vector<uint8_t>::vector;
    ByteBuffer() = default;
    // The UTF-16LE bytes of a text, without terminator.
    explicit ByteBuffer(std::u16string_view text);
    // Four bytes, little-endian.
    static ByteBuffer fromInt32(int32_t value);
    ByteBuffer(const void* data, size_t size);
    explicit ByteBuffer(std::string_view bytes) : ByteBuffer(bytes.data(), bytes.size()) {}

    [[nodiscard]] int length() const { return static_cast<int>(size()); }
    [[nodiscard]] std::string_view view() const { return {reinterpret_cast<const char*>(data()), size()}; }
    [[nodiscard]] std::string toString() const { return std::string(view()); }

    void append(const void* bytes, size_t count);
    void append(const ByteBuffer& other) { append(other.data(), other.size()); }
    void appendInt32(int32_t value);
    // Inserts at a position clamped to 0..size.
    void insertAt(int position, const void* bytes, size_t count);
    // Replaces `count` bytes from `position` (both clamped) with the given bytes.
    void replaceRange(int position, int count, const void* bytes, size_t byteCount);
    [[nodiscard]] ByteBuffer mid(int start, int count = -1) const;
    [[nodiscard]] ByteBuffer right(int count) const;
    // -1 when absent.
    [[nodiscard]] int indexOf(const void* bytes, size_t count, int from = 0) const;

    // h = size; h = h * 5 + each 32-bit little-endian word, then each remaining byte; h & 0x7FFFFFFF.
    [[nodiscard]] int32_t hash31() const;

    [[nodiscard]] bool writeToFile(const std::string& path) const;
};

struct ByteBufferHash {
    size_t operator()(const ByteBuffer& b) const noexcept { return std::hash<std::string_view>{}(b.view()); }
};
