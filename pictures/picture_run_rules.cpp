/*
 * Turns the picture panel's values and an article's lines into the parts of a picture run. The
 * candidate pass cleans picture lines with CleanPictureLine, writes each result back into the
 * article through ApplyCleanedLine, and keeps the paragraphs whose visible length reaches
 * PictureParagraphMinLength. PictureRatePercent and PlanPictureCount set how many pictures a run
 * asks for. The prompt functions strip tags and references from the text sent, and
 * PictureParagraphHtml builds what is inserted. A task carries the panel as one text through
 * EncodePanelSnapshot; DecodePanelSnapshot turns it back into the values that
 * BuildPictureRequestFields copies into a request.
 */
#include "pictures/picture_run_rules.h"

#include <algorithm>

#include "article/keyword_lists.h"
#include "util/escapes.h"
#include "util/file_basics.h"
#include "util/html_tag_filter.h"
#include "util/line_filter.h"
#include "util/text_helpers.h"
#include "web/html_page_parser.h"

namespace {

// Between the fields of an encoded panel; never part of a list index or a tick.
constexpr char16_t SnapshotSeparator = u'\x1f';
// Eleven numbers come before the pixel caption: four list indexes, the two group indexes and five
// flags, in the order EncodePanelSnapshot writes them and DecodePanelSnapshot reads them.
constexpr int SnapshotNumberCount = 11;

WideText withoutTags(const WideText& text) {
    WideText plain = text;
    FilterHtmlTags(plain);
    return plain;
}

// The content of the first paragraph by plain search: "<p" to the next "</p>", then what lies
// between the first ">" and "</p>" inside it, trimmed.
WideText firstParagraphContentBySearch(const WideText& line) {
    // Example: "<p class=a>Hi </p>" gives the element up to and including its "</p>". The first
    // ">" ends the opening tag, so "Hi" is returned trimmed. A line with no opening or no closing
    // paragraph tag gives empty text.
    const int start = line.indexOf(u"<p", 0, true);
    if (start < 0) return {};
    const int close = line.indexOf(u"</p>", start, true);
    if (close < 0) return {};
    // close + 4 keeps the four units of "</p>" inside the element, so the second search can still
    // find it.
    const WideText element = line.mid(start, close + 4 - start);
    const int tagEnd = element.indexOf(u">");
    if (tagEnd < 0) return {};
    const int end = element.indexOf(u"</p>", tagEnd + 1, true);
    if (end < 0) return {};
    return TrimmedCopy(element.mid(tagEnd + 1, end - tagEnd - 1), 0);
}

}  // namespace

int32_t PictureRatePercent(int32_t rateIndex) {
    return PickByIndex(rateIndex, {5, 10, 20, 30, 50, 70, 90, 100});
}

int32_t PlanPictureCount(int32_t candidates, int32_t ratePercent) {
    const double count = candidates;
    const double rate = ratePercent;
    // Starting at 1 means a run plans at least one picture. With 0 candidates the division gives
    // infinity, which is above any rate, so 1 is returned. For 7 candidates at 50 %, n = 1, 2, 3
    // give about 14.3, 28.6 and 42.9; n = 4 gives 57.1, so the result is 4.
    int32_t n = 1;
    // Bounded: at a rate of at most 100 the loop ends by candidates + 1.
    while (!(static_cast<double>(n) / count * 100.0 > rate) && n <= std::max(candidates, 0) + 1) ++n;
    return n;
}

int32_t PicturePauseMs(int32_t engineIndex) {
    if (engineIndex >= 0 && engineIndex <= 4) return 500;
    if (engineIndex == 9) return 800;
    return 1500;
}

