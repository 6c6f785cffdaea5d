/*
 * Encodes and decodes the relay's little-endian frames. Requests carry an id, a command and a
 * client id before a payload, while replies and pushes start with an 8-byte word that is a request
 * id or a push type. Text fields travel as UTF-16LE, split by FieldSeparator. The encoders strip
 * zero units and separators from text fields, so the decoders, which cut text at the first zero
 * unit, find each field boundary where it was put.
 */
#include "relay/relay_frame.h"

#include <vector>

#include "util/globals.h"
#include "util/text_codec.h"

// Names a command for the failure messages the connection builds; unknown numbers get a generic
// name.
WideText RelayCommandName(int32_t command) {
    switch (command) {
        case RelayTextCommand:
            return u"调用生文接口";
        case RelayPictureCommand:
            return u"调用配图接口";
        case RelayStopPictureRetriesCommand:
            return u"跳出绘图QPS尝试";
        case RelayVersionCheckCommand:
            return u"程序升级";
        default:
            return u"不明动作";
    }
}

// Bytes past size read as zero, so a short buffer yields a partial value rather than an overrun.
// Bytes 01 02 with size 2, for example, give 0x0201.
int64_t ReadInt64Le(const uint8_t* data, size_t size, size_t offset) {
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i) {
        const uint8_t byte = offset + i < size ? data[offset + i] : 0;
        value |= static_cast<uint64_t>(byte) << (8 * i);
    }
    return static_cast<int64_t>(value);
}

int32_t ReadInt32Le(const uint8_t* data, size_t size, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        const uint8_t byte = offset + i < size ? data[offset + i] : 0;
        value |= static_cast<uint32_t>(byte) << (8 * i);
    }
    return static_cast<int32_t>(value);
}

void AppendInt64Le(ByteBuffer& buffer, int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) buffer.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// The request id sits at offset 0, the command at 8 and the client id at 12, then the payload,
// matching the offsets DecodeRequestHeader reads.
ByteBuffer EncodeRequestFrame(const RelayRequestFrame& frame) {
    ByteBuffer out;
    out.reserve(RelayRequestHeaderBytes + frame.payload.size());
    AppendInt64Le(out, frame.requestId);
    out.appendInt32(frame.command);
    AppendInt64Le(out, frame.clientId);
    out.append(frame.payload);
    return out;
}

std::optional<RelayRequestHeader> DecodeRequestHeader(const uint8_t* data, size_t size) {
    if (size < RelayRequestHeaderBytes) return std::nullopt;
    return RelayRequestHeader{ReadInt64Le(data, size, 0), ReadInt32Le(data, size, 8),
                              ReadInt64Le(data, size, 12)};
}

std::optional<RelayRequestFrame> DecodeRequestFrame(const uint8_t* data, size_t size) {
    if (size < RelayRequestHeaderBytes) return std::nullopt;
    RelayRequestFrame frame;
    frame.requestId = ReadInt64Le(data, size, 0);
    frame.command = ReadInt32Le(data, size, 8);
    frame.clientId = ReadInt64Le(data, size, 12);
    frame.payload.assign(data + RelayRequestHeaderBytes, data + size);
    return frame;
}

// Decodes UTF-16LE and cuts at the first zero unit, so anything after a zero is lost.
WideText DecodeFrameText(const uint8_t* data, size_t size) {
    WideText text = FromUtf16LeBytes({reinterpret_cast<const char*>(data), size});
    if (const size_t end = text.find(u'\0'); end != WideText::npos) text.resize(end);
    return text;
}

// Tells pushes from replies by the first 8-byte word alone, and anything under 8 bytes is never a
// push.
bool IsRelayPush(const uint8_t* data, size_t size) {
    if (size < 8) return false;
    const int64_t word = ReadInt64Le(data, size, 0);
    return word == RelayNoticePush || word == RelayVersionPush;
}

namespace {

// Zero code units and every separator go in one pass: kept code units sit on a stack together with
// the separator-matching state after each, so a separator completed by joining the halves around
// a removal is found as soon as its last unit arrives and is taken off the stack at once. However
// deeply the halves are nested, the result holds no separator and the work stays linear.
class SeparatorStripper {
public:
    // failure_[i] is the length of the longest proper prefix of the separator that also ends at
    // unit i, the usual prefix table for linear matching.
    SeparatorStripper() {
        const std::u16string_view sep = FieldSeparator;
        failure_.assign(sep.size(), 0);
        for (size_t i = 1, k = 0; i < sep.size(); ++i) {
            while (k > 0 && sep[i] != sep[k]) k = failure_[k - 1];
            if (sep[i] == sep[k]) ++k;
            failure_[i] = k;
        }
    }

