/*
 * Runs the stream over either a file or an in-memory buffer. Every typed writer and reader breaks
 * values into little-endian bytes and goes through writeRaw or readRaw. Those two check the error
 * mark first and set it on a failed or short transfer. Lengths read for texts and byte buffers are
 * checked against what remains before anything is allocated.
 */
#include "util/object_stream.h"

#include <cstring>

ObjectStream::ObjectStream(ByteBuffer bytes) : buffer_(std::move(bytes)) {}

ObjectStream ObjectStream::openFile(const std::string& path, const char* mode) {
    ObjectStream s;
    FILE* f = std::fopen(path.c_str(), mode);
    if (!f) {
        // A mode starting with 'r' marks a short read, and any other mode marks a failed write.
        s.error_ = (mode[0] == 'r') ? kShortRead : kWriteFailed;
        return s;
    }
    // The fclose deleter runs when the last copy of the stream lets go, so copies share one
    // handle.
    s.file_ = std::shared_ptr<FILE>(f, [](FILE* p) { std::fclose(p); });
    return s;
}

bool ObjectStream::writeRaw(const void* data, size_t count) {
    // Once marked, every read and write returns false and touches nothing.
    if (error_) return false;
    if (file_) {
        if (count && std::fwrite(data, 1, count, file_.get()) != count) {
            error_ = kWriteFailed;
            return false;
        }
        return true;
    }
    // A memory write always appends, whatever the read position.
    buffer_.append(data, count);
    return true;
}

bool ObjectStream::readRaw(void* data, size_t count) {
    if (error_) return false;
    if (file_) {
        if (count && std::fread(data, 1, count, file_.get()) != count) {
            error_ = kShortRead;
            return false;
        }
        return true;
    }
    // readPos_ only advances after this check and the buffer only grows, so the unsigned
    // subtraction cannot wrap.
    if (buffer_.size() - readPos_ < count) {
        error_ = kShortRead;
        return false;
    }
    if (count) std::memcpy(data, buffer_.data() + readPos_, count);
    readPos_ += count;
    return true;
}

void ObjectStream::writeInt32(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    // Low byte first: 0x01020304 is written as 04 03 02 01.
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    writeRaw(b, 4);
}

void ObjectStream::writeInt64(int64_t v) {
    writeInt32(static_cast<int32_t>(v & 0xFFFFFFFF));
    writeInt32(static_cast<int32_t>(static_cast<uint64_t>(v) >> 32));
}

void ObjectStream::writeDouble(double v) {
    int64_t bits;
    std::memcpy(&bits, &v, 8);
    writeInt64(bits);
}

void ObjectStream::writeText(const WideText& text) {
    const ByteBuffer bytes(text);
    // The count is the encoded byte length plus the two terminator bytes.
    writeInt32(static_cast<int32_t>(bytes.size() + 2));
    writeRaw(bytes.data(), bytes.size());
    const uint8_t terminator[2] = {0, 0};
    writeRaw(terminator, 2);
}

void ObjectStream::writeBytes(const ByteBuffer& bytes) {
    writeInt32(static_cast<int32_t>(bytes.size()));
    writeRaw(bytes.data(), bytes.size());
}

int32_t ObjectStream::readInt32() {
    uint8_t b[4] = {};
    // A failed read returns 0, and the stream stays marked.
    if (!readRaw(b, 4)) return 0;
    // b[3] is widened to uint32_t so the shift into the top bit does not overflow a signed int.
    return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24));
}

int64_t ObjectStream::readInt64() {
    const uint32_t low = static_cast<uint32_t>(readInt32());
    const uint32_t high = static_cast<uint32_t>(readInt32());
    return static_cast<int64_t>((uint64_t(high) << 32) | low);
}

double ObjectStream::readDouble() {
    const int64_t bits = readInt64();
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

bool ObjectStream::canRead(size_t count) {
    if (error_) return false;
    size_t remaining;
    if (file_) {
        // A file's remaining length is found by seeking to the end and back. A failed ftell counts
        // as nothing remaining.
        const long here = std::ftell(file_.get());
        std::fseek(file_.get(), 0, SEEK_END);
        const long end = std::ftell(file_.get());
        std::fseek(file_.get(), here, SEEK_SET);
        remaining = (here < 0 || end < here) ? 0 : static_cast<size_t>(end - here);
    } else {
        remaining = buffer_.size() - readPos_;
    }
    if (count <= remaining) return true;
    error_ = kShortRead;
    return false;
}

WideText ObjectStream::readText() {
    const int32_t count = readInt32();
    // A zero or negative length yields an empty text without marking the stream. A length larger
    // than what remains marks a short read.
    if (error_ || count <= 0 || !canRead(static_cast<size_t>(count))) return {};
    ByteBuffer bytes(static_cast<size_t>(count));
    if (!readRaw(bytes.data(), bytes.size())) return {};
    // An odd count drops its last byte. Stripping trailing zero characters removes the terminator
    // and also any zeros that ended the text itself.
    WideText text(static_cast<size_t>(count) / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
}

ByteBuffer ObjectStream::readBytes() {
    const int32_t count = readInt32();
    if (error_ || count <= 0 || !canRead(static_cast<size_t>(count))) return {};
    ByteBuffer bytes(static_cast<size_t>(count));
    if (!readRaw(bytes.data(), bytes.size())) return {};
    return bytes;
}

bool ObjectStream::close() {
    // A memory stream only reports its error state.
    if (!file_) return error_ == 0;
    FILE* f = file_.get();
    const bool flushed = std::fflush(f) == 0;
    file_.reset();
    if (!flushed && error_ == 0) error_ = kWriteFailed;
    return error_ == 0;
}
