// Request fields as an attacker writes them: separators nested inside each other's halves and
// index fields that are not plain numbers.
#include <gtest/gtest.h>

#include "relay/relay_frame.h"
#include "relay/request_fields.h"
#include "util/globals.h"
#include "util/text_codec.h"

namespace {

const WideText S = FieldSeparator;

// Halves of a separator around a separator, `depth` times: removing the innermost one joins the
// next pair of halves into a separator again, and so on outwards.
WideText NestedHalves(int depth, int cut) {
    const WideText head = S.left(cut);
    const WideText tail = S.mid(cut);
    WideText text;
    text.reserve(static_cast<size_t>(depth) * S.size() + S.size());
    for (int i = 0; i < depth; ++i) text += head;
    text += S;
    for (int i = 0; i < depth; ++i) text += tail;
    return text;
}

}  // namespace

// However deeply the halves nest, one pass leaves no separator, and the text around survives.
TEST(HostileFields, NestedSeparatorHalvesVanishInOnePass) {
    struct Case {
        WideText answer;
        WideText message;
        WideText expectedAnswer;
        WideText expectedMessage;
    };
    WideText zeros = NestedHalves(3, 4);
    zeros.insert(zeros.begin() + 5, u'\0');
    const Case cases[] = {
        {u"前" + NestedHalves(48000, 4) + u"后", u"", u"前后", u""},
        {NestedHalves(1000, 1) + u"x" + NestedHalves(1000, 8), NestedHalves(7, 3) + u"说明", u"x", u"说明"},
        {u"a" + zeros + u"b", u"", u"ab", u""},
        // A half alone is text, and stays.
        {u"[#数据" + S + u"x", u"", u"[#数据x", u""},
        {NestedHalves(20, 5), NestedHalves(20, 2), u"", u""},
    };
    for (const auto& c : cases) {
        const ByteBuffer frame = EncodeAnswerReply(77777777, c.answer, c.message);
        const WideText body = DecodeFrameText(frame.data() + 8, frame.size() - 8);
        EXPECT_LE(SplitAtSeparator(body, S).size(), 2u);
        const RelayAnswer decoded = DecodeAnswerReply(frame.data(), frame.size());
        EXPECT_EQ(decoded.answer, c.expectedAnswer);
        EXPECT_EQ(decoded.message, c.expectedMessage);
    }
    // The same cleaning guards the version push.
    const auto push =
        EncodeVersionPush(3, true, NestedHalves(500, 6) + u"http://h/a.rar", NestedHalves(500, 2));
    const auto decoded = DecodeVersionPush(push.data(), push.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->address, u"http://h/a.rar");
    EXPECT_EQ(decoded->notes, u"");
}

// Index fields are plain ASCII decimal numbers within 32 bits, nothing else; what parse keeps
// as received is what error replies name.
TEST(HostileFields, IndexFieldsAreStrict) {
    struct Case {
        WideText field;
        std::optional<int32_t> index;
    };
    const Case cases[] = {
        {u"0", 0},
        {u"23", 23},
        {u"-1", -1},
        {u"007", 7},
        {u"2147483647", 2147483647},
        {u"-2147483648", INT32_MIN},
        {u"2147483648", std::nullopt},
        {u"4294967299", std::nullopt},
        {u"12345678901234567890", std::nullopt},
        {u"abc", std::nullopt},
        {u"３", std::nullopt},
        {u"1e1", std::nullopt},
        {u"", std::nullopt},
        {u" 3", std::nullopt},
        {u"3 ", std::nullopt},
        {u"+3", std::nullopt},
        {u"-", std::nullopt},
        {u"--1", std::nullopt},
        {u"0x10", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseRelayIndex(c.field), c.index) << ToUtf8(c.field);

        const auto text = TextRequestFields::parse(u"p" + S + u"s" + S + S + S + c.field + S);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->modelIndexText, c.field);
        EXPECT_EQ(text->modelIndex, c.index.value_or(-1));

        PictureRequestFields picture;
        picture.text = u"山水";
        const ByteBuffer bytes = picture.toPayload();
        WideText payload = DecodeFrameText(bytes.data(), bytes.size());
        payload.replaceText(u"山水" + S + u"-1" + S, u"山水" + S + c.field + S, 1);
        const auto parsed = PictureRequestFields::parse(payload);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->engineText, c.field);
        EXPECT_EQ(parsed->engine, c.index.value_or(-1));
        EXPECT_EQ(parsed->text, u"山水");
    }
}
