/*
 * Checks the relay wire format from both ends: request frames with a fixed little-endian header,
 * answer replies, push frames, the UTF-16LE text reader, command names, and the field layouts of
 * text and picture requests. Request fields are parsed by counting separators back from the end,
 * so a separator typed into the first field survives a round trip. Payloads are built by hand with
 * the separator aliases below and compared against the encoders' output. The last test joins these
 * through DecodeRelayRequest, which reads the header first and then only the fields of the command
 * it names.
 */
#include "relay/relay_frame.h"

#include <gtest/gtest.h>

#include "relay/request_fields.h"
#include "util/globals.h"
#include "util/text_codec.h"

namespace {

// Short names so payloads below can be spelled out field by field: S splits fields, L splits the
// items of a list field.
const WideText S = FieldSeparator;
const WideText L = ListSeparator;

}  // namespace

// The header is fixed at 20 bytes: id, command, clientId, little-endian.
TEST(RelayFrame, RequestHeaderRoundTrip) {
    // The payload is the two UTF-16 units of "ab", four bytes, so the whole frame is 20 header
    // bytes plus 4, giving 24.
    const RelayRequestFrame frame{0x0102030405060708, 4, -2, ByteBuffer(std::u16string_view(u"ab"))};
    const ByteBuffer bytes = EncodeRequestFrame(frame);
    ASSERT_EQ(bytes.size(), 24u);
    // Little-endian: byte 0 holds the id's lowest byte (0x08), byte 7 its highest (0x01), and byte
    // 8 starts the command.
    EXPECT_EQ(bytes[0], 0x08);
    EXPECT_EQ(bytes[7], 0x01);
    EXPECT_EQ(bytes[8], 4);
    const auto decoded = DecodeRequestFrame(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->requestId, frame.requestId);
    EXPECT_EQ(decoded->command, 4);
    EXPECT_EQ(decoded->clientId, -2);
    EXPECT_EQ(decoded->payload, frame.payload);
    // Every length shorter than the header must be refused, down to zero.
    for (size_t size = 0; size < 20; ++size) EXPECT_FALSE(DecodeRequestFrame(bytes.data(), size)) << size;
}

// A reply body never carries a second separator or a zero unit, so the client always gets the
// answer and the message back as they were meant.
TEST(RelayFrame, AnswerReplyKeepsAnswerAndMessageApart) {
    struct Case {
        std::u16string answer;
        std::u16string message;
        std::u16string expectedAnswer;
        std::u16string expectedMessage;
    };
    // Each case gives what is sent and what the client must read back: separators and zero units
    // inside the answer are dropped ("x" S "y" comes back as "xy"), and a trailing separator on
    // the message is dropped too.
    const std::u16string sep = FieldSeparator;
    const Case cases[] = {
        {u"A", u"B", u"A", u"B"},
        {u"A", u"", u"A", u""},
        {u"", u"failed", u"", u"failed"},
        {u"", u"", u"", u""},
        {u"x" + sep + u"y", u"", u"xy", u""},
        {u"a" + sep + u"b", u"m" + sep, u"ab", u"m"},
        {std::u16string(u"z\0z", 3), u"", u"zz", u""},
        {u"[#数据分" + std::u16string(1, u'\0') + u"隔符#]", u"", u"", u""},
    };
    for (const auto& c : cases) {
        const ByteBuffer frame = EncodeAnswerReply(12345, c.answer, c.message);
        // The first eight bytes carry the request id given to the encoder.
        EXPECT_EQ(ReadInt64Le(frame.data(), frame.size(), 0), 12345);
        // The body text starts right after the eight-byte id.
        const WideText body = DecodeFrameText(frame.data() + 8, frame.size() - 8);
        // At most two pieces proves the encoder wrote no separator beyond the one between answer
        // and message.
        EXPECT_LE(SplitAtSeparator(body, FieldSeparator).size(), 2u);
        const RelayAnswer decoded = DecodeAnswerReply(frame.data(), frame.size());
        EXPECT_EQ(decoded.answer, c.expectedAnswer);
        EXPECT_EQ(decoded.message, c.expectedMessage);
    }
}

TEST(RelayFrame, PushLayouts) {
    const ByteBuffer notice = EncodeNoticePush(u"hello");
    // Twenty header bytes plus the five UTF-16 units of "hello" at two bytes each: 20 + 10 = 30.
    ASSERT_EQ(notice.size(), 30u);
    EXPECT_EQ(ReadInt64Le(notice.data(), notice.size(), 0), RelayNoticePush);
    EXPECT_EQ(DecodeFrameText(notice.data() + 20, notice.size() - 20), u"hello");
    EXPECT_TRUE(IsRelayPush(notice.data(), notice.size()));

    const ByteBuffer version = EncodeVersionPush(12, false, u"http://h/u.rar", u"notes");
    // The version body holds the version number as an int32 at offset 8, the flag as an int32 at
    // 12 (false reads as 0), and from 16 the address and notes joined by one field separator.
    EXPECT_EQ(ReadInt32Le(version.data(), version.size(), 8), 12);
    EXPECT_EQ(ReadInt32Le(version.data(), version.size(), 12), 0);
    EXPECT_EQ(DecodeFrameText(version.data() + 16, version.size() - 16),
              u"http://h/u.rar" + FieldSeparator + u"notes");
    const auto body = DecodeVersionPush(version.data(), version.size());
    ASSERT_TRUE(body);
    EXPECT_EQ(body->address, u"http://h/u.rar");
    EXPECT_EQ(body->notes, u"notes");
    // With address and notes both empty no text is written at all, not even the separator, leaving
    // only the 16 fixed bytes.
    EXPECT_EQ(EncodeVersionPush(12, true, u"", u"").size(), 16u);
}

