/*
 * Appends one JSON object per recorded frame to a file, built by a writer that escapes text into a
 * 64 KiB buffer and writes the buffer out whenever it fills. `record` reads the time outside the
 * lock. Under the recorder's mutex it then writes the header keys, the text or picture fields, any
 * note, the peer, the size and the time. The stream is flushed after each line.
 */
#include "server/frame_recorder.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "relay/relay_frame.h"
#include "relay/request_fields.h"
#include "util/text_codec.h"

namespace {

// Formats the current time as an ISO 8601 UTC stamp with milliseconds; for example 1700000000123
// ms since the epoch gives seconds 1700000000 and the fraction .123.
std::string NowUtc() {
    const auto now = std::chrono::system_clock::now();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<int>(millis % 1000));
    return text;
}

}  // namespace

// Writes one JSON line piece by piece through a small buffer. Keys go in sorted order, as the
// recorder has always written them.
class FrameRecorder::LineWriter {
public:
    // Reserving a few bytes past the chunk size lets a multi-byte character pushed by `put` land
    // just below the threshold without a reallocation before the size check flushes.
    explicit LineWriter(std::ofstream& out) : out_(out) { buffer_.reserve(ChunkBytes + 8); }
    // Whatever is still buffered reaches the stream when the writer goes out of scope, which is
    // why `record` ends the writer's block before flushing the file.
    ~LineWriter() { flush(); }

    void raw(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= ChunkBytes) flush();
    }
    // Writes a comma before every key but the first of the current object; `open` clears the flag
    // and `close` resets it, so a key following a nested object still gets its comma.
    void key(std::string_view name) {
        raw(first_ ? "" : ",");
        first_ = false;
        raw("\"");
        raw(name);
        raw("\":");
    }
    void open() {
        raw("{");
        first_ = true;
    }
    void close() {
        raw("}");
        first_ = false;
    }
    void number(int64_t value) { raw(std::to_string(value)); }
    void boolean(bool value) { raw(value ? "true" : "false"); }
    // Escapes byte by byte; bytes at or above 0x80 pass through unchanged, so UTF-8 input stays
    // UTF-8.
    void string(std::string_view utf8) {
        raw("\"");
        for (const char c : utf8) escapeAscii(static_cast<unsigned char>(c));
        raw("\"");
    }
    // UTF-16 straight to escaped UTF-8; a lone surrogate becomes U+FFFD.
    void string(std::u16string_view text) {
        raw("\"");
        for (size_t i = 0; i < text.size(); ++i) {
            uint32_t c = text[i];
            // A high surrogate followed by a low one forms one code point: for D83D DE00, 0x10000
            // + (0x3D << 10) + 0x200 = 0x1F600, and the low unit is skipped.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;
            }
            // Encodes in one to four bytes by range; for example U+00E9 becomes C3 A9, from 0xC0 |
            // 0x3 and 0x80 | 0x29.
            if (c < 0x80) {
                escapeAscii(c);
            } else if (c < 0x800) {
                put(0xC0 | (c >> 6), 0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                put(0xE0 | (c >> 12), 0x80 | ((c >> 6) & 0x3F), 0x80 | (c & 0x3F));
            } else {
                put(0xF0 | (c >> 18), 0x80 | ((c >> 12) & 0x3F), 0x80 | ((c >> 6) & 0x3F), 0x80 | (c & 0x3F));
            }
            // `put` bypasses the size check in `raw`, so the buffer is checked here once per
            // character.
            if (buffer_.size() >= ChunkBytes) flush();
        }
        raw("\"");
    }
    void list(const TextArray& items) {
        raw("[");
        for (size_t i = 0; i < items.size(); ++i) {
            if (i > 0) raw(",");
            string(std::u16string_view(items[i]));
        }
        raw("]");
    }

