/*
 * Implements the byte buffer's text and integer conversions, clamped editing and slicing, search,
 * a 31-bit hash and file output over vector storage; out-of-range int positions are clamped into
 * the buffer, not rejected.
 */
#include "util/byte_buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

ByteBuffer::ByteBuffer(std::u16string_view text) {
    // Each code unit gives its low byte and then its high byte, so the unit 0x0041 becomes the
    // bytes 41 00.
    resize(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        (*this)[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
        (*this)[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
}

ByteBuffer ByteBuffer::fromInt32(int32_t value) {
    ByteBuffer b;
    b.appendInt32(value);
    return b;
}

ByteBuffer::ByteBuffer(const void* bytes, size_t count) {
    append(bytes, count);
}

void ByteBuffer::append(const void* bytes, size_t count) {
    if (count == 0) return;
    const auto* p = static_cast<const uint8_t*>(bytes);
    insert(end(), p, p + count);
}

void ByteBuffer::appendInt32(int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    append(b, 4);
}

void ByteBuffer::insertAt(int position, const void* bytes, size_t count) {
    position = std::clamp(position, 0, length());
    const auto* p = static_cast<const uint8_t*>(bytes);
    insert(begin() + position, p, p + count);
}

void ByteBuffer::replaceRange(int position, int count, const void* bytes, size_t byteCount) {
    position = std::clamp(position, 0, length());
    // Once clamped, a range past the end is cut short: on ten bytes, position 8 with count 5
    // erases only bytes 8 and 9.
    count = std::clamp(count, 0, length() - position);
    erase(begin() + position, begin() + position + count);
    insertAt(position, bytes, byteCount);
}

ByteBuffer ByteBuffer::mid(int start, int count) const {
    start = std::clamp(start, 0, length());
    // A negative count, or one reaching past the end, takes everything from start to the end.
    if (count < 0 || count > length() - start) count = length() - start;
    return ByteBuffer(data() + start, static_cast<size_t>(count));
}

ByteBuffer ByteBuffer::right(int count) const {
    count = std::clamp(count, 0, length());
    return mid(length() - count);
}

int ByteBuffer::indexOf(const void* bytes, size_t count, int from) const {
    if (from < 0) from = 0;
    // An empty needle, or one longer than what remains after from, finds nothing.
    if (count == 0 || static_cast<size_t>(from) + count > size()) return -1;
    const auto* p = static_cast<const uint8_t*>(bytes);
    const auto it = std::search(begin() + from, end(), p, p + count);
    return it == end() ? -1 : static_cast<int>(it - begin());
}

int32_t ByteBuffer::hash31() const {
    uint32_t h = static_cast<uint32_t>(size());
    const size_t words = size() / 4;
    for (size_t i = 0; i < words; ++i) {
        const uint8_t* p = data() + i * 4;
        const uint32_t w = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
        // Unsigned arithmetic, so the multiply and add wrap modulo 2^32; the top bit is cleared
        // only at the end.
        h = h * 5 + w;
    }
    for (size_t i = words * 4; i < size(); ++i) h = h * 5 + (*this)[i];
    return static_cast<int32_t>(h & 0x7FFFFFFF);
}

bool ByteBuffer::writeToFile(const std::string& path) const {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f) return false;
    // An empty buffer writes nothing and leaves an empty file; a short write fails, and the
    // unique_ptr still closes the file.
    if (!empty() && std::fwrite(data(), 1, size(), f.get()) != size()) return false;
    // Releasing hands the close to this line, so a close that fails to flush is reported and the
    // file is not closed twice.
    return std::fclose(f.release()) == 0;
}
