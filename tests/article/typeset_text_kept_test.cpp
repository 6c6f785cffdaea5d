// Typesetting keeps the author's text: over generated articles that mix paragraph elements, plain
// lines, breaks, pictures, numberings and repeated short lines, every visible character and tag
// comes out once and in order; only numbering characters may go, and no line break is split.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "article/article_lines.h"
#include "util/text_codec.h"

namespace {

// Body text uses none of the numbering characters, so whatever is missing must be numbering.
const std::u16string NumberingChars = u"0123456789.、．（）()【】[]一二三四五六七八九十①②③④⑤";

class ArticleMaker {
public:
    explicit ArticleMaker(unsigned seed) : random_(seed) {}

    std::u16string article() {
        std::u16string text;
        const int pieces = pick(1, 10);
        for (int i = 0; i < pieces; ++i) {
            if (i > 0) text += pick(0, 4) == 0 ? u"" : u"\r\n";
            text += piece();
        }
        return text;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    template <size_t N>
    std::u16string oneOf(const char16_t* const (&choices)[N]) {
        return choices[pick(0, static_cast<int>(N) - 1)];
    }

    std::u16string words() {
        static const char16_t* const choices[] = {u"甲", u"乙丙",   u"丁", u"a",     u"b",
                                                  u"ab", u"&nbsp;", u" ",  u"\u3000"};
        std::u16string out;
        const int count = pick(1, 4);
        for (int i = 0; i < count; ++i) out += oneOf(choices);
        return out;
    }

    std::u16string numbering() {
        static const char16_t* const choices[] = {u"1. ",     u"2.",         u"（三）", u"④、",
                                                  u"【5】、", u"\u3000 6. ", u"1.5"};
        return pick(0, 2) == 0 ? oneOf(choices) : u"";
    }

    std::u16string lineBreakTag() {
        static const char16_t* const choices[] = {u"<br>", u"<BR>", u"<br />", u"<Br />"};
        return oneOf(choices);
    }

    std::u16string body() {
        std::u16string out = numbering() + words();
        while (pick(0, 2) == 0) out += lineBreakTag() + numbering() + words();
        return out;
    }

    std::u16string piece() {
        switch (pick(0, 7)) {
            case 0:
            case 1:
                return body();
            case 2: {
                std::u16string out = pick(0, 1) ? u"<p>" : u"<P class=\"x\">";
                out += body();
                while (pick(0, 1) == 0) out += u"\r\n" + body();
                return out + (out[1] == u'P' ? u"</P>" : u"</p>");
            }
            case 3:
                return u"<p><img src=\"pic.png\" />" + words() + u"</p>";
            case 4:
                return u"<img src=\"pic.png\" />" + words();
            case 5:
                return u"<h2> " + numbering() + words() + u" </h2>";
            case 6: {
                static const char16_t* const shortLines[] = {u"a", u"b", u"ab", u"a<BR>b", u"b<br>"};
                return oneOf(shortLines);
            }
            default:
                return u"\r\n";
        }
    }

    std::mt19937 random_;
};

// Tags and visible characters in order; blanks dropped, and so is "<br />", which typesetting adds
// after a picture that text follows.
std::vector<std::u16string> VisibleTokens(const std::u16string& text) {
    std::vector<std::u16string> tokens;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'<') {
            const size_t end = text.find(u'>', i);
            std::u16string tag = text.substr(i, end == std::u16string::npos ? end : end - i + 1);
            i += tag.size() - 1;
            // Trimming finds its text without regard to ASCII case, so it may respell a tag that
            // holds the same letters ("<Br />" before "b"): tags compare without case.
            for (char16_t& t : tag) {
                if (t >= u'A' && t <= u'Z') t = static_cast<char16_t>(t - u'A' + u'a');
            }
            if (tag != u"<br />") tokens.push_back(tag);
        } else if (c != u' ' && c != u'\r' && c != u'\n' && c != u'\t' && c != u'\u3000') {
            tokens.emplace_back(1, c);
        }
    }
    return tokens;
}

bool IsNumbering(const std::u16string& token) {
    return token.size() == 1 && NumberingChars.find(token[0]) != std::u16string::npos;
}

std::vector<std::u16string> WithoutNumbering(std::vector<std::u16string> tokens) {
    std::erase_if(tokens, IsNumbering);
    return tokens;
}

bool IsSubsequence(const std::vector<std::u16string>& part, const std::vector<std::u16string>& whole) {
    size_t j = 0;
    for (const auto& token : whole) {
        if (j < part.size() && part[j] == token) ++j;
    }
    return j == part.size();
}

std::string Joined(const std::vector<std::u16string>& tokens) {
    std::string out;
    for (const auto& token : tokens) out += ToUtf8(WideText(token)) + " ";
    return out;
}

// Every "\r" is followed by "\n" and every "\n" follows a "\r".
bool LineBreaksWhole(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')) return false;
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) return false;
    }
    return true;
}

}  // namespace

TEST(TypesetArticleLines, KeepsEveryVisibleCharacterInOrder) {
    for (unsigned seed = 1; seed <= 2000; ++seed) {
        ArticleMaker maker(seed);
        const std::u16string input = maker.article();
        WideText text(input);
        TypesetArticleLines(text);
        const std::u16string output(text.data(), text.size());

        const auto before = VisibleTokens(input);
        const auto after = VisibleTokens(output);
        ASSERT_EQ(Joined(WithoutNumbering(after)), Joined(WithoutNumbering(before)))
            << "seed " << seed << "\ninput:  " << ToUtf8(WideText(input)) << "\noutput: " << ToUtf8(text);
        ASSERT_TRUE(IsSubsequence(after, before))
            << "seed " << seed << "\ninput:  " << ToUtf8(WideText(input)) << "\noutput: " << ToUtf8(text);
        ASSERT_TRUE(LineBreaksWhole(output))
            << "seed " << seed << "\ninput:  " << ToUtf8(WideText(input)) << "\noutput: " << ToUtf8(text);
    }
}

// The same articles written with LF-only or lone-CR line breaks typeset exactly as with CR LF.
TEST(TypesetArticleLines, LineBreakKindDoesNotChangeTheResult) {
    for (unsigned seed = 1; seed <= 500; ++seed) {
        ArticleMaker maker(seed);
        const std::u16string input = maker.article();
        WideText expected(input);
        TypesetArticleLines(expected);
        for (const char16_t* lineBreak : {u"\n", u"\r"}) {
            WideText text(input);
            text.replaceText(u"\r\n", lineBreak);
            TypesetArticleLines(text);
            ASSERT_EQ(ToUtf8(text), ToUtf8(expected))
                << "seed " << seed << "\ninput:  " << ToUtf8(WideText(input));
        }
    }
}
