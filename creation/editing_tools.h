#pragma once
#include <cstdint>

#include "util/wide_text.h"

// The editing tools of the article editor: the texts they send and the cleaning of their answers.
// No state, no windows; any thread.

enum EditingTool : int32_t {
    ToolContinue = 0,
    ToolExpand = 1,
    ToolPolish = 2,
    ToolRewrite = 3,
    ToolTranslate = 4,
    ToolAsk = 5,
};

// "续写", "扩写", "润色", "改写", "翻译", "提问"; an index out of range picks the nearest end.
[[nodiscard]] WideText EditingToolName(int32_t index);

// Continue, translate and ask put their result after the selection: their "插入" is drawn in red.
[[nodiscard]] bool EditingToolPrefersInsert(int32_t index);

// The system prompt of "提问".
extern const WideText AskInstruction;

// What a selection tool sends besides the selection; empty texts leave their block out.
struct EditingMaterial {
    WideText mainTitle;
    WideText requirements;
    // Empty when the reference document is not to be used.
    WideText reference;
    // The text of the creation-type box ("文章", "新闻稿", ...).
    WideText creationType;
    // The whole article.
    WideText articleHtml;
    WideText selection;
};

// The prompt of a selection tool: the opening line, the title, requirement and reference blocks,
// the article block marked "原始" + creation type, and the marked selection.
[[nodiscard]] WideText BuildEditingPrompt(const WideText& toolName, const EditingMaterial& material);

// The system prompt of a selection tool; `tooltip` is its button's tooltip, `language` the text of
// the language box (used by "翻译" only). Every placeholder is filled in.
[[nodiscard]] WideText BuildEditingSystemPrompt(int32_t index, const WideText& tooltip,
                                                const WideText& creationType, const WideText& language);

// The answer with an echoed pair of markers taken off ("{被润色内容开始}" ... "{被润色内容结束}" and
// the English forms), its line breaks made CR LF, and every line break inside running text (not
// after ">" nor before "<") preceded by "<br />". An answer whose cut is empty stays whole.
[[nodiscard]] WideText CleanEditingAnswer(const WideText& answer);

// At most this many code units of a result go into the tip box; its line wrapping costs grow with
// the square of a line's length.
inline constexpr int EditingTipLimit = 3000;
// The result as the tip box shows it: whole when short, else its start followed by "……".
[[nodiscard]] WideText EditingTipText(const WideText& result);
