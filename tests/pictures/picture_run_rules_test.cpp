// The window-free rules of a picture matching run.
#include "pictures/picture_run_rules.h"

#include <gtest/gtest.h>

#include "article/article_lines.h"
#include "util/globals.h"
#include "util/text_codec.h"

namespace {

// n CJK characters (one UTF-16 code unit each), different per seed.
WideText Cjk(int n, int seed = 0) {
    static const WideText pool =
        u"春天来了万物复苏草长莺飞柳绿花红燕子归来田野青青溪水潺潺孩子们在山坡上放风筝";
    WideText text;
    for (int i = 0; i < n; ++i) text.push_back(pool[(i + seed * 7) % pool.length()]);
    return text;
}

WideText Paragraph(int n, int seed = 0) {
    return u"<p>" + Cjk(n, seed) + u"</p>";
}

std::string Utf8(const WideText& text) {
    return ToUtf8(text);
}

}  // namespace

// The smallest n with (n / candidates) x 100 > rate, as doubles: 3 of 10 is exactly 30 %, not more.
TEST(PicturePlan, SmallestCountAboveTheRate) {
    struct Case {
        int candidates, rate, planned;
    };
    const Case cases[] = {{10, 30, 4}, {10, 20, 3}, {5, 20, 2},  {1, 5, 1},      {10, 100, 11},
                          {10, 10, 2}, {3, 30, 1},  {1, 100, 2}, {5000, 5, 251}, {0, 5, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(PlanPictureCount(c.candidates, c.rate), c.planned) << c.candidates << " at " << c.rate;
}

TEST(PicturePlan, RateAndPauseByIndex) {
    const int rates[][2] = {{-1, 5}, {0, 5}, {1, 10}, {2, 20}, {3, 30}, {4, 50}, {5, 70}, {6, 90}, {7, 100}};
    for (const auto& r : rates) EXPECT_EQ(PictureRatePercent(r[0]), r[1]) << r[0];
    const int pauses[][2] = {{0, 500}, {2, 500},   {4, 500},   {5, 1500}, {8, 1500},
                             {9, 800}, {10, 1500}, {15, 1500}, {-1, 1500}};
    for (const auto& p : pauses) EXPECT_EQ(PicturePauseMs(p[0]), p[1]) << p[0];
}

// The address is attribute-escaped: a quote in it cannot end the attribute.
TEST(PictureParagraph, AddressStaysInsideItsAttribute) {
    struct Case {
        const char16_t* address;
        bool centred;
        const char16_t* html;
    };
    const Case cases[] = {
        {u"a.png\" onerror=\"x", true,
         u"\r\n<p style=\"text-align:center;\"><img src=\"a.png&quot; onerror=&quot;x\" /></p>"},
        {u"http://h/p.png", false, u"\r\n<p><img src=\"http://h/p.png\" /></p>"},
        {u"/tmp/配图/a&b<c>.png", false, u"\r\n<p><img src=\"/tmp/配图/a&amp;b&lt;c&gt;.png\" /></p>"},
        {u"", true, u"\r\n<p style=\"text-align:center;\"><img src=\"\" /></p>"},
    };
    for (const Case& c : cases) EXPECT_EQ(PictureParagraphHtml(c.address, c.centred), WideText(c.html));
}

// Tags removed, blank lines dropped, each line trimmed, references decoded.
TEST(PicturePrompt, PlainTextOfTheParagraph) {
    struct Case {
        const char16_t* paragraph;
        const char16_t* prompt;
    };
    const Case cases[] = {
        {u"<p>　　春天<br />\r\n\r\n  来了 &amp; &lt;走&gt;&nbsp;</p>", u"春天\r\n来了 & <走>"},
        {u"<p><strong>标题</strong></p>", u"标题"},
        {u"<p>&nbsp;</p>", u""},
        {u"1 < 2 &#26149;", u"1 < 2 春"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PicturePromptText(c.paragraph), WideText(c.prompt)) << Utf8(c.paragraph);

    EXPECT_EQ(SelectionTextForPicture(u" <b>春天</b> ", false), u"春天");
    EXPECT_EQ(SelectionTextForPicture(u" <b>春天</b> ", true), u" <b>春天</b> ");
    EXPECT_EQ(SelectionTextForPicture(u"<img src=\"a\" />", false), u"");
    EXPECT_EQ(SelectionPromptText(u"  春&amp;天 "), u"春&天");
}

// 49 visible code units are too few, 50 are enough; tags and blanks do not count.
TEST(PictureCandidates, FiftyUnitBound) {
    WideText article = Paragraph(49) + u"\r\n" + u"<p>　　<b>" + Cjk(50, 1) + u"</b>  </p>" + u"\r\n" +
                       Cjk(50, 2) + u"\r\n<p>&nbsp;</p>\r\n<p><span></span></p>";
    const WideText before = article;
    TextArray lines;
    SplitArticleLines(article, lines);
    EXPECT_FALSE(PickPictureCandidates(article, lines, false));
    EXPECT_EQ(lines, (TextArray{u"<p>　　<b>" + Cjk(50, 1) + u"</b>  </p>", Cjk(50, 2)}));
    EXPECT_EQ(article, before);
}

// With the pictures kept, the paragraph just before a picture-only paragraph gets none; a "<br />"
// line between the two clears that.
TEST(PictureCandidates, KeptPicturesSkipTheParagraphBefore) {
    const WideText picture = u"<p style=\"text-align:center;\"><img src=\"a.png\" /></p>";
    WideText article = Paragraph(60, 0) + u"\r\n" + picture + u"\r\n" + Paragraph(60, 1) + u"<br />\r\n" +
                       picture + u"\r\n" + Paragraph(60, 2) + u"\r\n<br />\r\n" + picture + u"\r\n" + u"<p>" +
                       Cjk(60, 3) + u"<img src=\"b.png\" /></p>\r\n" + Paragraph(60, 4);
    const WideText before = article;
    TextArray lines;
    SplitArticleLines(article, lines);
    EXPECT_FALSE(PickPictureCandidates(article, lines, true));
    EXPECT_EQ(lines, (TextArray{Paragraph(60, 1), Paragraph(60, 2), Paragraph(60, 4)}));
    EXPECT_EQ(article, before);

    // Every paragraph already has its picture: nothing is left.
    WideText all = Paragraph(60, 0) + u"\r\n" + picture + u"\r\n" + Paragraph(60, 1) + u"\r\n" + picture;
    SplitArticleLines(all, lines);
    PickPictureCandidates(all, lines, true);
    EXPECT_TRUE(lines.empty());
}

// Without keeping, pictures go: a picture-only paragraph with the line break before it, a picture
// inside text only as the picture.
TEST(PictureCandidates, PicturesTakenOutOfTheArticle) {
    struct Case {
        const char16_t* name;
        WideText article;
        WideText cleaned;
        TextArray candidates;
    };
    const WideText picture = u"<p style=\"text-align:center;\"><img src=\"a.png\" /></p>";
    const Case cases[] = {
        {u"picture-only paragraph",
         Paragraph(60) + u"\r\n" + picture + u"\r\n" + Paragraph(55, 1),
         Paragraph(60) + u"\r\n" + Paragraph(55, 1),
         {Paragraph(60), Paragraph(55, 1)}},
        {u"after a break", Paragraph(60) + u"<br />" + picture, Paragraph(60), {Paragraph(60)}},
        {u"picture inside text",
         u"<p>" + Cjk(50) + u"<IMG src=\"x.png\">" + u"</p>\r\n" + Paragraph(10, 1),
         u"<p>" + Cjk(50) + u"</p>\r\n" + Paragraph(10, 1),
         {u"<p>" + Cjk(50) + u"</p>"}},
        // A paragraph of breaks is not empty: it stays without its picture.
        {u"paragraph of breaks",
         Paragraph(60) + u"\r\n<p><img src=\"a\" /><br /><br></p>",
         Paragraph(60) + u"\r\n<p><br /><br></p>",
         {Paragraph(60)}},
        {u"picture and a break",
         Paragraph(60) + u"\r\n<img src=\"a\" /><br />\r\n" + Paragraph(60, 1),
         Paragraph(60) + u"\r\n" + Paragraph(60, 1),
         {Paragraph(60), Paragraph(60, 1)}},
        {u"bare picture line",
         Paragraph(60) + u"\r\n<img src=\"a\" />\r\n" + Paragraph(60, 1),
         Paragraph(60) + u"\r\n" + Paragraph(60, 1),
         {Paragraph(60), Paragraph(60, 1)}},
    };
    for (const Case& c : cases) {
        WideText article = c.article;
        TextArray lines;
        SplitArticleLines(article, lines);
        EXPECT_TRUE(PickPictureCandidates(article, lines, false)) << Utf8(c.name);
        EXPECT_EQ(article, c.cleaned) << Utf8(c.name) << "\n" << Utf8(article);
        EXPECT_EQ(lines, c.candidates) << Utf8(c.name);
    }
}

// The default panel sends "-1" for the lists and the first engine's name.
TEST(PictureRequest, FieldsFromThePanel) {
    PicturePanelSnapshot panel;
    panel.pixelCaption = u"768";
    WideText expected;
    for (const char16_t* field :
         {u"春天", u"-1", u"0", u"-1", u"-1", u"-1", u"0", u"768", u"0", u"0", u"智谱CogView4", u""})
        expected += WideText(field) + FieldSeparator;
    EXPECT_EQ(BuildPictureRequestFields(u"春天", panel).toPayload(), ByteBuffer(expected));
    panel.engineIndex = 5;
    panel.zhipuSizeIndex = 2;
    panel.ratioIndex = 3;
    panel.watermark = true;
    panel.doubleResolution = true;
    const PictureRequestFields fields = BuildPictureRequestFields(u"x", panel);
    EXPECT_EQ(fields.engine, 5);
    EXPECT_EQ(fields.engineName, PictureEngineName(5));
    EXPECT_EQ(fields.zhipuSize, 2);
    EXPECT_EQ(fields.aspectRatio, 3);
    EXPECT_EQ(fields.maxPixels, 768);
    EXPECT_TRUE(fields.watermark && fields.doubleResolution);
}

// A task row carries the panel as one text and gives it back unchanged.
TEST(PictureRequest, PanelTravelsWithTheTask) {
    PicturePanelSnapshot panel;
    panel.engineIndex = 9;
    panel.xunfeiSizeIndex = 1;
    panel.zhipuSizeIndex = -1;
    panel.tongyiStyleIndex = 3;
    panel.rateIndex = 7;
    panel.ratioIndex = 4;
    panel.pixelCaption = u"1024\x1f像素";
    panel.keepPictures = true;
    panel.centre = false;
    panel.watermark = true;
    panel.saveLocally = true;
    panel.doubleResolution = false;
    EXPECT_EQ(DecodePanelSnapshot(EncodePanelSnapshot(panel)), panel);
    EXPECT_EQ(DecodePanelSnapshot(EncodePanelSnapshot({})), PicturePanelSnapshot{});
    EXPECT_EQ(DecodePanelSnapshot(u""), PicturePanelSnapshot{});
}

// 5,000 paragraphs with tag-only and &nbsp; ones among them: the pass keeps the article intact and
// the candidates in order.
TEST(PictureCandidates, LargeArticleStaysIntact) {
    WideText article;
    for (int i = 0; i < 5000; ++i) {
        if (i % 3 == 0)
            article += u"<p>&nbsp;</p>\r\n";
        else if (i % 3 == 1)
            article += u"<p><br /></p>\r\n";
        else
            article += Paragraph(50 + i % 20, i) + u"\r\n";
    }
    const WideText before = article;
    TextArray lines;
    SplitArticleLines(article, lines);
    EXPECT_FALSE(PickPictureCandidates(article, lines, true));
    EXPECT_EQ(article, before);
    ASSERT_EQ(lines.count(), 1666);
    EXPECT_EQ(lines[0], Paragraph(52, 2));
    EXPECT_EQ(PlanPictureCount(lines.count(), 5), 84);
}
