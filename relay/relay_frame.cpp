#include "relay/relay_frame.h"

#include "util/globals.h"
#include "util/text_codec.h"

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

ByteBuffer EncodeRequestFrame(const RelayRequestFrame& frame) {
    ByteBuffer out;
    out.reserve(RelayRequestHeaderBytes + frame.payload.size());
    AppendInt64Le(out, frame.requestId);
    out.appendInt32(frame.command);
    AppendInt64Le(out, frame.clientId);
    out.append(frame.payload);
    return out;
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

WideText DecodeFrameText(const uint8_t* data, size_t size) {
    WideText text = FromUtf16LeBytes({reinterpret_cast<const char*>(data), size});
    if (const size_t end = text.find(u'\0'); end != WideText::npos) text.resize(end);
    return text;
}

bool IsRelayPush(const uint8_t* data, size_t size) {
    if (size < 8) return false;
    const int64_t word = ReadInt64Le(data, size, 0);
    return word == RelayNoticePush || word == RelayVersionPush;
}

namespace {

WideText WithoutSeparatorsAndZeros(WideText text) {
    text.replaceText(FieldSeparator, u"");
    std::erase(text, u'\0');
    // Removing a zero can join the halves of a separator again.
    while (text.contains(FieldSeparator)) text.replaceText(FieldSeparator, u"");
    return text;
}

void AppendText(ByteBuffer& out, std::u16string_view text) {
    out.append(ByteBuffer(text));
}

}  // namespace

ByteBuffer EncodeAnswerReply(int64_t requestId, const WideText& answer, const WideText& message) {
    ByteBuffer out;
    AppendInt64Le(out, requestId);
    AppendText(out, WithoutSeparatorsAndZeros(answer));
    const WideText cleanMessage = WithoutSeparatorsAndZeros(message);
    if (!cleanMessage.isEmpty()) {
        AppendText(out, FieldSeparator);
        AppendText(out, cleanMessage);
    }
    return out;
}

RelayAnswer DecodeAnswerReply(const uint8_t* frame, size_t size) {
    RelayAnswer result;
    if (size <= RelayReplyHeaderBytes) return result;
    const WideText body = DecodeFrameText(frame + RelayReplyHeaderBytes, size - RelayReplyHeaderBytes);
    const int first = body.indexOf(FieldSeparator);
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
    out.resize(RelayNoticeHeaderBytes, 0);
    std::u16string clean = text;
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
    if (!cleanAddress.isEmpty() || !cleanNotes.isEmpty()) {
        AppendText(out, cleanAddress);
        AppendText(out, FieldSeparator);
        AppendText(out, cleanNotes);
    }
    return out;
}

std::optional<RelayVersionPushBody> DecodeVersionPush(const uint8_t* data, size_t size) {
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
        const int next = text.indexOf(FieldSeparator, separator + FieldSeparator.length());
        body.notes = text.mid(separator + FieldSeparator.length(),
                              next < 0 ? -1 : next - separator - FieldSeparator.length());
    }
    return body;
}
