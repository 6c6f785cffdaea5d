#include "util/html_tag_filter.h"

#include <gtest/gtest.h>

#include "util/text_codec.h"

// The remove, keep and content lists; adjacent removals share one replacement; a "<" that no
// letter, "/", "!" or "?" follows is text, and a "<" inside a tag extends it to a later ">".
TEST(FilterHtmlTags, RemovesTagsByTheLists) {
    struct Case {
        const char16_t* text;
        const char16_t* removeList;
        const char16_t* keepList;
        const char16_t* contentList;
        const char16_t* replacement;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"<p>a<b>b</b></p>", u"", u"", u"", u"", u"ab"},
        {u"<p>a<b>b</b></p>", u"", u"", u"", u" ", u" a b "},
        {u"<P Class=x>A</P>", u"", u"", u"", u"", u"A"},
        {u"<p>a<b>b</b></p>", u"b", u"", u"", u"", u"<p>ab</p>"},
        {u"<p>a<b>b</b></p>", u"", u"p", u"", u"", u"<p>ab</p>"},
        {u"<p>a<b>b</b></p>", u" i , b ", u"", u"", u"", u"<p>ab</p>"},
        {u"<p>a<b>b</b></p>", u"B", u"", u"", u"", u"<p>a<b>b</b></p>"},
        // A remove list without names removes nothing, and the keep list is then not looked at.
        {u"<p>a<b>b</b></p>", u" , ", u"p", u"", u"", u"<p>a<b>b</b></p>"},
        {u"a<script>x</script>b", u"-1", u"", u"script", u"", u"ab"},
        {u"a<p><script>x</script></p>b", u"-1", u"", u"script", u"", u"a<p></p>b"},
        {u"a<script>x</script>b", u"-1", u"", u"script", u"#", u"a#b"},
        {u"a<script>x</script><b>b</b>", u"", u"", u"script", u"", u"ab"},
        {u"<p>a<b>b</b></p>", u"-1", u"", u"", u"", u"<p>a<b>b</b></p>"},
        // The content name need not end at a blank or ">": "b" also takes "<br".
        {u"a<br>x</b>c", u"-1", u"", u"b", u"", u"ac"},
        {u"a<style>x", u"-1", u"", u"style", u"", u"a<style>x"},
        {u"<!-- c -->x", u"b", u"", u"", u"", u"<!-- c -->x"},
        {u"<!-- c -->x", u"", u"p", u"", u"", u"x"},
        {u"<?xml v?><!DOCTYPE html>x", u"", u"", u"", u"", u"x"},
        {u"1 < 2", u"", u"", u"", u"", u"1 < 2"},
        {u"1 < 2 <b>x</b>", u"", u"", u"", u"", u"1 < 2 x"},
        {u"a <= b && c > d", u"", u"", u"", u"", u"a <= b && c > d"},
        {u"<a title='<b>'>x", u"", u"", u"", u"", u"x"},
        {u"<a title=\"<\">x", u"", u"", u"", u"", u"x"},
        {u"<a title=\"1 < 2\">x</a>", u"", u"", u"", u"", u"x"},
        // Without a later ">" a tag with an inner "<" ends at its own first ">".
        {u"<a <b> c", u"", u"", u"", u"", u" c"},
        {u"a<b", u"", u"", u"", u"", u"a<b"},
        {u"a<", u"", u"", u"", u"", u"a<"},
        {u"<", u"", u"", u"", u"", u"<"},
        {u"", u"", u"", u"", u"", u""},
        {u"中文<span>字</span>", u"", u"", u"", u"", u"中文字"},
    };
    for (const auto& c : cases) {
        WideText text = c.text;
        FilterHtmlTags(text, c.removeList, c.keepList, c.contentList, c.replacement);
        EXPECT_EQ(text, WideText(c.expected))
            << ToUtf8(c.text) << " remove=" << ToUtf8(c.removeList) << " keep=" << ToUtf8(c.keepList)
            << " content=" << ToUtf8(c.contentList);
    }
}

// Unclosed tags, stray "<" and lone surrogates never make the filter read past the text.
TEST(FilterHtmlTags, SurvivesBrokenInput) {
    WideText surrogates = u"<p>?</p><b x='?>";
    surrogates[3] = char16_t(0xDC00);
    surrogates[13] = char16_t(0xD800);
    const WideText inputs[] = {
        surrogates,
        u"<<<<<<<<",
        u"<a<b<c<d>>>>",
        u"<p title=\"x>y</p>",
        WideText(5000, u'<') + u"b>",
        u"<" + WideText(5000, u'a'),
    };
    for (const auto& input : inputs) {
        WideText text = input;
        FilterHtmlTags(text);
        EXPECT_LE(text.size(), input.size());
        WideText withContent = input;
        FilterHtmlTags(withContent, u"", u"", u"p,b", u"#");
    }
    WideText text = surrogates;
    FilterHtmlTags(text);
    EXPECT_EQ(text, surrogates.substr(3, 1));
}
