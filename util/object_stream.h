#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "util/byte_buffer.h"
#include "util/wide_text.h"

// The byte stream of every class's load and save: little-endian integers, a text as a 32-bit byte
// count (terminator included) and its UTF-16LE bytes with terminator, a byte buffer as a 32-bit
// length and its bytes. A short read marks the stream with -3, a failed write with -4; a marked
// stream does nothing more.
class ObjectStream {
public:
    static constexpr int kShortRead = -3;
    static constexpr int kWriteFailed = -4;

    // An in-memory stream: reads from `bytes`, writes append to it.
    explicit ObjectStream(ByteBuffer bytes = {});
    // A stream over a file opened with fopen's `mode` ("rb" or "wb"); error -3/-4 when it cannot open.
    static ObjectStream openFile(const std::string& path, const char* mode);

    [[nodiscard]] int error() const { return error_; }
    [[nodiscard]] bool ok() const { return error_ == 0; }
    [[nodiscard]] const ByteBuffer& bytes() const { return buffer_; }
    [[nodiscard]] int readPosition() const { return static_cast<int>(readPos_); }

    bool writeRaw(const void* data, size_t count);
    bool readRaw(void* data, size_t count);

    void writeInt32(int32_t v);
    void writeInt64(int64_t v);
    void writeDouble(double v);
    void writeText(const WideText& text);
    void writeBytes(const ByteBuffer& bytes);

    int32_t readInt32();
    int64_t readInt64();
    double readDouble();
    WideText readText();
    ByteBuffer readBytes();

    // Flushes and closes a file stream; a failure marks -4.
    bool close();

private:
    // A length read from the stream is checked against what is left before anything is allocated.
    bool canRead(size_t count);

    ByteBuffer buffer_;
    size_t readPos_ = 0;
    std::shared_ptr<FILE> file_;
    int error_ = 0;
};
