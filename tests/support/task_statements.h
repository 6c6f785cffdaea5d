#pragma once
// Expected prompt texts, written out once for every test that checks what the model is asked.
#include "util/wide_text.h"

// The task statement for the creation type "文章".
inline const WideText TaskForArticle =
    u"您的任务是帮助我创作一篇原创性高、质量上佳、充满细节、排版美观、缩进规范的文章，包括但不限于根据原有标"
    u"题改变为"
    u"新标题、根据参考文档拟定一个新标题、根据标题或创作要求列出大纲和根据大纲扩写详细内容，当然也可以直接根"
    u"据标题创"
    u"作。除非是明确需要写出大纲，否则在创作文章正文时不要单独列出大纲。如果创作正文中存在不同层级的子标题段"
    u"落，请确"
    u"保不同子标题段落之间的缩进和加粗规范化。";