TEST(RelayFrame, FrameTextStopsAtZeroAndIgnoresOddByte) {
    // Read as UTF-16LE units: 'a', 'b', then a zero unit that ends the text before 'c'. From
    // offset 6 the three bytes give one whole unit 'c' and a lone trailing byte that is dropped.
    const uint8_t bytes[] = {'a', 0, 'b', 0, 0, 0, 'c', 0, 'd'};
    EXPECT_EQ(DecodeFrameText(bytes, sizeof bytes), u"ab");
    EXPECT_EQ(DecodeFrameText(bytes + 6, 3), u"c");
}

TEST(RelayFrame, CommandNames) {
    EXPECT_EQ(RelayCommandName(4), u"调用生文接口");
    EXPECT_EQ(RelayCommandName(5), u"调用配图接口");
    EXPECT_EQ(RelayCommandName(6), u"跳出绘图QPS尝试");
    EXPECT_EQ(RelayCommandName(8), u"程序升级");
    // Commands are numbered upwards from 1, so -1 stays unknown whatever commands come later.
    EXPECT_EQ(RelayCommandName(-1), u"不明动作");
}

// The fields are taken from the end: a separator typed into the prompt stays in the prompt,
// one typed into the system prompt moves the split (a known limit of the format).
TEST(TextRequestFieldsParse, FromTheEnd) {
    struct Case {
        WideText payload;
        bool ok;
        WideText prompt;
        WideText systemPrompt;
        TextArray users;
        TextArray answers;
        int model;
    };
    // Layout is prompt S system S users S answers S model S, located from the end: the prompt
    // keeps its separators (third case), an extra one in the system prompt pushes text into the
    // prompt (fifth), the closing separator may be missing (sixth), four separators are too few
    // (eighth), and an unreadable model number gives -1 rather than a failure.
    const Case cases[] = {
        {u"P" + S + u"Sys" + S + S + S + u"3" + S, true, u"P", u"Sys", {}, {}, 3},
        {u"" + S + S + S + S + u"-1" + S, true, u"", u"", {}, {}, -1},
        {u"a" + S + u"b" + S + u"s" + S + S + S + u"0" + S, true, u"a" + S + u"b", u"s", {}, {}, 0},
        {u"p" + S + u"s" + S + u"u1" + L + L + u"u3" + S + u"a1" + S + u"23" + S,
         true,
         u"p",
         u"s",
         {u"u1", u"", u"u3"},
         {u"a1"},
         23},
        {u"p" + S + u"s1" + S + u"s2" + S + S + S + u"1" + S, true, u"p" + S + u"s1", u"s2", {}, {}, 1},
        {u"p" + S + u"s" + S + S + S + u"7", true, u"p", u"s", {}, {}, 7},
        {u"no separators at all", false, u"", u"", {}, {}, 0},
        {u"p" + S + u"s" + S + S + u"1" + S, false, u"", u"", {}, {}, 0},
        {u"p" + S + u"s" + S + S + S + u"x" + S, true, u"p", u"s", {}, {}, -1},
    };
    for (const auto& c : cases) {
        const auto fields = TextRequestFields::parse(c.payload);
        // Printed as UTF-8 so a failing case is readable in the test output.
        ASSERT_EQ(fields.has_value(), c.ok) << ToUtf8(c.payload);
        if (!fields) continue;
        EXPECT_EQ(fields->prompt, c.prompt);
        EXPECT_EQ(fields->systemPrompt, c.systemPrompt);
        EXPECT_EQ(fields->earlierUserMessages, c.users);
        EXPECT_EQ(fields->earlierAnswers, c.answers);
        EXPECT_EQ(fields->modelIndex, c.model);
    }
}

TEST(TextRequestFieldsParse, PayloadRoundTrip) {
    TextRequestFields fields;
    fields.prompt = u"写一篇" + S + u"文章";
    fields.systemPrompt = u"系统";
    fields.earlierUserMessages = {u"q1", u"继续"};
    fields.earlierAnswers = {u"a1", u"a2"};
    fields.modelIndex = 15;
    const ByteBuffer payload = fields.toPayload();
    const WideText text = DecodeFrameText(payload.data(), payload.size());
    // The model index is written last and closed by a separator.
    EXPECT_TRUE(text.endsWith(u"15" + S));
    // The separator inside the prompt must survive because parsing counts fields from the end.
    const auto parsed = TextRequestFields::parse(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->prompt, fields.prompt);
    EXPECT_EQ(parsed->earlierUserMessages, fields.earlierUserMessages);
    EXPECT_EQ(parsed->earlierAnswers, fields.earlierAnswers);
    EXPECT_EQ(parsed->modelIndex, 15);
}

