#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "util/byte_buffer.h"
#include "util/wide_text.h"

// Every exchange with the relay service is one binary WebSocket message: a request frame from the
// client, a reply frame (request id + body) or a push (type + body) from the service.
// Integers are little-endian; texts are UTF-16LE without terminator.

enum RelayCommand : int32_t {
    RelayTextCommand = 4,
    RelayPictureCommand = 5,
    RelayStopPictureRetriesCommand = 6,
    RelayVersionCheckCommand = 8,
};

// Push types share the first 64-bit word with reply ids; request ids are never this small.
constexpr int64_t RelayNoticePush = 2;
constexpr int64_t RelayVersionPush = 7;

constexpr size_t RelayRequestHeaderBytes = 20;
constexpr size_t RelayReplyHeaderBytes = 8;
constexpr size_t RelayNoticeHeaderBytes = 20;
constexpr size_t RelayVersionHeaderBytes = 16;

// The command's name as the failure texts show it.
[[nodiscard]] WideText RelayCommandName(int32_t command);

struct RelayRequestFrame {
    int64_t requestId = 0;
    int32_t command = 0;
    int64_t clientId = 0;
    ByteBuffer payload;
};

// The 20-byte header alone; the payload follows it in the received bytes.
struct RelayRequestHeader {
    int64_t requestId = 0;
    int32_t command = 0;
    int64_t clientId = 0;
};

[[nodiscard]] ByteBuffer EncodeRequestFrame(const RelayRequestFrame& frame);
// Empty for frames shorter than the 20-byte header; reads without copying the payload.
[[nodiscard]] std::optional<RelayRequestHeader> DecodeRequestHeader(const uint8_t* data, size_t size);
// Empty for frames shorter than the 20-byte header.
[[nodiscard]] std::optional<RelayRequestFrame> DecodeRequestFrame(const uint8_t* data, size_t size);

[[nodiscard]] int64_t ReadInt64Le(const uint8_t* data, size_t size, size_t offset);
[[nodiscard]] int32_t ReadInt32Le(const uint8_t* data, size_t size, size_t offset);
void AppendInt64Le(ByteBuffer& buffer, int64_t value);

// UTF-16LE to text: a zero code unit ends the text, an odd last byte is ignored.
[[nodiscard]] WideText DecodeFrameText(const uint8_t* data, size_t size);

// True when the frame's first 64-bit word is a push type (2 or 7).
[[nodiscard]] bool IsRelayPush(const uint8_t* data, size_t size);

// A reply to a command 4 or 5: the answer, and the message after one separator when there is one.
// Zero code units and separators inside the two texts are removed first, so the client always
// splits the body back into the same two texts.
[[nodiscard]] ByteBuffer EncodeAnswerReply(int64_t requestId, const WideText& answer,
                                           const WideText& message);

struct RelayAnswer {
    WideText answer;
    WideText message;
};
// Reads a reply body the way a waiting caller does: exactly two pieces around the separator give
// answer and message; anything else is all answer.
[[nodiscard]] RelayAnswer DecodeAnswerReply(const uint8_t* frame, size_t size);

[[nodiscard]] ByteBuffer EncodeNoticePush(const WideText& text);
// Type 7: version, ask flag (non-zero offers, 0 forces), then address, separator and notes.
[[nodiscard]] ByteBuffer EncodeVersionPush(int32_t version, bool ask, const WideText& address,
                                           const WideText& notes);

struct RelayVersionPushBody {
    int32_t version = 0;
    int32_t askFlag = 0;
    WideText address;
    WideText notes;
};
// Empty for frames shorter than 16 bytes or of another type.
[[nodiscard]] std::optional<RelayVersionPushBody> DecodeVersionPush(const uint8_t* data, size_t size);
