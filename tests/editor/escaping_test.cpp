#include <gtest/gtest.h>

#include "editor/editor_page_script.h"

// Rule A goes into a single-quoted script string: apostrophes and line breaks are escaped, the
// escape character itself and the two script line terminators too.
TEST(EditorEscaping, ReplaceRuleEscapesForSingleQuotes) {
    struct Case {
        const char16_t* html;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"it's\r\nok\tdone", u"it\\'s\\nok\\tdone"},
        {u"a\\b'", u"a\\\\b\\'"},
        {u"lone\rcr", u"lone\\rcr"},
        {u"lf\nonly", u"lf\\nonly"},
        {u"say \"hi\"", u"say \"hi\""},
        {u"a\u2028b\u2029c", u"a\\u2028b\\u2029c"},
        {u"\\'", u"\\\\\\'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeForReplaceScript(c.html), WideText(c.expected)) << WideText(c.html).length();
}

// Rule B goes into a double-quoted script string: a CR LF pair arrives as four characters.
TEST(EditorEscaping, InsertRuleEscapesForDoubleQuotes) {
    struct Case {
        const char16_t* html;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"\"", u"\\\""}, {u"\r\n", u"\\r\\n"},         {u"'", u"'"},
        {u"\\", u"\\\\"}, {u"tab\there", u"tab\there"}, {u"\u2028", u"\\u2028"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeForInsertScript(c.html), WideText(c.expected));
}

TEST(EditorEscaping, ScriptsWrapTheEscapedText) {
    EXPECT_EQ(EditorPageScript::ReplaceArticle(u"it's\r\nok\tdone"),
              WideText(u"editor.html('it\\'s\\nok\\tdone');korvaneArticleReplaced();"));
    EXPECT_EQ(EditorPageScript::InsertAtCaret(u"a\"b\r\n"),
              WideText(u"korvaneInsertHtml(\"a\\\"b\\r\\n\");true;"));
}
