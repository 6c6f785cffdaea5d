#include "article/answer_to_html.h"

#include <bit>
#include <cstring>
#include <string>

#include "article/markdown_html.h"
#include "util/code_unit_scan.h"
#include "util/escapes.h"
#include "util/html_tag_filter.h"
#include "util/line_filter.h"
#include "util/perl_regex.h"
#include "util/text_codec.h"
#include "util/text_helpers.h"
#include "util/utf8_decoding.h"
#include "web/html_page_parser.h"

namespace {

constexpr char16_t kOpeningFence[] = u"```html";
constexpr char16_t kClosingFence[] = u"\n```";

// A "<p>" directly followed by anything but white space (ASCII, em space, ideographic space) or a tag.
const PerlRegex& BareParagraphStart() {
    static const PerlRegex regex(u"(<p>)([^\\s\u2003\\t\u3000<]+)");
    return regex;
}

// A tag without attributes right before the temporary line-end marker.
const PerlRegex& SimpleTagBeforeMarker() {
    static const PerlRegex regex(u"(<[/\\w]+>)<hh>");
    return regex;
}

// A fenced page: the text inside the first ```html fence (to the end when the fence is not closed),
// and of that the content of the body element when there is one.
void TakeFencedPage(WideText& text) {
    int32_t position = 0;
    WideText inner = TextBetween(text, kOpeningFence, kClosingFence, position, false, true);
    if (inner.isEmpty()) {
        const int opening = text.indexOf(kOpeningFence, 0, true);
        inner = text.mid(opening + static_cast<int>(std::char_traits<char16_t>::length(kOpeningFence)));
    }
    if (!inner.isEmpty()) text = std::move(inner);
    if (text.contains(u"<body", true)) {
        rg_KorvaneWangYeJieXiLei parser;
        text = parser.FindTags(text, u"body", 0, 1);
    }
    TrimText(text, 0);
}

bool IsTagNameChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'/';
}

// Whether the text before `end` ends with a tag without attributes such as "</p>" or "<ul>".
bool EndsWithSimpleTag(std::u16string_view text, int end) {
    if (end < 3 || text[end - 1] != u'>') return false;
    int i = end - 2;
    while (i >= 0 && IsTagNameChar(text[i])) --i;
    return i >= 0 && i < end - 2 && text[i] == u'<';
}

bool Contains(std::u16string_view text, std::u16string_view needle) {
    return FindText(text, needle) != std::u16string_view::npos;
}

// What an answer holds of the few tags the conversion looks for. md4c writes none of them itself, so
// a text converted from the answer (or cut out of it) can hold them only when the answer does.
struct AnswerTags {
    bool closingTag = false;  // "</"
    bool reasoning = false;   // "<think>"
    bool lineMarker = false;  // "<hh>"
};

AnswerTags ScanAnswerTags(std::u16string_view text) {
    constexpr auto npos = std::u16string_view::npos;
    AnswerTags tags;
    for (size_t i = FindCodeUnit(text, u'<'); i != npos; i = FindCodeUnit(text, u'<', i + 1)) {
        const std::u16string_view rest = text.substr(i);
        tags.closingTag = tags.closingTag || rest.starts_with(u"</");
        tags.reasoning = tags.reasoning || rest.starts_with(u"<think>");
        tags.lineMarker = tags.lineMarker || rest.starts_with(u"<hh>");
    }
    return tags;
}

// Markdown renders soft line breaks as bare "\n"; the editor needs "\r\n" everywhere and a <br>
// wherever a line ends in text: every line end gets the marker "<hh>", which goes again after a tag
// without attributes and becomes "<br>" elsewhere.
void NormalizeAndMarkLineEnds(WideText& text, bool mayHoldMarker) {
    constexpr auto npos = std::u16string_view::npos;
    if (FindCodeUnit(text, u'\r') != npos || (mayHoldMarker && Contains(text, u"<hh>"))) {
        NormalizeLineBreaks(text, u"\r\n");
        text.replaceText(u"\r\n", u"<hh>\r\n");
        text =
            SimpleTagBeforeMarker().replaceAll(text, [](const PerlRegex::Match& m, std::u16string_view source,
                                                        WideText& out) { out.append(m.group(source, 1)); });
        text.replaceText(u"<hh>", u"<br>");
        return;
    }
    // Line feeds only and no marker of its own, as md4c writes its HTML: the same result in one pass.
    WideText out;
    out.reserve(text.size() + text.size() / 8);
    size_t copied = 0;
    for (size_t end = FindCodeUnit(text, u'\n'); end != npos; end = FindCodeUnit(text, u'\n', end + 1)) {
        out.append(text, copied, end - copied);
        if (!EndsWithSimpleTag(text, static_cast<int>(end))) out += u"<br>";
        out += u"\r\n";
        copied = end + 1;
    }
    out.append(text, copied);
    text = std::move(out);
}

