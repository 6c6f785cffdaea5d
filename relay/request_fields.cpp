/*
 * Builds and parses the payload text of text and picture requests, where each field is followed by
 * FieldSeparator. Parsing cuts a fixed number of fields off the end, so the first field keeps any
 * separators it holds. List fields are joined and split with ListSeparator, and index fields go
 * through the strict ParseRelayIndex. DecodeRelayRequest reads the header, decodes the payload
 * text once and hands it to the parser for its command.
 */
#include "relay/request_fields.h"

#include <array>
#include <climits>
#include <cstdint>

#include "util/globals.h"

TextArray SplitAtSeparator(const WideText& text, const WideText& separator) {
    TextArray pieces;
    // An empty separator would match at start without advancing, so the whole text becomes one
    // piece.
    if (separator.isEmpty()) {
        pieces.push_back(text);
        return pieces;
    }
    int start = 0;
    for (;;) {
        const int found = text.indexOf(separator, start);
        if (found < 0) break;
        pieces.push_back(text.mid(start, found - start));
        start = found + separator.length();
    }
    // With "|" as separator, "a||b" gives "a", "", "b"; an empty text gives one empty piece.
    pieces.push_back(text.mid(start));
    return pieces;
}

WideText JoinWithSeparator(const TextArray& items, const WideText& separator) {
    WideText joined;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) joined += separator;
        joined += items[i];
    }
    return joined;
}

namespace {

void AppendField(WideText& text, const WideText& field) {
    text += field;
    text += FieldSeparator;
}

// Takes `count` fields off the end of the payload text; what stays in front is the first field.
// The trailing separator of the last field is optional. Fields come back in payload order. The
// text is cut in place, so the first field (the large one) is never copied.
template <size_t count>
bool SplitFromEnd(WideText& text, std::array<WideText, count>& rest) {
    // toPayload ends every field with a separator; it is stripped once, so the last field is not
    // read as empty.
    if (text.endsWith(FieldSeparator)) text.resize(text.size() - FieldSeparator.size());
    // Counting down fills rest from its end. With FieldSeparator as "|", "p|s|u|a|3|" gives rest
    // "s", "u", "a", "3" and leaves "p" as the text.
    for (size_t i = count; i-- > 0;) {
        const int at = text.lastIndexOf(FieldSeparator);
        // Too few separators fails; the parse functions take the text by value, so the cut copy is
        // discarded.
        if (at < 0) return false;
        rest[i] = text.mid(at + FieldSeparator.length());
        text.resize(static_cast<size_t>(at));
    }
    return true;
}

TextArray SplitList(const WideText& field) {
    // Without this, an empty field would become a list holding one empty element.
    if (field.isEmpty()) return {};
    return SplitAtSeparator(field, ListSeparator);
}

WideText Number(int64_t value) {
    return WideText::number(value);
}

}  // namespace

std::optional<int32_t> ParseRelayIndex(std::u16string_view text) {
    const bool negative = !text.empty() && text.front() == u'-';
    if (negative) text.remove_prefix(1);
    // At most 10 digits fit in int64 without overflow; the range check then accepts "-2147483648"
    // and rejects "2147483648". A lone "-" or "+5" is rejected.
    if (text.empty() || text.size() > 10) return std::nullopt;
    int64_t value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

ByteBuffer TextRequestFields::toPayload() const {
    WideText text;
    AppendField(text, prompt);
    AppendField(text, systemPrompt);
    AppendField(text, JoinWithSeparator(earlierUserMessages, ListSeparator));
    AppendField(text, JoinWithSeparator(earlierAnswers, ListSeparator));
    AppendField(text, Number(modelIndex));
    return ByteBuffer(text);
}

std::optional<TextRequestFields> TextRequestFields::parse(WideText payloadText) {
    std::array<WideText, 4> rest;
    if (!SplitFromEnd(payloadText, rest)) return std::nullopt;
    TextRequestFields fields;
    fields.prompt = std::move(payloadText);
    fields.systemPrompt = rest[0];
    fields.earlierUserMessages = SplitList(rest[1]);
    fields.earlierAnswers = SplitList(rest[2]);
    // A field that is not a number gives -1.
    fields.modelIndex = ParseRelayIndex(rest[3]).value_or(-1);
    // The raw text is moved only after ParseRelayIndex has read it.
    fields.modelIndexText = std::move(rest[3]);
    return fields;
}

ByteBuffer PictureRequestFields::toPayload() const {
    WideText out;
    AppendField(out, text);
    AppendField(out, Number(engine));
    AppendField(out, reserved3);
    AppendField(out, Number(xunfeiSize));
    AppendField(out, Number(zhipuSize));
    AppendField(out, Number(tongyiStyle));
    AppendField(out, Number(aspectRatio));
    AppendField(out, Number(maxPixels));
    AppendField(out, watermark ? u"1" : u"0");
    AppendField(out, doubleResolution ? u"1" : u"0");
    AppendField(out, engineName);
    AppendField(out, reserved12);
    return ByteBuffer(out);
}

std::optional<PictureRequestFields> PictureRequestFields::parse(WideText payloadText) {
    std::array<WideText, 11> rest;
    if (!SplitFromEnd(payloadText, rest)) return std::nullopt;
    auto number = [](const WideText& field, int32_t empty) {
        const WideText t = field.trimmed();
        // Blank fields take the given default: -1 for the size and style fields, 0 for the rest.
        return t.isEmpty() ? empty : static_cast<int32_t>(t.toInt64());
    };
    PictureRequestFields fields;
    fields.text = std::move(payloadText);
    fields.engine = ParseRelayIndex(rest[0]).value_or(-1);
    fields.engineText = rest[0];
    fields.reserved3 = rest[1];
    fields.xunfeiSize = number(rest[2], -1);
    fields.zhipuSize = number(rest[3], -1);
    fields.tongyiStyle = number(rest[4], -1);
    fields.aspectRatio = number(rest[5], 0);
    fields.maxPixels = number(rest[6], 0);
    // Any non-zero number sets the flag.
    fields.watermark = number(rest[7], 0) != 0;
    fields.doubleResolution = number(rest[8], 0) != 0;
    fields.engineName = rest[9];
    fields.reserved12 = rest[10];
    return fields;
}

RelayRequest DecodeRelayRequest(const uint8_t* data, size_t size) {
    RelayRequest request;
    request.header = DecodeRequestHeader(data, size);
    // For a frame shorter than the header, the request comes back with neither field set.
    if (!request.header) return request;
    const uint8_t* payload = data + RelayRequestHeaderBytes;
    // The header decode succeeded, so size is at least 20 and this cannot underflow.
    const size_t payloadSize = size - RelayRequestHeaderBytes;
    // Commands other than 4 and 5 leave both field sets empty.
    if (request.header->command == RelayTextCommand)
        request.text = TextRequestFields::parse(DecodeFrameText(payload, payloadSize));
    if (request.header->command == RelayPictureCommand)
        request.picture = PictureRequestFields::parse(DecodeFrameText(payload, payloadSize));
    return request;
}
