#include "article/answer_to_html.h"

#include "article/markdown_html.h"
#include "util/escapes.h"
#include "util/html_tag_filter.h"
#include "util/line_filter.h"
#include "util/perl_regex.h"
#include "util/text_helpers.h"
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

// Markdown renders soft line breaks as bare "\n"; the editor needs a <br> wherever a line ends in text.
void MarkLineEndsInText(WideText& text) {
    text.replaceText(u"\r\n", u"<hh>\r\n");
    text = SimpleTagBeforeMarker().replaceAll(
        text, [](const PerlRegex::Match& m, std::u16string_view source, WideText& out) {
            out.append(m.group(source, 1));
        });
    text.replaceText(u"<hh>", u"<br>");
}

}  // namespace

void ConvertAnswerToHtml(WideText& text, int32_t mode, int32_t wrapFlag) {
    if (mode < kTypesetPlainText) return;
    const unsigned markdownFlags = mode == kTypesetHtml ? MarkdownGithubMathFlags : MarkdownGithubFlags;

    const bool hasClosingTag = text.contains(u"</");
    if (!hasClosingTag) {
        text = ConvertMarkdownToHtml(text, markdownFlags);
    } else if (text.contains(kOpeningFence)) {
        TakeFencedPage(text);
    }

    // md4c passes the think block through as raw HTML and renders the rest.
    if (text.contains(u"<think>")) text = ConvertMarkdownToHtml(text, markdownFlags);

    text = BareParagraphStart().replaceAll(text,
                                           [](const PerlRegex::Match& m, std::u16string_view source, WideText& out) {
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

    NormalizeLineBreaks(text, u"\r\n");
    if (!hasClosingTag) {
        MarkLineEndsInText(text);
    } else if (wrapFlag == 1) {
        RewrapLines(text, 0, 0, u"<p>", u"</p>", false, {}, u"</|<br>|/>");
        text = ConvertMarkdownToHtml(text, MarkdownGithubMathFlags);
    }
}