WideText EscapeHtmlAttribute(const WideText& text) {
    WideText out;
    out.reserve(text.size());
    // Only these four characters change, and the ampersand is escaped like the others. An address
    // that already holds "&amp;" therefore becomes "&amp;amp;".
    for (const char16_t c : text) {
        switch (c) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

WideText PictureParagraphHtml(const WideText& address, bool centred) {
    // The leading line break makes the inserted paragraph start on a new line of the article text.
    WideText html = u"\r\n<p";
    if (centred) html += u" style=\"text-align:center;\"";
    html += u"><img src=\"";
    html += EscapeHtmlAttribute(address);
    html += u"\" />";
    html += u"</p>";
    return html;
}

WideText PicturePromptText(const WideText& paragraph) {
    // Tags are removed before references are decoded. An encoded "&lt;p&gt;" therefore survives as
    // literal text instead of being stripped as a tag.
    WideText text = withoutTags(paragraph);
    RewrapLines(text, 1, 3);
    DecodeEscapes(text, 1);
    TrimText(text, 0);
    return text;
}

WideText SelectionTextForPicture(const WideText& selectedHtml, bool sourceView) {
    // In the source view the selection is the HTML itself, so it is returned untouched.
    if (sourceView) return selectedHtml;
    WideText text = withoutTags(selectedHtml);
    TrimText(text, 0);
    return text;
}

WideText SelectionPromptText(const WideText& selectionText) {
    WideText text = selectionText;
    DecodeEscapes(text, 1);
    TrimText(text, 0);
    return text;
}

bool HoldsPicture(const WideText& line) {
    return line.contains(u"<img", true);
}

int32_t PlainTextLength(const WideText& line) {
    return TrimmedCopy(withoutTags(line), 0).length();
}

WideText CleanPictureLine(const WideText& line) {
    WideText p = line;
    rg_KorvaneWangYeJieXiLei parser;
    parser.ExtractByTagLists(p, u"img", u"");
    // Only a line that still holds a closing paragraph tag is checked for an empty paragraph. Its
    // content comes from the parser first, and from the plain search when the parser finds none.
    if (p.contains(u"</p>", true)) {
        WideText content = parser.FindTags(p, u"p", 0, 1);
        if (content.isEmpty()) {
            content = firstParagraphContentBySearch(p);
            if (!content.isEmpty()) {
                const WideText second = parser.FindTags(p, u"p", 1, 0);
                if (!second.isEmpty()) p.replaceText(second, u"", 1);
            }
        }
        TrimText(content, 0);
        // A paragraph whose content trims to nothing clears the whole line, so ApplyCleanedLine
        // removes it from the article.
        if (content.isEmpty()) p.clear();
    }
    // A line made only of "<br>" or "<br />" breaks and spaces is cleared the same way.
    if (!p.isEmpty() && p.contains(u"<br", true)) {
        WideText withoutBreaks = p;
        ReplaceKeywordLists(withoutBreaks, u"<br>|<br />", u"", u"|");
        TrimText(withoutBreaks, 0);
        if (withoutBreaks.isEmpty()) p.clear();
    }
    TrimText(p, 0);
    return p;
}

void ApplyCleanedLine(WideText& article, const WideText& oldLine, const WideText& cleanedLine) {
    // An emptied line also takes the separator in front of it, so no stray break or blank line is
    // left where the picture was.
    if (cleanedLine.isEmpty()) {
        article.replaceText(u"<br />\r\n" + oldLine, u"", 1);
        article.replaceText(u"<br />" + oldLine, u"", 1);
        article.replaceText(u"\r\n" + oldLine, u"", 1);
    }
    // With a non-empty cleaned line this puts the new text in place of the old. With an empty one
    // it removes any old text that none of the prefixed forms matched.
    article.replaceText(oldLine, cleanedLine, 1);
}

bool PickPictureCandidates(WideText& article, TextArray& lines, bool keepPictures) {
    bool cleaned = false;
    bool skipNext = false;
    TextArray kept;  // from the last line up
    // Because the walk starts at the end, the line handled right after a picture line is the one
    // above it, and skipNext applies to that line.
    for (int i = lines.count() - 1; i >= 0; --i) {
        WideText& p = lines[i];
        const bool picture = HoldsPicture(p);
        // p now holds the cleaned line, so the visible length below is measured after the pictures
        // are gone.
        if (!keepPictures && picture) {
            const WideText old = p;
            p = CleanPictureLine(old);
            ApplyCleanedLine(article, old, p);
            cleaned = true;
        }
        const int32_t plainLength = PlainTextLength(p);
        bool drop;
        if (keepPictures) {
            if (picture) {
                drop = true;
                // The paragraph just before a picture-only paragraph already has its picture.
                skipNext = plainLength == 0;
            } else {
                // Example with keepPictures: line A has 60 units of text and line B holds only an
                // "<img>". B is seen first and dropped, and its plain length of 0 sets skipNext. A
                // is then dropped too, although it is long enough.
                drop = skipNext || plainLength < PictureParagraphMinLength;
                skipNext = false;
            }
        } else {
            drop = plainLength < PictureParagraphMinLength;
        }
        if (!drop) kept.push_back(std::move(p));
    }
    // kept was filled bottom-up, so reversing it restores the article's order.
    std::reverse(kept.begin(), kept.end());
    lines = std::move(kept);
    return cleaned;
}

PictureRequestFields BuildPictureRequestFields(const WideText& text, const PicturePanelSnapshot& panel) {
    PictureRequestFields fields;
    fields.text = text;
    fields.engine = panel.engineIndex;
    fields.xunfeiSize = panel.xunfeiSizeIndex;
    fields.zhipuSize = panel.zhipuSizeIndex;
    fields.tongyiStyle = panel.tongyiStyleIndex;
    fields.aspectRatio = panel.ratioIndex;
    fields.maxPixels = static_cast<int32_t>(panel.pixelCaption.toInt64());
    fields.watermark = panel.watermark;
    fields.doubleResolution = panel.doubleResolution;
    fields.engineName = PictureEngineName(panel.engineIndex);
    return fields;
}

WideText EncodePanelSnapshot(const PicturePanelSnapshot& panel) {
    // Each flag is stored as 0 or 1 through its conversion to int64.
    const int64_t numbers[SnapshotNumberCount] = {
        panel.engineIndex, panel.xunfeiSizeIndex, panel.zhipuSizeIndex,  panel.tongyiStyleIndex,
        panel.rateIndex,   panel.ratioIndex,      panel.keepPictures,    panel.centre,
        panel.watermark,   panel.saveLocally,     panel.doubleResolution};
    WideText text;
    for (const int64_t n : numbers) text += WideText::number(n) + SnapshotSeparator;
    // The caption comes last, after the eleventh separator, so it may hold any text, even the
    // separator itself.
    return text + panel.pixelCaption;
}

PicturePanelSnapshot DecodePanelSnapshot(const WideText& text) {
    // The defaults match PicturePanelSnapshot's own: -1 for the four list indexes and 0 for the
    // rest. A field missing from a short text keeps its default.
    int64_t numbers[SnapshotNumberCount] = {-1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0};
    int from = 0;
    int field = 0;
    for (; field < SnapshotNumberCount; ++field) {
        const int end = text.indexOf(std::u16string_view(&SnapshotSeparator, 1), from);
        // A text with fewer than eleven separators stops here. The fields read so far keep their
        // values, and the caption stays empty.
        if (end < 0) break;
        numbers[field] = text.mid(from, end - from).toInt64();
        from = end + 1;
    }
    PicturePanelSnapshot panel;
    panel.engineIndex = static_cast<int32_t>(numbers[0]);
    panel.xunfeiSizeIndex = static_cast<int32_t>(numbers[1]);
    panel.zhipuSizeIndex = static_cast<int32_t>(numbers[2]);
    panel.tongyiStyleIndex = static_cast<int32_t>(numbers[3]);
    panel.rateIndex = static_cast<int32_t>(numbers[4]);
    panel.ratioIndex = static_cast<int32_t>(numbers[5]);
    panel.keepPictures = numbers[6] != 0;
    panel.centre = numbers[7] != 0;
    panel.watermark = numbers[8] != 0;
    panel.saveLocally = numbers[9] != 0;
    panel.doubleResolution = numbers[10] != 0;
    if (field == SnapshotNumberCount) panel.pixelCaption = text.mid(from);
    return panel;
}