TEST(PictureRequestFieldsParse, TwelveFieldsFromTheEnd) {
    PictureRequestFields fields;
    fields.text = u"山" + S + u"水";
    fields.engine = 9;
    fields.xunfeiSize = 3;
    fields.zhipuSize = 0;
    fields.tongyiStyle = -1;
    fields.aspectRatio = 2;
    fields.maxPixels = 768;
    fields.watermark = true;
    fields.doubleResolution = true;
    fields.engineName = u"讯飞";
    const ByteBuffer payload = fields.toPayload();
    const WideText text = DecodeFrameText(payload.data(), payload.size());
    // Twelve fields, each closed by a separator, with the text first, the booleans written as 1,
    // and the last field left empty.
    EXPECT_EQ(text, u"山" + S + u"水" + S + u"9" + S + u"0" + S + u"3" + S + u"0" + S + u"-1" + S + u"2" + S +
                        u"768" + S + u"1" + S + u"1" + S + u"讯飞" + S + S);
    const auto parsed = PictureRequestFields::parse(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->text, fields.text);
    EXPECT_EQ(parsed->engine, 9);
    EXPECT_EQ(parsed->xunfeiSize, 3);
    EXPECT_EQ(parsed->tongyiStyle, -1);
    EXPECT_EQ(parsed->aspectRatio, 2);
    EXPECT_EQ(parsed->maxPixels, 768);
    EXPECT_TRUE(parsed->watermark);
    EXPECT_TRUE(parsed->doubleResolution);
    EXPECT_EQ(parsed->engineName, u"讯飞");
    // Two fields are far fewer than twelve, so parsing fails.
    EXPECT_FALSE(PictureRequestFields::parse(u"a" + S + u"b" + S));
}

// The relay service's one reading of a request frame: the header, then the fields of the command
// the header names; short frames have no header, unreadable payloads no fields.
TEST(RelayRequestDecode, HeaderThenTheCommandsFields) {
    TextRequestFields text;
    text.prompt = u"问";
    text.modelIndex = 2;
    PictureRequestFields picture;
    picture.text = u"山";
    picture.engine = 1;
    // Every frame shares request id 77 and client id 5, so the header checks below hold for each
    // row that has a header.
    const auto frame = [](int32_t command, const ByteBuffer& payload) {
        return EncodeRequestFrame({77, command, 5, payload});
    };
    const auto cut = [](ByteBuffer bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // One stray byte after a valid text payload; the frame text reader drops an odd final byte, so
    // the fields still parse.
    ByteBuffer oddText = frame(RelayTextCommand, text.toPayload());
    oddText.push_back(0x41);
    // Only prompt and system prompt: too few fields for a text request.
    const ByteBuffer fewFields(std::u16string_view(u"p" + S + u"s"));
    // A header appears whenever the frame reaches header length; text fields only under the text
    // command with a readable text payload, picture fields only under the picture command with a
    // readable picture payload, and a text payload has too few fields for the picture reading.
    const struct {
        const char* what;
        ByteBuffer bytes;
        bool header;
        bool text;
        bool picture;
    } rows[] = {
        {"text request", frame(RelayTextCommand, text.toPayload()), true, true, false},
        {"picture request", frame(RelayPictureCommand, picture.toPayload()), true, false, true},
        {"version check, no payload", frame(RelayVersionCheckCommand, {}), true, false, false},
        {"text fields under another command", frame(RelayStopPictureRetriesCommand, text.toPayload()), true,
         false, false},
        {"text request with an odd last byte", oddText, true, true, false},
        {"text request with too few fields", frame(RelayTextCommand, fewFields), true, false, false},
        {"picture request with text fields", frame(RelayPictureCommand, text.toPayload()), true, false,
         false},
        {"one byte short of the header", cut(frame(RelayTextCommand, {}), RelayRequestHeaderBytes - 1), false,
         false, false},
        {"empty", {}, false, false, false},
    };
    for (const auto& row : rows) {
        const RelayRequest request = DecodeRelayRequest(row.bytes.data(), row.bytes.size());
        EXPECT_EQ(request.header.has_value(), row.header) << row.what;
        EXPECT_EQ(request.text.has_value(), row.text) << row.what;
        EXPECT_EQ(request.picture.has_value(), row.picture) << row.what;
        if (request.header) {
            EXPECT_EQ(request.header->requestId, 77) << row.what;
            EXPECT_EQ(request.header->clientId, 5) << row.what;
        }
        if (request.text) {
            EXPECT_EQ(request.text->prompt, u"问") << row.what;
            EXPECT_EQ(request.text->modelIndex, 2) << row.what;
        }
        if (request.picture) {
            EXPECT_EQ(request.picture->text, u"山") << row.what;
            EXPECT_EQ(request.picture->engine, 1) << row.what;
        }
    }
}