    // Calls put(c) for each kept unit and drop(n) to take back the last n kept units.
    template <class Put, class Drop>
    void strip(std::u16string_view text, Put put, Drop drop) {
        const std::u16string_view sep = FieldSeparator;
        states_.clear();
        for (const char16_t c : text) {
            if (c == u'\0') continue;
            // The match length after the last kept unit lives on top of the stack, so a removal
            // restores the state from before the removed units.
            size_t k = states_.empty() ? 0 : states_.back();
            while (k > 0 && c != sep[k]) k = failure_[k - 1];
            if (c == sep[k]) ++k;
            // Take a two-unit separator "ab" and the text "aabb". Both a units are kept; the first
            // b completes a, b and drops the second a; the second b then matches the remaining a
            // and drops it, leaving nothing.
            if (k == sep.size()) {
                // The last sep.size() - 1 kept units and this one form a separator.
                drop(sep.size() - 1);
                states_.resize(states_.size() - (sep.size() - 1));
                continue;
            }
            put(c);
            states_.push_back(static_cast<uint8_t>(k));
        }
    }

private:
    std::vector<size_t> failure_;
    std::vector<uint8_t> states_;
};

WideText WithoutSeparatorsAndZeros(std::u16string_view text) {
    WideText out;
    out.reserve(text.size());
    SeparatorStripper().strip(
        text, [&](char16_t c) { out.push_back(c); }, [&](size_t n) { out.resize(out.size() - n); });
    return out;
}

// Appends the cleaned text as UTF-16LE without an intermediate copy; returns the bytes added.
size_t AppendCleanText(ByteBuffer& out, std::u16string_view text) {
    const size_t start = out.size();
    out.reserve(start + text.size() * 2 + FieldSeparator.size() * 2);
    // Each unit is written low byte first, and a drop of n units removes 2n bytes.
    SeparatorStripper().strip(
        text,
        [&](char16_t c) {
            out.push_back(static_cast<uint8_t>(c & 0xFF));
            out.push_back(static_cast<uint8_t>(c >> 8));
        },
        [&](size_t n) { out.resize(out.size() - 2 * n); });
    return out.size() - start;
}

// Writes the units as UTF-16LE with no cleaning; callers pass text that is already cleaned, or the
// separator itself.
void AppendText(ByteBuffer& out, std::u16string_view text) {
    const size_t at = out.size();
    out.resize(at + text.size() * 2);
    uint8_t* bytes = out.data() + at;
    for (const char16_t c : text) {
        *bytes++ = static_cast<uint8_t>(c & 0xFF);
        *bytes++ = static_cast<uint8_t>(c >> 8);
    }
}

}  // namespace

ByteBuffer EncodeAnswerReply(int64_t requestId, const WideText& answer, const WideText& message) {
    ByteBuffer out;
    out.reserve(RelayReplyHeaderBytes + (answer.size() + message.size() + FieldSeparator.size()) * 2);
    // Both fields are cleaned, so the frame holds at most one separator, the one placed between
    // them.
    AppendInt64Le(out, requestId);
    (void)AppendCleanText(out, answer);
    const size_t beforeSeparator = out.size();
    AppendText(out, FieldSeparator);
    // No message, or one that was nothing but separators and zeros: no separator either.
    if (AppendCleanText(out, message) == 0) out.resize(beforeSeparator);
    return out;
}

RelayAnswer DecodeAnswerReply(const uint8_t* frame, size_t size) {
    RelayAnswer result;
    // A frame of only the header, or less, decodes to an empty answer and message.
    if (size <= RelayReplyHeaderBytes) return result;
    const WideText body = DecodeFrameText(frame + RelayReplyHeaderBytes, size - RelayReplyHeaderBytes);
    const int first = body.indexOf(FieldSeparator);
    // Splits only on exactly one separator; with none or several, the whole body becomes the
    // answer. "x<sep>y" gives answer x and message y, while "x<sep>y<sep>z" is all answer.
    if (first >= 0 && body.indexOf(FieldSeparator, first + FieldSeparator.length()) < 0) {
        result.answer = body.left(first);
        result.message = body.mid(first + FieldSeparator.length());
    } else {
        result.answer = body;
    }
    return result;
}

ByteBuffer EncodeNoticePush(const WideText& text) {
    ByteBuffer out;
    AppendInt64Le(out, RelayNoticePush);
    // Pads with zeros up to the notice header length after the type word.
    out.resize(RelayNoticeHeaderBytes, 0);
    std::u16string clean = text;
    // Zero units are removed because the decoder stops at the first one; separators are kept.
    std::erase(clean, u'\0');
    AppendText(out, clean);
    return out;
}

ByteBuffer EncodeVersionPush(int32_t version, bool ask, const WideText& address, const WideText& notes) {
    ByteBuffer out;
    AppendInt64Le(out, RelayVersionPush);
    out.appendInt32(version);
    out.appendInt32(ask ? 1 : 0);
    const WideText cleanAddress = WithoutSeparatorsAndZeros(address);
    const WideText cleanNotes = WithoutSeparatorsAndZeros(notes);
    // When both parts are empty, no separator is written and the frame ends after the ask flag.
    if (!cleanAddress.isEmpty() || !cleanNotes.isEmpty()) {
        AppendText(out, cleanAddress);
        AppendText(out, FieldSeparator);
        AppendText(out, cleanNotes);
    }
    return out;
}

std::optional<RelayVersionPushBody> DecodeVersionPush(const uint8_t* data, size_t size) {
    // A frame too short for the header, or with another type word, gives no body.
    if (size < RelayVersionHeaderBytes || ReadInt64Le(data, size, 0) != RelayVersionPush) return std::nullopt;
    RelayVersionPushBody body;
    body.version = ReadInt32Le(data, size, 8);
    body.askFlag = ReadInt32Le(data, size, 12);
    const WideText text = DecodeFrameText(data + RelayVersionHeaderBytes, size - RelayVersionHeaderBytes);
    const int separator = text.indexOf(FieldSeparator);
    if (separator < 0) {
        body.address = text;
    } else {
        body.address = text.left(separator);
        // The notes run to a second separator when one follows, otherwise to the end.
        const int next = text.indexOf(FieldSeparator, separator + FieldSeparator.length());
        body.notes = text.mid(separator + FieldSeparator.length(),
                              next < 0 ? -1 : next - separator - FieldSeparator.length());
    }
    return body;
}
