#pragma once
#include <cstdint>
#include <vector>

#include "util/containers.h"
#include "util/wide_text.h"

// The outline step's texts: the prompt, the parse of an answer into marked lines and the rows'
// fields read back from them.

// OutlineButton's caption while idle, while the request runs and while the rows are built.
inline const WideText OutlineButtonText = u"生成大纲";
inline const WideText OutlineButtonBusyText = u"生成大纲中..";
inline const WideText OutlineButtonListingText = u"列出大纲中..";

// The models that are poor at outlines ("|"-separated, tested contains-any).
inline const WideText WeakOutlineModelKeywords = u"文心Lite|文心Speed";
inline const WideText WeakOutlineModelQuestion =
    u"在生成大纲方面表现较差或完全不能生成大纲！确定要继续使用该AI生成大纲吗？";

// Appended to every outline prompt: how the levels are to be marked.
inline const WideText OutlineFormatInstruction =
    u"大纲要求按小标题层级规范缩进。具体来说：\r\n\r\n一级标题应使用“#”标记。\r\n二级标题应使用“##”标记。"
    u"\r\n三级及更深层次的标题，每增加一级，在前一级的基础上添加一个“#”。\r\n\r\n例如：\r\n\r\n# "
    u"人工智能在医疗领域的应用\r\n## 1. 诊断辅助\r\n### 1.1 图像识别技术\r\n### 1.2 病理诊断支持\r\n## 2. "
    u"患者监护与管理\r\n### 2.1 远程监测系统\r\n### 2.2 "
    u"个性化治疗建议\r\n\r\n请确保整个大纲逻辑清晰、层次分明"
    u"，尽量简化大纲结构。";

// One article-requirement box as it stands.
struct ArticleRequirementOption {
    WideText caption;
    WideText text;
    int32_t selectedIndex = -1;
};

// The chosen article-requirement options, "；" between them: caption + text of each box whose
// selected index is above 0 ("无" is item 0), in the order given. Example: 字数1000字；次级段落2个.
[[nodiscard]] WideText JoinArticleRequirementOptions(const std::vector<ArticleRequirementOption>& options);

// The whole outline prompt. `joinedOptions` is JoinArticleRequirementOptions' text; `reference` is
// empty when the reference document is not used.
[[nodiscard]] WideText BuildOutlinePrompt(const WideText& mainTitle, const WideText& requirements,
                                          const WideText& joinedOptions, const WideText& reference);

// The answer as marked lines: "{#" level "#}" heading, "{-" level "-}" description. The first line
// holding the main title goes; when it was a "#" heading every level moves up by one, and headings
// that end up below level 1 are dropped. Without `allowDescriptions` only "#" lines are kept.
[[nodiscard]] TextArray ParseOutlineAnswer(WideText answer, const WideText& mainTitle,
                                           bool allowDescriptions);

// One row as a marked line gives it.
struct OutlineRowFields {
    WideText kindMark;  // "" heading, "-" description
    int32_t level = 0;
    WideText text;
};
[[nodiscard]] OutlineRowFields ReadMarkedLine(const WideText& line);