// Whether UTF-8 text after a "<p>" starts with what the bare paragraph pattern wants: neither ASCII
// white space, a tag, an em space (E2 80 83) nor an ideographic space (E3 80 80).
bool StartsBareText(const unsigned char* s, size_t n) {
    if (n == 0) return false;
    switch (s[0]) {
        case ' ':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
        case '<':
            return false;
        default:
            break;
    }
    if (n >= 3 && s[1] == 0x80 && ((s[0] == 0xE2 && s[2] == 0x83) || (s[0] == 0xE3 && s[2] == 0x80)))
        return false;
    return true;
}

// The high bit of every byte of an eight-byte chunk of ASCII that equals `byte`; above the lowest
// such byte a borrow can mark others too, so only the lowest mark is exact.
constexpr uint64_t BytesEqual(uint64_t chunk, unsigned char byte) {
    const uint64_t x = chunk ^ (0x0101010101010101ull * byte);
    return (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
}

// Makes room in `out` for `need` more code units after `o`; returns where `o` now points.
[[gnu::noinline]] char16_t* GrowOutput(WideText& out, char16_t* o, size_t need) {
    const size_t used = static_cast<size_t>(o - out.data());
    out.resize(std::max(out.size() * 2, used + need));
    return out.data() + used;
}

// md4c's UTF-8 HTML (line feeds only, no "<hh>") straight into the article text, decoded as FromUtf8
// decodes: the indent after a bare "<p>" and the line ends of NormalizeAndMarkLineEnds in the same pass.
WideText DecodeMarkedHtml(std::string_view html) {
    const auto* s = reinterpret_cast<const unsigned char*>(html.data());
    const size_t n = html.size();
    WideText out;
    // Every byte decodes to at most one code unit; only the markers add more.
    out.resize(n + n / 4 + 16);
    // The cursors stay in registers: the general decoder gets copies of them.
    char16_t* o = out.data();
    const char16_t* limit = out.data() + out.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b >= 0x80) {
            // Runs of valid three-byte sequences (CJK text), decoded here, two at a time while they
            // last; the rest as FromUtf8 does.
            while (i + 8 <= n) {
                uint64_t w;
                std::memcpy(&w, s + i, sizeof w);
                if ((w & 0xC0C0F0C0C0F0ull) != 0x8080E08080E0ull) break;
                const uint32_t c1 = ((w & 0x0Fu) << 12) | ((w >> 2) & 0xFC0u) | ((w >> 16) & 0x3Fu);
                const uint32_t c2 = ((w >> 12) & 0xF000u) | ((w >> 26) & 0xFC0u) | ((w >> 40) & 0x3Fu);
                if (c1 < 0x800 || (c1 >= 0xD800 && c1 <= 0xDFFF) || c2 < 0x800 ||
                    (c2 >= 0xD800 && c2 <= 0xDFFF))
                    break;
                o[0] = static_cast<char16_t>(c1);
                o[1] = static_cast<char16_t>(c2);
                o += 2;
                i += 6;
            }
            while (i + 2 < n && (s[i] & 0xF0) == 0xE0 && (s[i + 1] & 0xC0) == 0x80 &&
                   (s[i + 2] & 0xC0) == 0x80) {
                const uint32_t c = ((s[i] & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
                if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) break;
                *o++ = static_cast<char16_t>(c);
                i += 3;
            }
            if (i < n && s[i] >= 0x80) {
                size_t at = i;
                char16_t* to = o;
                DecodeUtf8Sequence(s, n, at, to);
                i = at;
                o = to;
            }
            continue;
        }
        if (b == '\n') {
            if (static_cast<size_t>(limit - o) < n - i + 5) {
                o = GrowOutput(out, o, n - i + 5);
                limit = out.data() + out.size();
            }
            const size_t written = static_cast<size_t>(o - out.data());
            if (!EndsWithSimpleTag(std::u16string_view(out.data(), written), static_cast<int>(written))) {
                *o++ = u'<';
                *o++ = u'b';
                *o++ = u'r';
                *o++ = u'>';
            }
            *o++ = u'\r';
            *o++ = u'\n';
            ++i;
            continue;
        }
        if (b == '<' && i + 2 < n && s[i + 1] == 'p' && s[i + 2] == '>' &&
            StartsBareText(s + i + 3, n - i - 3)) {
            if (static_cast<size_t>(limit - o) < n - i + 2) {
                o = GrowOutput(out, o, n - i + 2);
                limit = out.data() + out.size();
            }
            *o++ = u'<';
            *o++ = u'p';
            *o++ = u'>';
            *o++ = u'\u3000';
            *o++ = u'\u3000';
            i += 3;
            continue;
        }
        *o++ = static_cast<char16_t>(b);
        ++i;
        // Runs of ASCII eight bytes at a time, up to the next line end or tag.
        while (i + 8 <= n) {
            uint64_t chunk;
            std::memcpy(&chunk, s + i, sizeof chunk);
            if ((chunk & 0x8080808080808080ull) != 0) break;
            for (int k = 0; k < 8; ++k) o[k] = static_cast<char16_t>(s[i + k]);
            const uint64_t stops = BytesEqual(chunk, '\n') | BytesEqual(chunk, '<');
            if (stops != 0) {
                // The bytes before the first stop are taken; the stop itself is the loop's.
                const int taken = std::countr_zero(stops) / 8;
                o += taken;
                i += static_cast<size_t>(taken);
                break;
            }
            o += 8;
            i += 8;
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

}  // namespace

void ConvertAnswerToHtml(WideText& text, int32_t mode, int32_t wrapFlag) {
    if (mode < kTypesetPlainText) return;
    const unsigned markdownFlags = mode == kTypesetHtml ? MarkdownGithubMathFlags : MarkdownGithubFlags;

    const AnswerTags answerTags = ScanAnswerTags(text);
    const bool hasClosingTag = answerTags.closingTag;
    if (!hasClosingTag && mode == kTypesetHtml && !answerTags.reasoning) {
        // The usual Markdown answer: md4c's output becomes the article in one pass, unless it holds
        // what only the general line-end handling below takes (a CR, the answer's own marker).
        std::string html;
        if (!RenderMarkdownUtf8(text, markdownFlags, html)) {
            text.clear();
            return;
        }
        if (html.find('\r') == std::string::npos &&
            !(answerTags.lineMarker && html.find("<hh>") != std::string::npos)) {
            text = DecodeMarkedHtml(html);
            return;
        }
        text = FromUtf8(html);
    } else if (!hasClosingTag) {
        text = ConvertMarkdownToHtml(text, markdownFlags);
    } else if (Contains(text, kOpeningFence)) {
        TakeFencedPage(text);
    }

    // md4c passes the think block through as raw HTML and renders the rest.
    if (answerTags.reasoning && Contains(text, u"<think>")) text = ConvertMarkdownToHtml(text, markdownFlags);

    text = BareParagraphStart().replaceAll(
        text, [](const PerlRegex::Match& m, std::u16string_view source, WideText& out) {
            out.append(m.group(source, 1));
            out.append(u"\u3000\u3000");
            out.append(m.group(source, 2));
        });

    if (mode == kTypesetPlainText) {
        FilterHtmlTags(text, {}, {}, {}, {});
        DecodeEscapes(text, 1);
        return;
    }
    if (mode != kTypesetHtml) return;

    if (!hasClosingTag) {
        NormalizeAndMarkLineEnds(text, answerTags.lineMarker);
        return;
    }
    NormalizeLineBreaks(text, u"\r\n");
    if (wrapFlag == 1) {
        RewrapLines(text, 0, 0, u"<p>", u"</p>", false, {}, u"</|<br>|/>");
        text = ConvertMarkdownToHtml(text, MarkdownGithubMathFlags);
    }
}
