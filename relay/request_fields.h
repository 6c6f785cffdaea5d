#pragma once
#include <cstdint>
#include <optional>

#include "relay/relay_frame.h"
#include "util/byte_buffer.h"
#include "util/containers.h"
#include "util/wide_text.h"

// The payloads of commands 4 and 5: fields of UTF-16LE text, each followed by FieldSeparator.

// Command 4: prompt, system prompt, earlier user messages, earlier answers, model index.
struct TextRequestFields {
    WideText prompt;
    WideText systemPrompt;
    TextArray earlierUserMessages;  // joined with ListSeparator inside field 3
    TextArray earlierAnswers;       // field 4, element i answers element i of field 3
    int32_t modelIndex = -1;
    // The index field as received (set by parse); modelIndex is -1 when it is not a number.
    WideText modelIndexText;

    [[nodiscard]] ByteBuffer toPayload() const;
    // Fields 5, 4, 3 and 2 are taken from the end and the prompt keeps the rest, so a separator
    // typed into the prompt stays in the prompt (one typed into fields 2 to 4 shifts the split).
    // Empty when the text holds fewer than the four separators between the five fields.
    [[nodiscard]] static std::optional<TextRequestFields> parse(WideText payloadText);
};

// Command 5: the picture prompt and the picture panel's options, twelve fields.
struct PictureRequestFields {
    WideText text;
    int32_t engine = -1;
    WideText reserved3 = u"0";
    int32_t xunfeiSize = -1;
    int32_t zhipuSize = -1;
    int32_t tongyiStyle = -1;
    int32_t aspectRatio = 0;  // 0 "1:1", 1 "9:16", 2 "16:9", 3 "3:4", 4 "4:3"
    int32_t maxPixels = 0;
    bool watermark = false;
    bool doubleResolution = false;
    WideText engineName;
    WideText reserved12;
    // The engine field as received (set by parse); engine is -1 when it is not a number.
    WideText engineText;

    [[nodiscard]] ByteBuffer toPayload() const;
    // Fields 12 down to 2 are taken from the end; the prompt text keeps the rest.
    // Empty when fewer than the eleven separators between the twelve fields are present.
    [[nodiscard]] static std::optional<PictureRequestFields> parse(WideText payloadText);
};

// An index field: ASCII decimal digits with an optional leading "-", within the 32-bit range.
// Empty for anything else (blanks, signs, exponents, full-width digits, overflow).
[[nodiscard]] std::optional<int32_t> ParseRelayIndex(std::u16string_view text);

// Splits at every occurrence of the separator; empty pieces are kept.
[[nodiscard]] TextArray SplitAtSeparator(const WideText& text, const WideText& separator);
[[nodiscard]] WideText JoinWithSeparator(const TextArray& items, const WideText& separator);

// A request frame as the relay service reads it: the header (none for a frame shorter than it) and,
// for commands 4 and 5, the payload's fields (none when they do not parse). The payload is decoded
// once, straight from the received bytes.
struct RelayRequest {
    std::optional<RelayRequestHeader> header;
    std::optional<TextRequestFields> text;
    std::optional<PictureRequestFields> picture;
};
[[nodiscard]] RelayRequest DecodeRelayRequest(const uint8_t* data, size_t size);
