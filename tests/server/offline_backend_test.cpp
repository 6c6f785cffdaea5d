/*
 * Checks the canned answers the offline backend gives for each kind of writing request, and the
 * size and rendering of its offline pictures. Each test builds request fields with Request, passes
 * them to OfflineAnswerFor, and checks that the answer carries OfflineMark, echoes the prompt's
 * subject and has the shape the calling tool expects. Lines and EditingToolKeeps reduce an answer
 * to what those checks compare. The expansion test feeds each answer back as history, so its
 * rounds must run in order.
 */
#include "server/offline_backend.h"

#include <gtest/gtest.h>

#include "util/globals.h"
#include "util/text_codec.h"

namespace {

const WideText Mark = OfflineMark;

// The default system prompt and model index 0 fit the writing tools; free questions and
// translation pass a system prompt of their own.
TextRequestFields Request(const WideText& prompt, const WideText& systemPrompt = u"您的任务是帮助我创作") {
    TextRequestFields fields;
    fields.prompt = prompt;
    fields.systemPrompt = systemPrompt;
    fields.modelIndex = 0;
    return fields;
}

TextArray Lines(const WideText& text) {
    TextArray lines;
    WideText line;
    // Appending a newline flushes the last line; the empty piece between "\r" and "\n" is dropped
    // because only trimmed lines that are not empty are kept.
    for (char16_t c : text + u"\n") {
        if (c == u'\n' || c == u'\r') {
            if (!line.trimmed().isEmpty()) lines.push_back(line.trimmed());
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    return lines;
}

// What the editing tools keep of an answer: the text between the echoed markers, before any "{".
WideText EditingToolKeeps(const WideText& answer) {
    // The markers are three characters long, so start + 3 skips "开始}". For "x开始}abc{y结束}", cut is
    // "abc{y" and the result is "abc". An answer without "{" in the cut yields nothing, and one
    // without the start marker is returned whole.
    const int start = answer.indexOf(u"开始}");
    if (start < 0) return answer;
    const int end = answer.indexOf(u"结束}", start);
    const WideText cut = answer.mid(start + 3, end - start - 3);
    const int brace = cut.indexOf(u"{");
    return brace < 0 ? WideText() : cut.left(brace).trimmed();
}

// Each title prompt puts a count ("一" or "5") before this tail and the original title after it.
const WideText TitleTail =
    u"个新标题，以符合接下来要创作的文章。直接返回新标题即可，不需要书名号，不要有其它表述。原标题是：";

}  // namespace

// Titles: the kept line itself carries the mark; five titles give five lines.
TEST(OfflineAnswers, Titles) {
    struct Case {
        WideText prompt;
        int lines;
        const char16_t* contains;
    };
    // A shortened title must keep the first part of the original, and a lengthened one must keep
    // "AI：". With no title given, the first line of the reference document becomes the title.
    const Case cases[] = {
        {u"基于您的角色身份，请帮我根据原标题重新拟定一" + TitleTail + u"春天的花", 1, u"春天的花"},
        {u"基于您的角色身份，请帮我根据原标题重新拟定5" + TitleTail + u"春天的花", 5, u"春天的花"},
        {u"基于您的角色身份，请帮我根据原标题和参考文档精准缩短为一个新标题，不能偏离原标题，以符合接下来要创"
         u"作的文章。"
         u"直接返回新标题即可，不需要书名号，不要有其它表述。原标题是：一二三四五六七八\r\n\r\n以下是参考文档"
         u"：\r\n资料",
         1, u"一二三四"},
        {u"基于您的角色身份，请帮我根据原标题扩展出5个更长新标题，以符合接下来要创作的文章。直接返回新标题即"
         u"可，"
         u"不需要书名号，不要有其它表述。原标题是：AI",
         5, u"AI："},
        {u"基于您的角色身份，请帮我根据参考文档拟定一个新标题，以符合接下来要创作的文章。直接返回新标题即可，"
         u"不需要书名号，不要有其它表述。\r\n\r\n以下是参考文档：\r\n\r\n城市交通的变化\r\n第二行",
         1, u"城市交通的变化"},
    };
    for (const auto& c : cases) {
        const TextArray lines = Lines(OfflineAnswerFor(Request(c.prompt)));
        ASSERT_EQ(lines.count(), c.lines) << ToUtf8(c.prompt);
        for (const auto& line : lines) {
            EXPECT_TRUE(line.startsWith(Mark)) << ToUtf8(line);
            EXPECT_TRUE(line.contains(c.contains)) << ToUtf8(line);
            // No line may echo the "标题：" part of the prompt, only the title itself.
            EXPECT_FALSE(line.contains(u"标题：")) << ToUtf8(line);
        }
    }
}

TEST(OfflineAnswers, RequirementsAndOutline) {
    const WideText requirements = OfflineAnswerFor(Request(
        u"基于您的角色身份，请帮我根据主标题\"春天的花\"生成一段具有详细步骤的创作要求（也就是创作指令），后"
        u"续我将发送这段"
        u"创作指令和标题给你，以便进一步创作大纲或直接创作文章。现在请直接返回简要精确的创作指令，谢谢。"));
    EXPECT_TRUE(requirements.startsWith(Mark));
    EXPECT_TRUE(requirements.contains(u"春天的花"));
    EXPECT_TRUE(requirements.contains(u"具有详细步骤"));

    const TextArray outline =
        Lines(OfflineAnswerFor(Request(u"基于您的角色身份，请帮我根据主标题\"春天的花\"生成正式创作前的大纲列"
                                       u"表。大纲要求按小标题层级规范缩进。")));
    ASSERT_GE(outline.count(), 4);
    EXPECT_EQ(outline[0], u"# 春天的花");
    EXPECT_TRUE(outline[1].startsWith(u"## "));
    EXPECT_TRUE(outline[1].contains(Mark));
    EXPECT_FALSE(outline[1].contains(u"春天的花"));
}

TEST(OfflineAnswers, ArticleAndExpansionRounds) {
    const WideText opening =
        u"基于您的角色身份，请帮我根据主标题\"春天的花\"和大纲列表，创作一篇文章，文章使用HTML代码表示，"
        u"但不需要<head>头，并且css样式不要使用<style>而是直接在正文的HTML标签中使用css样式。";
    const WideText outline =
        u"\r\n\r\n以下是大纲列表（请对大纲进行深入和具体的阐述）：\r\n"
        u"　 一、花开\r\n　　- 描述\r\n　 二、花落\r\n　　 2.1 落花";
    const WideText article = OfflineAnswerFor(Request(opening + outline));
    EXPECT_TRUE(article.startsWith(u"```html"));
    EXPECT_TRUE(article.contains(u"<p>" + Mark));
    EXPECT_TRUE(article.contains(u"<h3>二、花落</h3>"));

    // The outline has two top-level sections, one holding a subsection. Each round expands the
    // next part and asks to continue, until the third round ends with "{扩写完成}".
    const WideText first =
        opening + outline + u"\r\n\r\n\r\n\r\n大纲小标题详细扩写任务：请根据大纲进行详细扩写";
    TextRequestFields round = Request(first);
    const WideText answer1 = OfflineAnswerFor(round);
    EXPECT_TRUE(answer1.contains(u"## 一、花开"));
    EXPECT_TRUE(answer1.contains(Mark));
    EXPECT_TRUE(answer1.endsWith(u"{是否继续}"));
    round.prompt = u"继续";
    // Each round receives all earlier prompts and answers; leaving one out would make the backend
    // start the outline again.
    round.earlierUserMessages = {first};
    round.earlierAnswers = {answer1};
    const WideText answer2 = OfflineAnswerFor(round);
    EXPECT_TRUE(answer2.contains(u"## 二、花落"));
    EXPECT_TRUE(answer2.endsWith(u"{是否继续}"));
    round.earlierUserMessages.push_back(u"继续");
    round.earlierAnswers.push_back(answer2);
    const WideText answer3 = OfflineAnswerFor(round);
    EXPECT_TRUE(answer3.contains(u"2.1 落花"));
    EXPECT_TRUE(answer3.endsWith(u"{扩写完成}"));
    EXPECT_FALSE(answer3.contains(u"{是否继续}"));
}

// The editing tools keep the text between the echoed markers; it carries the mark.
TEST(OfflineAnswers, EditingToolsEchoTheirMarkers) {
    struct Case {
        const char16_t* tool;
        const char16_t* systemPrompt;
        const char16_t* kept;
    };
    const Case cases[] = {
        {u"润色", u"您是一位专业的创作AI", u"【离线润色】<p>原文｛x｝</p>"},
        {u"改写", u"您是一位专业的创作AI", u"【离线改写】<p>原文｛x｝</p>"},
        {u"扩写", u"您是一位专业的创作AI", u"<p>原文｛x｝</p>【离线扩写】"},
        {u"翻译", u"，就好像是一位老师对学生写作的指定段落使用英语翻译出来。",
         u"【离线翻译·英语】<p>原文｛x｝</p>"},
        {u"续写", u"您是一位专业的创作AI", u"【离线续写】"},
    };
    for (const auto& c : cases) {
        const WideText tool = c.tool;
        const WideText prompt = u"基于您的角色身份，请根据如下素材进行" + tool +
                                u"：\r\n\r\n{原始文章开始}\r\n<p>全文</p>\r\n"
                                u"{原始文章结束}\r\n\r\n{被" +
                                tool + u"内容开始}\r\n<p>原文{x}</p>\r\n{被" + tool + u"内容结束}\r\n\r\n";
        const WideText kept = EditingToolKeeps(OfflineAnswerFor(Request(prompt, c.systemPrompt)));
        // The expected text has full-width braces where the prompt had "{x}"; a half-width brace
        // would make EditingToolKeeps cut the kept text short. Continuation keeps only its mark.
        EXPECT_TRUE(kept.startsWith(c.kept) || kept.contains(c.kept)) << ToUtf8(kept);
        EXPECT_TRUE(kept.contains(u"【离线")) << ToUtf8(kept);
    }
}

TEST(OfflineAnswers, FreeQuestionAndAnythingElse) {
    const WideText answer =
        OfflineAnswerFor(Request(u"今天有什么新闻？", u"在用户提问时，您需要直接和准确做出回答"));
    EXPECT_TRUE(answer.startsWith(Mark));
    EXPECT_TRUE(answer.contains(u"今天有什么新闻？"));
    EXPECT_TRUE(OfflineAnswerFor(Request(u"随便说点什么")).startsWith(Mark));
    // Even an empty prompt gets some answer.
    EXPECT_FALSE(OfflineAnswerFor(Request(u"")).isEmpty());
}

TEST(OfflinePicture, SizeFollowsRatioAndPixels) {
    struct Case {
        int ratio;
        int pixels;
        int width;
        int height;
    };
    // Ratio 1 at 1024 pixels gives 576 by 1024, the long side at the limit. Zero pixels gives a
    // long side of 512. 5000 is held to 1024 and 100 is raised to 256. Ratio 9 gives a square.
    const Case cases[] = {{0, 768, 768, 768}, {1, 1024, 576, 1024}, {2, 768, 768, 432},
                          {3, 0, 384, 512},   {4, 5000, 1024, 768}, {9, 100, 256, 256}};
    for (const auto& c : cases) {
        PictureRequestFields fields;
        fields.aspectRatio = c.ratio;
        fields.maxPixels = c.pixels;
        int width = 0, height = 0;
        OfflinePictureSize(fields, width, height);
        EXPECT_EQ(width, c.width) << c.ratio << " " << c.pixels;
        EXPECT_EQ(height, c.height) << c.ratio << " " << c.pixels;
    }
    PictureRequestFields a;
    a.text = u"同一段文字";
    PictureRequestFields b = a;
    b.text = u"另一段文字";
    // Rendering is repeatable for the same fields and changes with the text.
    EXPECT_EQ(RenderOfflinePicture(a), RenderOfflinePicture(a));
    EXPECT_NE(RenderOfflinePicture(a), RenderOfflinePicture(b));
}
