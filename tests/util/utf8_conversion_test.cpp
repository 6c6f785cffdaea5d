#include <gtest/gtest.h>

#include "util/text_codec.h"

// Every malformed sequence becomes one U+FFFD and decoding goes on after it; valid text round-trips.
TEST(Utf8Conversion, DecodesValidAndMalformedSequences) {
    struct Case {
        std::string_view bytes;
        std::u16string_view text;
    };
    const Case cases[] = {
        {"a\xE4\xB8\xAD\x62", u"a中b"},
        {"\xE4\xB8\xAD\xE6\x96\x87", u"中文"},
        {"\xC3\xA9\xF0\x9F\x98\x80", u"é\U0001F600"},
        {"\xED\xA0\x80x", u"\uFFFDx"},       // an encoded surrogate
        {"\xE0\x80\x80x", u"\uFFFDx"},       // overlong
        {"\xE4\x41\xAD", u"\uFFFDA\uFFFD"},  // a broken continuation
        {"\xE4\xB8", u"\uFFFD"},             // cut off at the end
        {"\xEF\xBB\xBF", u"\uFEFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FromUtf8(c.bytes), c.text) << c.bytes;
        if (c.text.find(u'\uFFFD') == std::u16string_view::npos) {
            EXPECT_EQ(ToUtf8(c.text), c.bytes);
        }
    }
    const std::u16string loneSurrogates{u'\xDC00', u'a', u'\xD800'};
    EXPECT_EQ(ToUtf8(loneSurrogates), "\xEF\xBF\xBD\x61\xEF\xBF\xBD");
}

// ASCII runs are converted in blocks; a non-ASCII code unit anywhere in or after a block must survive.
TEST(Utf8Conversion, RoundTripsAroundAsciiBlocks) {
    for (size_t length = 0; length <= 20; ++length) {
        for (size_t at = 0; at <= length; ++at) {
            std::u16string text(length, u'a');
            if (at < length) text[at] = u'中';
            const std::string bytes = ToUtf8(text);
            EXPECT_EQ(bytes.size(), length + (at < length ? 2 : 0));
            EXPECT_EQ(FromUtf8(bytes), text) << length << " " << at;
        }
    }
}
