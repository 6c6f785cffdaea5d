/*
 * Renders Markdown answers to HTML with md4c. The UTF-16 text is encoded into a reusable
 * per-thread UTF-8 buffer, md4c's output chunks are gathered into one string through a callback,
 * and the result is decoded back to wide text. UnwrapHeadingParagraphs can then turn paragraphs
 * that md4c wrapped around an <h2>..<h6> element back into the bare element, using
 * IsOneHeadingElement to recognise them.
 */
#include "article/markdown_html.h"

#include <md4c-html.h>

#include "util/code_unit_scan.h"
#include "util/text_codec.h"

namespace {

bool IsAsciiSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

// Whether `content` is exactly one <h2>..<h6> element.
bool IsOneHeadingElement(std::u16string_view content) {
    // Nine units is the shortest match, "<h2></h2>". The fourth unit must end the tag name, either
    // ">" or a space before attributes.
    if (content.size() < 9 || content[0] != u'<' || (content[1] != u'h' && content[1] != u'H')) return false;
    const char16_t level = content[2];
    if (level < u'2' || level > u'6') return false;
    if (content[3] != u'>' && !IsAsciiSpace(content[3])) return false;
    const char16_t closing[] = {u'<', u'/', u'h', level, u'>'};
    const WideText closingTag(closing, 5);
    const WideText text(content);
    // The first closing tag of that level, in any ASCII case, must be the last five units, so
    // "<h2>a</h2><h2>b</h2>" is rejected.
    const int first = text.indexOf(closingTag, 4, true);
    return first >= 0 && first == text.length() - 5;
}

}  // namespace

bool RenderMarkdownUtf8(std::u16string_view markdown, unsigned parserFlags, std::string& html) {
    // The UTF-8 input goes into memory kept for the next answer: neither allocated nor cleared again.
    thread_local std::string input;
    // Three UTF-8 bytes per UTF-16 unit is the most any text needs, since a surrogate pair takes
    // four bytes for two units. The buffer therefore only grows.
    if (input.size() < markdown.size() * 3) input.resize(markdown.size() * 3);
    const size_t length = EncodeUtf8(markdown, input.data());
    html.clear();
    html.reserve(length + length / 2 + 64);
    const auto collect = [](const MD_CHAR* text, MD_SIZE size, void* userData) {
        static_cast<std::string*>(userData)->append(text, size);
    };
    const int rc = md_html(input.data(), static_cast<MD_SIZE>(length), collect, &html, parserFlags,
                           MD_HTML_FLAG_SKIP_UTF8_BOM);
    // A failed render leaves no partial HTML behind.
    if (rc != 0) html.clear();
    return rc == 0;
}

WideText ConvertMarkdownToHtml(std::u16string_view markdown, unsigned parserFlags) {
    Utf8Text output;
    if (!RenderMarkdownUtf8(markdown, parserFlags, output)) return {};
    WideText html = FromUtf8(output);
#if QUORELLA_MD4C_WRAPS_HTML_HEADINGS
    // Only an input with a closing tag can hold an HTML heading element.
    if (FindText(markdown, u"</") != std::u16string_view::npos) UnwrapHeadingParagraphs(html);
#endif
    return html;
}

void UnwrapHeadingParagraphs(WideText& html) {
    if (html.indexOf(u"<p><") < 0) return;
    WideText out;
    out.reserve(html.size());
    int cursor = 0;
    int from = 0;
    while (true) {
        const int open = html.indexOf(u"<p><", from);
        if (open < 0) break;
        // Content runs from just after "<p>" to the first "</p>". So "<p><h2>A</h2></p>" becomes
        // "<h2>A</h2>", while "<p><h2>A</h2> more</p>" stays as it is.
        const int close = html.indexOf(u"</p>", open + 3);
        if (close < 0) break;
        const std::u16string_view content = std::u16string_view(html).substr(open + 3, close - open - 3);
        if (IsOneHeadingElement(content)) {
            out.append(html, cursor, open - cursor);
            out.append(content);
            cursor = close + 4;
            from = cursor;
        } else {
            // Not a heading: the search goes on inside this paragraph, starting at its content's
            // "<".
            from = open + 3;
        }
    }
    out.append(html, cursor);
    html = std::move(out);
}