private:
    static constexpr size_t ChunkBytes = 64 * 1024;

    template <class... Bytes>
    void put(Bytes... bytes) {
        (buffer_.push_back(static_cast<char>(bytes)), ...);
    }
    void escapeAscii(uint32_t c) {
        switch (c) {
            case '"':
                raw("\\\"");
                return;
            case '\\':
                raw("\\\\");
                return;
            case '\n':
                raw("\\n");
                return;
            case '\r':
                raw("\\r");
                return;
            case '\t':
                raw("\\t");
                return;
            case '\b':
                raw("\\b");
                return;
            case '\f':
                raw("\\f");
                return;
            default:
                break;
        }
        if (c < 0x20) {
            char text[8];
            std::snprintf(text, sizeof text, "\\u%04x", c);
            raw(text);
            return;
        }
        buffer_.push_back(static_cast<char>(c));
    }
    void flush() {
        out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }

    std::ofstream& out_;
    std::string buffer_;
    bool first_ = false;
};

// Append mode keeps earlier recordings; binary mode writes line ends exactly as given.
FrameRecorder::FrameRecorder(const std::string& path) : out_(path, std::ios::binary | std::ios::app) {
    if (!out_) throw std::runtime_error("cannot open the recording file " + path);
}

void FrameRecorder::record(const std::string& peer, size_t size, const RelayRequest& request,
                           const std::string& note) {
    const RelayRequestHeader* header = request.header ? &*request.header : nullptr;
    const TextRequestFields* text = request.text ? &*request.text : nullptr;
    const PictureRequestFields* picture = request.picture ? &*request.picture : nullptr;
    // The time is read before locking, so it marks when `record` was called, not when the lock was
    // obtained.
    const std::string time = NowUtc();
    std::lock_guard lock(mutex_);
    {
        LineWriter line(out_);
        line.open();
        // Without a header only note, peer, size and time are written; with one, clientId,
        // command, fields and id come first, so every line keeps its keys in sorted order.
        if (header) {
            line.key("clientId");
            line.number(header->clientId);
            line.key("command");
            line.number(header->command);
            line.key("fields");
            // `fields` holds the text object when present, otherwise the picture object, otherwise
            // null.
            if (text) {
                line.open();
                line.key("earlierAnswers");
                line.list(text->earlierAnswers);
                line.key("earlierUserMessages");
                line.list(text->earlierUserMessages);
                line.key("modelIndex");
                line.number(text->modelIndex);
                line.key("prompt");
                line.string(std::u16string_view(text->prompt));
                line.key("systemPrompt");
                line.string(std::u16string_view(text->systemPrompt));
                line.close();
            } else if (picture) {
                line.open();
                line.key("aspectRatio");
                line.number(picture->aspectRatio);
                line.key("doubleResolution");
                line.boolean(picture->doubleResolution);
                line.key("engine");
                line.number(picture->engine);
                line.key("engineName");
                line.string(std::u16string_view(picture->engineName));
                line.key("maxPixels");
                line.number(picture->maxPixels);
                line.key("reserved12");
                line.string(std::u16string_view(picture->reserved12));
                line.key("reserved3");
                line.string(std::u16string_view(picture->reserved3));
                line.key("text");
                line.string(std::u16string_view(picture->text));
                line.key("tongyiStyle");
                line.number(picture->tongyiStyle);
                line.key("watermark");
                line.boolean(picture->watermark);
                line.key("xunfeiSize");
                line.number(picture->xunfeiSize);
                line.key("zhipuSize");
                line.number(picture->zhipuSize);
                line.close();
            } else {
                line.raw("null");
            }
            line.key("id");
            line.number(header->requestId);
        }
        if (!note.empty()) {
            line.key("note");
            line.string(std::string_view(note));
        }
        line.key("peer");
        line.string(std::string_view(peer));
        line.key("size");
        line.number(static_cast<int64_t>(size));
        line.key("time");
        line.string(std::string_view(time));
        line.close();
        line.raw("\n");
    }
    // Runs after the writer's destructor has emptied its buffer, so the whole line is in the file
    // before the lock is released.
    out_.flush();
}
