/*
 * Checks the Markdown-to-HTML step. ConvertMarkdownToHtml is run under the GitHub flag sets:
 * tables, task lists, autolinks, hard breaks, a leading byte order mark, and math spans that only
 * the math flags turn into <x-equation>. HTML heading lines must come out as bare heading
 * elements. UnwrapHeadingParagraphs must strip a <p> only when it wraps exactly one matching
 * <h2>..<h6> element.
 */
#include "article/markdown_html.h"

#include <gtest/gtest.h>

#include "util/text_codec.h"

// md4c's HTML, line feeds and all, is what the later passes of the conversion work on.
TEST(ConvertMarkdownToHtml, RendersTheGithubDialect) {
    struct Case {
        const char16_t* markdown;
        // Only MarkdownGithubMathFlags renders "$a^2$" as an equation element; with
        // MarkdownGithubFlags the dollars stay as plain text.
        unsigned flags;
        const char16_t* html;
    };
    const Case cases[] = {
        {u"# 标题\n\n第一行文字\n第二行文字", MarkdownGithubFlags,
         u"<h1>标题</h1>\n<p>第一行文字\n第二行文字</p>\n"},
        {u"| 名称 | 数量 |\n|---|---|\n| 苹果 | 3 |\n", MarkdownGithubFlags,
         u"<table>\n<thead>\n<tr>\n<th>名称</th>\n<th>数量</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>苹果</"
         u"td>\n"
         u"<td>3</td>\n</tr>\n</tbody>\n</table>\n"},
        {u"- [x] 完成\n- [ ] ~~放弃~~", MarkdownGithubFlags,
         u"<ul>\n<li class=\"task-list-item\"><input type=\"checkbox\" class=\"task-list-item-checkbox\" "
         u"disabled checked>完成</li>\n<li class=\"task-list-item\"><input type=\"checkbox\" "
         u"class=\"task-list-item-checkbox\" disabled><del>放弃</del></li>\n</ul>\n"},
        {u"见 www.example.com 。", MarkdownGithubFlags,
         u"<p>见 <a href=\"http://www.example.com\">www.example.com</a> 。</p>\n"},
        // Two trailing blanks: a hard break in HTML style.
        {u"甲  \n乙", MarkdownGithubFlags, u"<p>甲<br>\n乙</p>\n"},
        {u"\uFEFF正文", MarkdownGithubFlags, u"<p>正文</p>\n"},
        {u"面积 $a^2$ 平方", MarkdownGithubFlags, u"<p>面积 $a^2$ 平方</p>\n"},
        {u"面积 $a^2$ 平方", MarkdownGithubMathFlags, u"<p>面积 <x-equation>a^2</x-equation> 平方</p>\n"},
        {u"", MarkdownGithubFlags, u""},
    };
    for (const auto& c : cases) {
        // Line feeds stay exactly as md4c writes them, and empty Markdown gives empty HTML.
        EXPECT_EQ(ConvertMarkdownToHtml(c.markdown, c.flags), c.html) << ToUtf8(c.markdown);
    }
}

// Whatever md4c version is installed, a heading line of HTML comes out as the heading element.
TEST(ConvertMarkdownToHtml, KeepsHtmlHeadingLinesAsHeadings) {
    struct Case {
        const char16_t* markdown;
        const char16_t* html;
    };
    const Case cases[] = {
        {u"<h2>标题</h2>\n\n正文", u"<h2>标题</h2>\n<p>正文</p>\n"},
        {u"<h3 class=\"sub\">小节</h3>\n<p>正文</p>\n", u"<h3 class=\"sub\">小节</h3>\n<p>正文</p>\n"},
        {u"<h1>标题</h1>\n\n正文", u"<h1>标题</h1>\n<p>正文</p>\n"},
    };
    for (const auto& c : cases) {
        // Each case uses the math flag set, so heading lines must survive with the equation
        // extension on.
        EXPECT_EQ(ConvertMarkdownToHtml(c.markdown, MarkdownGithubMathFlags), c.html) << ToUtf8(c.markdown);
    }
}

// Only a paragraph that is exactly one <h2>..<h6> element loses its <p>.
TEST(UnwrapHeadingParagraphs, UnwrapsOnlyWholeHeadingParagraphs) {
    struct Case {
        const char16_t* html;
        const char16_t* expected;
    };
    // A paragraph stays wrapped when it holds an <h1>, text after the heading, two headings,
    // mismatched closing tags, a tag that merely starts with "h", or an unclosed heading. An empty
    // <h2></h2> still unwraps.
    const Case cases[] = {
        {u"<p><h2>一</h2></p>\n<p>正文</p>\n", u"<h2>一</h2>\n<p>正文</p>\n"},
        {u"<p><h6 id=\"x\">六</h6></p><p><H4>四</H4></p>", u"<h6 id=\"x\">六</h6><H4>四</H4>"},
        {u"<p><h2>多\n行</h2></p>", u"<h2>多\n行</h2>"},
        {u"<p><h1>一级</h1></p>", u"<p><h1>一级</h1></p>"},
        {u"<p><h2>标题</h2>\n正文</p>", u"<p><h2>标题</h2>\n正文</p>"},
        {u"<p><h2>甲</h2><h2>乙</h2></p>", u"<p><h2>甲</h2><h2>乙</h2></p>"},
        {u"<p><h2>错</h3></p>", u"<p><h2>错</h3></p>"},
        {u"<p><header>页眉</header></p>", u"<p><header>页眉</header></p>"},
        {u"<p><h2>未闭合", u"<p><h2>未闭合"},
        {u"<p><h2></h2></p>", u"<h2></h2>"},
    };
    for (const auto& c : cases) {
        WideText html = c.html;
        // The call edits html in place, so the same string is compared afterwards.
        UnwrapHeadingParagraphs(html);
        EXPECT_EQ(html, c.expected) << ToUtf8(c.html);
    }
}
