#pragma once
#include <cstdint>
#include <vector>

#include "util/wide_text.h"

// The article step's texts: the prompt, the outline block it carries and the markers of the
// outline expansion.

inline const WideText ArticleStoppingText = u"正在停止中..";
inline const WideText ContinuePrompt = u"继续";

// Markers that end an expansion answer; the model's short forms are rewritten to these first.
inline const WideText MoreHeadingsMarker = u"{是否继续}";
inline const WideText ExpansionDoneMarker = u"{扩写完成}";
// Removed from every text that is shown ("|"-separated).
inline const WideText ExpansionMarkerList =
    u"\r\n{是否继续}|\n{是否继续}|{是否继续}|\r\n{扩写完成}|\n{扩写完成}|{扩写完成}";

// How the answer is to be written (after "，" + creation type).
inline const WideText ArticleInstruction =
    u"使用HTML代码表示，但不需要<head>头，并且css样式不要使用<style>"
    u"而是直接在正文的HTML标签中使用css样式。在您认为"
    u"需要缩进显示的段落中使用\"　\"表示1个缩进单位，如果是3个缩进单位则是3个\"　\"，也就是\"　　　\"，以此类"
    u"推。需要"
    u"文字缩进的时候，请在HTML标签对的内部文字开头缩进，而不是在HTML标签外部缩进，比如应该将'<p>内部文字</"
    u"p>'缩进为'"
    u"<p>　　内部文字</p>'，或缩进为'<p>&nbsp;&nbsp;&nbsp;&nbsp;内部文字</p>'。下面我将分别提供创作元素。";

// The outline expansion task; the blanks after "顺序，" and "结构。" belong to it.
inline const WideText ExpansionTask =
    u"大纲小标题详细扩写任务：请根据大纲进行详细扩写，旨在对每个小标题进行深入和具体的阐述。您的任务是严格遵"
    u"循我所提供"
    u"的大纲结构，针对每一个小标题进行内容的扩展和深化，确保内容紧密围绕小标题的核心意义，同时保持信息的准确"
    u"性和逻辑连"
    u"贯性。请严格遵守大纲顺序， "
    u"按照我提供大纲的顺序逐个处理每个小标题，不要跳过或重新排序任何部分。确保每个小标题内部"
    u"及小标题之间逻辑清晰，过渡自然，形成一个整体连贯的文章结构。 "
    u"请遵守每次请求仅扩写一个小标题并且仅返回本次小标题新"
    u"扩写的内容（就是不要带上前面小标题的扩写内容），使用Markdown格式化扩写段落，如果还有其它小标题等待继续"
    u"扩写，请在"
    u"返回内容的末尾加入\"{是否继续}"
    u"\"，而我将回复你\"继续\"，你就可以接着扩写下一个小标题，直到大纲全部扩写完毕，请在"
    u"返回内容的末尾加入\"{扩写完成}\"。";

// One outline row as the article prompt reads it.
struct OutlineRowValue {
    int32_t level = 0;
    WideText kindMark;
    WideText value;
};

// The rows with a value, one line each: as many U+3000 as the level, the kind mark, a blank and
// the value; "\r\n" between the lines.
[[nodiscard]] WideText BuildOutlineText(const std::vector<OutlineRowValue>& rows);

struct ArticlePromptParts {
    WideText mainTitle;
    WideText creationType;
    WideText requirements;    // the requirements box; empty: none
    WideText joinedOptions;   // JoinArticleRequirementOptions' text
    bool useOutline = false;  // rows exist and the outline is to be used
    WideText outlineText;     // BuildOutlineText's text
    WideText reference;       // empty when the reference document is not used
    bool expansion = false;
};
[[nodiscard]] WideText BuildArticlePrompt(const ArticlePromptParts& parts);

// "{继续}" becomes "{是否继续}" and "{完成}" becomes "{扩写完成}".
void NormalizeExpansionMarkers(WideText& answer);
// The answer without any item of ExpansionMarkerList.
[[nodiscard]] WideText RemoveExpansionMarkers(WideText answer);
