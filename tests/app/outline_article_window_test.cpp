// The outline and article steps on the real main window, against quorella-relay (offline or
// scripted) on free ports; the buttons are clicked through the platform's input delivery.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "app/main_window.h"
#include "article/answer_to_html.h"
#include "creation/article_generation.h"
#include "creation/outline.h"
#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/ui_dump.h"
#include "relay/relay_frame.h"
#include "support/relay_child.h"
#include "tests/app/relay_window_fixture.h"
#include "tests/support/wait_for.h"
#include "util/globals.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"
#include "widgets/text_measure.h"
#include "widgets/window_helpers.h"

namespace {

// Outline format instruction that each expected outline prompt places right after the request
// sentence.
const WideText F = OutlineFormatInstruction;
// Closing sentence of a prompt with no requirements part. With requirements, the same sentence
// follows the other-requirements part instead.
const WideText OutlineTail = u"\r\n\r\n绝对不能返回任何与大纲无关的说明、提示、好的之类的话语。";

// The offline outline as rows: label, text.
const std::vector<std::pair<WideText, WideText>> OfflineRows = {
    {u"一级", u"一、【离线】背景与由来"}, {u"描述", u"交代话题的来历和当前关注的原因"},
    {u"二级", u"1.1 问题的提出"},         {u"二级", u"1.2 相关概念"},
    {u"一级", u"二、现状与分析"},         {u"描述", u"结合事例说明现状"},
    {u"二级", u"2.1 主要表现"},           {u"二级", u"2.2 原因分析"},
    {u"一级", u"三、对策与展望"},         {u"二级", u"3.1 可行的做法"},
    {u"二级", u"3.2 未来趋势"},
};
// The rows of OfflineRows as they appear in the expansion prompt: indented by level, descriptions
// marked with "- ", joined by "\r\n", with no line break after the last row.
const WideText OfflineOutlineText =
    u"　 一、【离线】背景与由来\r\n　　- 交代话题的来历和当前关注的原因\r\n　　 1.1 问题的提出\r\n　　 1.2 "
    u"相关概念\r\n"
    u"　 二、现状与分析\r\n　　- 结合事例说明现状\r\n　　 2.1 主要表现\r\n　　 2.2 原因分析\r\n"
    u"　 三、对策与展望\r\n　　 3.1 可行的做法\r\n　　 3.2 未来趋势";

// Reads a frame field that must hold a JSON string. nlohmann's get throws on any other type, which
// fails the test.
WideText Json(const nlohmann::json& value) {
    return FromUtf8(value.get<std::string>());
}
// Converts a JSON array field, such as the earlier messages or answers, into a TextArray item by
// item.
TextArray JsonList(const nlohmann::json& value) {
    TextArray texts;
    for (const auto& item : value) texts.push_back(Json(item));
    return texts;
}

class OutlineArticleWindow : public RelayWindowTest {
protected:
    // Sets the check state directly through SetChecked with 1 or 0, without a click.
    static void Tick(rg_KorvaneXuanZhongKuang9& check, bool on) { check.SetChecked(on ? 1 : 0); }

    // Number of outline rows, counted on the value boxes; the add and delete button lists are
    // checked separately where their counts matter.
    [[nodiscard]] int rows() const { return w->OutlineValueBoxes.count(); }
    rg_KorvaneZuGeKuang1& box(int i) { return *w->OutlineValueBoxes.get(i); }
    // Caption and text of each row, in row order, for direct comparison with OfflineRows.
    [[nodiscard]] std::vector<std::pair<WideText, WideText>> rowTexts() const {
        std::vector<std::pair<WideText, WideText>> texts;
        for (int i = 0; i < w->OutlineValueBoxes.count(); ++i)
            texts.emplace_back(w->OutlineValueBoxes.get(i)->GetCaption(),
                               w->OutlineValueBoxes.get(i)->GetText());
        return texts;
    }
    [[nodiscard]] bool editorShown() const { return w->ArticleEditor.window().isVisible(); }
    [[nodiscard]] bool outlineShown() const { return w->OutlineScrollBox.window().isVisible(); }
    // An ASSERT inside a void helper returns only from the helper, so a caller keeps running after
    // a wrong row count, with that failure recorded.
    void GenerateOfflineOutline() {
        Click(w->OutlineButton);
        ASSERT_EQ(rows(), 11);
    }
};

// Title only: the exact prompt, eleven rows from the offline answer, the outline view.
TEST_F(OutlineArticleWindow, OfflineOutlineBuildsTheRows) {
    Open();
    ASSERT_EQ(w->OutlineButton.GetText(), u"生成大纲");
    // Item 0 of each of these boxes is "无", so the prompt has no other-requirements part and ends
    // with OutlineTail.
    for (rg_KorvaneZuGeKuang1* options : {&w->WordCountBox, &w->ParagraphsBox, &w->SubParagraphsBox})
        options->SelectItem(0);
    Click(w->OutlineButton);
    const auto frames = textFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Json(frames[0].fields["prompt"]),
              u"基于您的角色身份，请帮我根据主标题\"春天\"生成正式创作前的大纲列表。" + F + OutlineTail);
    EXPECT_TRUE(frames[0].fields["earlierUserMessages"].empty());
    EXPECT_TRUE(frames[0].fields["earlierAnswers"].empty());
    EXPECT_EQ(rowTexts(), OfflineRows);
    // The heading row carries integerTag 1. The description row carries integerTag 2 and textTag
    // "-", which later add and layout checks rely on.
    EXPECT_EQ(box(0).integerTag, 1);
    EXPECT_EQ(box(1).integerTag, 2);
    EXPECT_EQ(box(1).textTag, u"-");
    // A heading box holds exactly one list item, its own text.
    EXPECT_EQ(box(0).items.count(), 1);
    EXPECT_EQ(box(0).GetItemText(0), u"一、【离线】背景与由来");
    for (int i = 0; i < rows(); ++i) {
        EXPECT_EQ(box(i).window().parent(), w->OutlineContainer.window());
        // Each generated row box has child id 65535 and sits inside OutlineContainer.
        EXPECT_EQ(box(i).window().id(), 65535);
        EXPECT_TRUE(box(i).window().isVisible());
        EXPECT_TRUE(w->OutlineAddButtons.get(i)->window().isVisible());
        EXPECT_EQ(w->OutlineAddButtons.get(i)->GetTip(), u"添加。右击添加子级。");
        EXPECT_EQ(w->OutlineDeleteButtons.get(i)->GetTip(), u"删除。右击删除所有。");
    }
    EXPECT_TRUE(outlineShown());
    EXPECT_FALSE(editorShown());
    // The add-row button stays hidden while rows exist; it shows again once every row is gone.
    EXPECT_FALSE(w->AddOutlineRowButton.window().isVisible());
    EXPECT_EQ(w->OutlineButton.GetText(), u"生成大纲");
    EXPECT_EQ(w->CreationPanel.GetText(), u"开始创作");
    // One sound, 526, and no message box after a successful generation.
    EXPECT_EQ(fake->sounds, std::vector<int>{526});
    EXPECT_TRUE(fake->messageBoxes.empty());
}

// Requirements, two options and the reference document all reach the prompt.
TEST_F(OutlineArticleWindow, OutlinePromptWithRequirementsOptionsAndReference) {
    Open();
    w->RequirementsBox.SetText(u"要求X");
    // Word count "1000字", paragraphs on item 0 ("无", so left out), and sub-paragraphs "2个" join as
    // "字数1000字；次级段落2个".
    w->WordCountBox.SelectItemByText(u"1000字");
    w->ParagraphsBox.SelectItem(0);
    w->SubParagraphsBox.SelectItemByText(u"2个");
    w->ReferenceDocument = u"R";
    Tick(w->RequirementsUseReferenceCheck, true);
    EXPECT_EQ(w->JoinArticleRequirements(), u"字数1000字；次级段落2个");
    Click(w->OutlineButton);
    const auto frames = textFrames();
    ASSERT_EQ(frames.size(), 1u);
    // Order in the prompt: request sentence naming title, requirements and reference; F; the
    // requirements box text; the joined options ending in "。"; the closing sentence; and the
    // reference document last.
    EXPECT_EQ(
        Json(frames[0].fields["prompt"]),
        u"基于您的角色身份，请帮我根据主标题\"春天\"和创作要求以及参考文档，生成正式创作前的大纲列表。" + F +
            u"\r\n\r\n下面是创作要求：\r\n\r\n要求X\r\n\r\n其它要求：字数1000字；次级段落2个。\r\n\r\n"
            u"绝对不能返回任何与大纲无关的说明、提示、好的之类的话语。\r\n\r\n以下是参考文档：\r\nR");
    // The reference is left out while its box is cleared.
    Tick(w->RequirementsUseReferenceCheck, false);
    // Once paragraphs is set, its text is joined between word count and sub-paragraphs, so the
    // parts follow the box order, not the order in which they were set.
    w->ParagraphsBox.SelectItem(1);
    EXPECT_EQ(w->JoinArticleRequirements(),
              u"字数1000字；段落" + w->ParagraphsBox.GetText() + u"；次级段落2个");
}

// Each edit on freshly generated rows; a new generation reuses and trims the rows.
TEST_F(OutlineArticleWindow, RowButtonsAddAndDelete) {
    Open();
    GenerateOfflineOutline();
    // Delete on the first heading takes its subtree.
    Click(*w->OutlineDeleteButtons.get(0));
    ASSERT_EQ(rows(), 7);
    EXPECT_EQ(box(0).GetText(), u"二、现状与分析");
    EXPECT_EQ(box(0).window().posInParent().y, 0);

    // Add on the first heading: a sibling after its subtree.
    GenerateOfflineOutline();
    // Left-clicking add on heading row 0 inserts an empty first-level row at index 4, after rows
    // 1–3 of its subtree, for 12 rows.
    Click(*w->OutlineAddButtons.get(0));
    ASSERT_EQ(rows(), 12);
    EXPECT_EQ(box(4).GetCaption(), u"一级");
    EXPECT_EQ(box(4).GetText(), u"");
    EXPECT_EQ(box(4).items.count(), 0);
    EXPECT_EQ(box(5).GetText(), u"二、现状与分析");
    // The next generation reuses eleven rows and destroys the twelfth.
    GenerateOfflineOutline();
    EXPECT_EQ(rowTexts(), OfflineRows);

    // Right click add on a heading: its last child; on a description row: refused.
    Click(*w->OutlineAddButtons.get(0), Qt::RightButton);
    ASSERT_EQ(rows(), 12);
    EXPECT_EQ(box(4).GetCaption(), u"二级");
    EXPECT_EQ(box(4).integerTag, 2);
    GenerateOfflineOutline();
    fake->sounds.clear();
    // Right-clicking add on description row 1 is refused: the count stays 11, sound 525 plays and
    // one information box appears.
    Click(*w->OutlineAddButtons.get(1), Qt::RightButton);
    EXPECT_EQ(rows(), 11);
    EXPECT_EQ(fake->sounds, std::vector<int>{525});
    ASSERT_EQ(fake->messageBoxes.size(), 1u);
    EXPECT_EQ(fake->messageBoxes[0].text, u"描述不能添加子级。");
    EXPECT_EQ(fake->messageBoxes[0].caption, u"信息:");
    EXPECT_EQ(fake->messageBoxes[0].flags, plat::message_box::IconInformation);
    // Add on a description row: another description after it.
    Click(*w->OutlineAddButtons.get(1));
    ASSERT_EQ(rows(), 12);
    EXPECT_EQ(box(2).GetCaption(), u"描述");
    EXPECT_EQ(box(2).textTag, u"-");
    EXPECT_EQ(box(2).integerTag, 2);

    // Right click delete: every row, without asking.
    GenerateOfflineOutline();
    fake->messageBoxes.clear();
    // A right-click delete on any row, here row 5, removes every row and both button lists without
    // a message box.
    Click(*w->OutlineDeleteButtons.get(5), Qt::RightButton);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(w->OutlineAddButtons.count(), 0);
    EXPECT_EQ(w->OutlineDeleteButtons.count(), 0);
    EXPECT_TRUE(fake->messageBoxes.empty());
    EXPECT_TRUE(w->AddOutlineRowButton.window().isVisible());
    // The add-row button starts again.
    Click(w->AddOutlineRowButton);
    EXPECT_EQ(rows(), 1);
}

// A failed request keeps the rows; a second click while the request runs only plays 524; an
// answer without a usable line removes every row.
TEST_F(OutlineArticleWindow, OutlineFailureBusyAndEmptyParse) {
    // The script's answers are used in turn. The first fails with a message. The second is delayed
    // 700 ms so the busy state can be caught. The third has only a title line and a line that is
    // not a heading.
    Open(test_support::ScriptConfigJson(R"([{"answer": "", "message": "模型繁忙"},
                              {"answer": "# 春天\n## 甲", "delayMs": 700},
                              {"answer": "# 春天\n好的"}])"));
    Click(w->AddOutlineRowButton);
    box(0).SetText(u"自己写的");
    Click(w->OutlineButton);
    // The failure text is the model name in 《》 followed by the relay's message. It is shown after
    // "开始创作：" on the panel and as the text of the box.
    EXPECT_EQ(w->CreationPanel.GetText(), u"开始创作：《智谱Flash》模型繁忙");
    EXPECT_EQ(fake->sounds, std::vector<int>{525});
    ASSERT_EQ(fake->messageBoxes.size(), 1u);
    EXPECT_EQ(fake->messageBoxes[0].text, u"《智谱Flash》模型繁忙");
    EXPECT_EQ(fake->messageBoxes[0].caption, u"生成大纲失败");
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(box(0).GetText(), u"自己写的");
    EXPECT_EQ(w->OutlineButton.GetText(), u"生成大纲");

    fake->sounds.clear();
    WideText captionSeen;
    // second clicks the button again while the button shows the busy caption, that is, while the
    // 700 ms answer is still pending.
    When second([&] { return w->OutlineButton.GetText() == u"生成大纲中.."; },
                [&] {
                    Click(w->OutlineButton);
                    captionSeen = w->OutlineButton.GetText();
                });
    Click(w->OutlineButton);
    EXPECT_TRUE(second.done);
    EXPECT_EQ(captionSeen, u"生成大纲中..");
    // Sound 524 comes from the refused second click and 526 from the finished first one. Only two
    // frames in total means the second click sent nothing.
    EXPECT_EQ(fake->sounds, (std::vector<int>{524, 526}));
    EXPECT_EQ(textFrames().size(), 2u);
    // The "# 春天" title line gives no row; "## 甲" replaces the hand-written row as one first-level
    // row.
    EXPECT_EQ(rowTexts(), (std::vector<std::pair<WideText, WideText>>{{u"一级", u"甲"}}));

    // With descriptions off, "# 春天\n好的" leaves no usable line, so every row is removed. The
    // outline view stays, the add-row button returns, and 526 still plays.
    Tick(w->AllowDescriptionsCheck, false);
    Click(w->OutlineButton);
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(w->AddOutlineRowButton.window().isVisible());
    EXPECT_TRUE(outlineShown());
    EXPECT_EQ(fake->sounds.back(), 526);
}

// A weak model is asked about once it was accepted; a cancel asks again next time.
TEST_F(OutlineArticleWindow, WeakModelQuestion) {
    Open();
    // A model named 文心Lite测试 is appended and selected; the question below names it in its text.
    w->ModelBox.AddItem(u"文心Lite测试", {});
    w->ModelBox.SelectItem(w->ModelBox.items.count() - 1);
    ASSERT_EQ(w->ModelBox.GetText(), u"文心Lite测试");
    const auto questions = [&] {
        int count = 0;
        for (const auto& box : fake->messageBoxes)
            if (box.text ==
                u"文心Lite测试在生成大纲方面表现较差或完全不能生成大纲！确定要继续使用该AI生成大纲吗？") {
                EXPECT_EQ(box.caption, u"信息:");
                // Only the low four bits of the flags are compared with OkCancel, so other bits
                // set alongside do not fail the check.
                EXPECT_EQ(box.flags & 0xF, plat::message_box::OkCancel);
                ++count;
            }
        return count;
    };
    // A cancel sends no request and restores the caption. The next click asks again, and Ok sends.
    // A third click sends without asking.
    fake->messageBoxAnswers = {plat::message_box::IdCancel};
    Click(w->OutlineButton);
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(textFrames().size(), 0u);
    EXPECT_EQ(w->OutlineButton.GetText(), u"生成大纲");
    fake->messageBoxAnswers = {plat::message_box::IdOk};
    Click(w->OutlineButton);
    EXPECT_EQ(questions(), 2);
    EXPECT_EQ(textFrames().size(), 1u);
    Click(w->OutlineButton);
    EXPECT_EQ(questions(), 2);
    EXPECT_EQ(textFrames().size(), 2u);
}

// Without the outline: one request, the converted answer in the editor, the raw answer kept.
TEST_F(OutlineArticleWindow, ArticleWithoutOutline) {
    Open();
    GenerateOfflineOutline();
    // With the outline check off, the article is asked for from the title alone, even though
    // eleven rows exist.
    Tick(w->UseOutlineCheck, false);
    fake->sounds.clear();
    ASSERT_EQ(w->ArticleButton.GetText(), u"生成文章");
    ASSERT_EQ(w->TypesetRadioGroup.GetSelectedIndex(), 2);
    ASSERT_EQ(w->ModelBox.GetSelectedIndex(), 0);
    Click(w->ArticleButton);
    const auto frames = textFrames();
    // Frame 0 is the outline request; frame 1 is the only article request.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(Json(frames[1].fields["prompt"]),
              u"基于您的角色身份，请帮我根据主标题\"春天\"，创作一篇文章，文章" + ArticleInstruction);
    // The raw answer is kept in the view-raw button's textTag. The expected HTML is made by
    // running ConvertAnswerToHtml on a copy with 2 and 1, so the comparison follows the converter
    // instead of fixed HTML.
    const WideText raw = w->ViewRawAnswerButton.textTag;
    EXPECT_TRUE(raw.startsWith(u"```html\n<h2>春天</h2>"));
    WideText expected = raw;
    ConvertAnswerToHtml(expected, 2, 1);
    const WideText html = w->ArticleEditor.GetHtml().value_or(WideText{});
    EXPECT_EQ(html, expected);
    EXPECT_TRUE(html.startsWith(u"<h2>春天</h2>"));
    EXPECT_TRUE(editorShown());
    EXPECT_FALSE(outlineShown());
    EXPECT_EQ(w->ArticleButton.GetText(), u"生成文章");
    EXPECT_EQ(w->CreationPanel.GetText(), u"开始创作");
    EXPECT_EQ(fake->sounds, std::vector<int>{526});
    EXPECT_EQ(w->ExpansionRunning, 0);
}

// Expansion over the offline rows: one heading per answer until the relay says it is done.
TEST_F(OutlineArticleWindow, OfflineExpansionOverTheRows) {
    Open();
    GenerateOfflineOutline();
    Tick(w->UseOutlineCheck, true);
    Tick(w->RefineExpansionCheck, true);
    fake->sounds.clear();
    Click(w->ArticleButton);
    auto frames = textFrames();
    // 10 frames: the outline request, plus one request for each of the 9 non-description rows (11
    // rows minus 2 descriptions).
    ASSERT_EQ(frames.size(), 10u);
    // The outline frame is dropped so that index 0 is the first expansion request.
    frames.erase(frames.begin());
    // The first expansion prompt is the request sentence, ArticleInstruction, the outline header
    // and OfflineOutlineText, then four line breaks and ExpansionTask.
    const WideText first = u"基于您的角色身份，请帮我根据主标题\"春天\"和大纲列表，创作一篇文章，文章" +
                           ArticleInstruction +
                           u"\r\n\r\n以下是大纲列表（请对大纲进行深入和具体的阐述）：\r\n" +
                           OfflineOutlineText + u"\r\n\r\n\r\n\r\n" + ExpansionTask;
    EXPECT_EQ(Json(frames[0].fields["prompt"]), first);
    EXPECT_TRUE(frames[0].fields["earlierUserMessages"].empty());
    EXPECT_TRUE(frames[0].fields["earlierAnswers"].empty());
    // Continuation k sends "继续" with k earlier user messages (the first prompt, then k − 1 times
    // "继续") and k earlier answers.
    for (size_t k = 1; k < frames.size(); ++k) {
        EXPECT_EQ(Json(frames[k].fields["prompt"]), u"继续");
        const TextArray users = JsonList(frames[k].fields["earlierUserMessages"]);
        ASSERT_EQ(users.size(), k);
        EXPECT_EQ(users[0], first);
        for (size_t i = 1; i < k; ++i) EXPECT_EQ(users[i], u"继续");
        EXPECT_EQ(frames[k].fields["earlierAnswers"].size(), k);
    }
    const WideText html = w->ArticleEditor.GetHtml().value_or(WideText{});
    // No continue or done marker may reach the editor, and the last outline row must appear there.
    EXPECT_FALSE(html.contains(u"{是否继续}"));
    EXPECT_FALSE(html.contains(u"{扩写完成}"));
    EXPECT_TRUE(html.contains(u"3.2 未来趋势"));
    const WideText raw = w->ViewRawAnswerButton.textTag;
    EXPECT_FALSE(raw.contains(u"{"));
    EXPECT_TRUE(raw.startsWith(u"## 一、【离线】背景与由来\n\n"));
    EXPECT_EQ(fake->sounds, std::vector<int>{526});
    EXPECT_EQ(w->ArticleButton.GetText(), u"生成文章");
    EXPECT_EQ(w->ExpansionRunning, 0);
    EXPECT_TRUE(editorShown());
}

class ScriptedExpansion : public OutlineArticleWindow {
protected:
    // One empty row is enough for expansion mode.
    void OpenWithScript(const std::string& script) {
        // A single empty row puts the window in expansion mode; sounds are cleared so only the
        // article step's sounds are counted.
        Open(test_support::ScriptConfigJson(script));
        Click(w->AddOutlineRowButton);
        Tick(w->UseOutlineCheck, true);
        Tick(w->RefineExpansionCheck, true);
        fake->sounds.clear();
    }
};

// Short markers are rewritten; the first answer enters the list as received, later ones rewritten.
TEST_F(ScriptedExpansion, ShortMarkersAndConversationLists) {
    OpenWithScript(R"([{"answer": "第一节{继续}"}, {"answer": "第二节{继续}"}, {"answer": "第三节{完成}"}])");
    Click(w->ArticleButton);
    const auto frames = textFrames();
    ASSERT_EQ(frames.size(), 3u);
    const WideText first = Json(frames[0].fields["prompt"]);
    EXPECT_TRUE(
        first.startsWith(u"基于您的角色身份，请帮我根据主标题\"春天\"和大纲列表，创作一篇文章，文章"));
    // The one row is empty, so the prompt has no outline list section but still ends with
    // ExpansionTask.
    EXPECT_FALSE(first.contains(u"以下是大纲列表"));
    EXPECT_TRUE(first.endsWith(u"\r\n\r\n\r\n\r\n" + ExpansionTask));
    // The first answer enters the history exactly as received. The second is stored with its short
    // {继续} rewritten to {是否继续}.
    EXPECT_EQ(JsonList(frames[1].fields["earlierAnswers"]), TextArray{u"第一节{继续}"});
    EXPECT_EQ(JsonList(frames[1].fields["earlierUserMessages"]), TextArray{first});
    EXPECT_EQ(JsonList(frames[2].fields["earlierAnswers"]),
              (TextArray{u"第一节{继续}", u"第二节{是否继续}"}));
    EXPECT_EQ(JsonList(frames[2].fields["earlierUserMessages"]), (TextArray{first, u"继续"}));
    // The answers are joined by a blank line with markers removed; "{完成}" on the third ends the
    // run.
    EXPECT_EQ(w->ViewRawAnswerButton.textTag, u"第一节\r\n\r\n第二节\r\n\r\n第三节");
    WideText expected;
    // Each part is converted separately and the results joined with "\r\n\r\n", matching how the
    // editor's HTML is built.
    for (const char16_t* part : {u"第一节", u"第二节", u"第三节"}) {
        WideText html = part;
        ConvertAnswerToHtml(html, 2, 1);
        expected += (expected.empty() ? u"" : u"\r\n\r\n") + html;
    }
    EXPECT_EQ(w->ArticleEditor.GetHtml(), expected);
    EXPECT_EQ(fake->sounds, std::vector<int>{526});
}

// A stop during the second continuation: its answer still arrives, nothing more is asked.
TEST_F(ScriptedExpansion, StopDuringAContinuation) {
    // The third answer is delayed so the stop lands while the second continuation is in flight;
    // the fourth answer is never asked for.
    OpenWithScript(R"([{"answer": "第一节{继续}"}, {"answer": "第二节{继续}"},
                       {"answer": "第三节{继续}", "delayMs": 700}, {"answer": "第四节{继续}"}])");
    WideText captionAfterStop;
    When stop([&] { return w->ArticleButton.GetText() == u"扩写第 2 次"; },
              [&] {
                  Click(w->ArticleButton);
                  captionAfterStop = w->ArticleButton.GetText();
              });
    Click(w->ArticleButton);
    EXPECT_TRUE(stop.done);
    EXPECT_EQ(captionAfterStop, u"正在停止中..");
    // 3 frames: the first request and two continuations. The delayed third answer still lands in
    // the article.
    EXPECT_EQ(textFrames().size(), 3u);
    EXPECT_EQ(w->ViewRawAnswerButton.textTag, u"第一节\r\n\r\n第二节\r\n\r\n第三节");
    EXPECT_TRUE(w->ArticleEditor.GetHtml().value_or(WideText{}).contains(u"第三节"));
    EXPECT_EQ(w->ArticleButton.GetText(), u"生成文章");
    EXPECT_EQ(fake->sounds, std::vector<int>{526});
    EXPECT_EQ(w->ExpansionRunning, 0);
    EXPECT_EQ(w->CreationPanel.GetText(), u"开始创作");
}

// A model that never says it is done runs until the stop; the article never shows a marker.
TEST_F(ScriptedExpansion, EndlessContinuationEndsWithTheStop) {
    std::string script = "[";
    // 40 answers that all ask to continue, each delayed 60 ms, more than the run will use.
    for (int i = 0; i < 40; ++i)
        script += std::string(i ? "," : "") + "{\"answer\": \"段{是否继续}\", \"delayMs\": 60}";
    OpenWithScript(script + "]");
    When stop([&] { return w->ArticleButton.GetText() == u"扩写第 6 次"; }, [&] { Click(w->ArticleButton); });
    Click(w->ArticleButton);
    EXPECT_TRUE(stop.done);
    // Stopping during the sixth continuation leaves 7 frames (the first plus six) and seven "段"
    // parts in the raw answer.
    EXPECT_EQ(textFrames().size(), 7u);
    const WideText raw = w->ViewRawAnswerButton.textTag;
    EXPECT_EQ(raw, u"段\r\n\r\n段\r\n\r\n段\r\n\r\n段\r\n\r\n段\r\n\r\n段\r\n\r\n段");
    EXPECT_FALSE(w->ArticleEditor.GetHtml().value_or(WideText{}).contains(u"{"));
    EXPECT_EQ(fake->sounds, std::vector<int>{526});
}

// The first request's failure leaves the article alone; a continuation's keeps what came.
TEST_F(ScriptedExpansion, FirstAndContinuationFailures) {
    // The first click fails on request 1. The second gets "第一节{继续}" and then fails on its
    // continuation. The third, without expansion, gets the delayed "正文".
    OpenWithScript(
        R"([{"answer": "", "message": "模型繁忙"}, {"answer": "第一节{继续}"}, {"answer": "", "message": "模型繁忙"},
                       {"answer": "正文", "delayMs": 700}])");
    // Set beforehand so the test can see that a failed first request leaves it untouched.
    w->ArticleEditor.SetHtml(u"<p>旧文章</p>");
    Click(w->ArticleButton);
    ASSERT_EQ(fake->messageBoxes.size(), 1u);
    EXPECT_EQ(fake->messageBoxes[0].caption, u"生成文章失败");
    EXPECT_EQ(fake->messageBoxes[0].text, u"《智谱Flash》模型繁忙");
    EXPECT_EQ(w->CreationPanel.GetText(), u"开始创作：《智谱Flash》模型繁忙");
    EXPECT_EQ(w->ArticleEditor.GetHtml(), u"<p>旧文章</p>");
    EXPECT_EQ(fake->sounds, std::vector<int>{525});
    EXPECT_EQ(w->ArticleButton.GetText(), u"生成文章");
    EXPECT_EQ(w->ExpansionRunning, 0);

    fake->sounds.clear();
    Click(w->ArticleButton);
    ASSERT_EQ(fake->messageBoxes.size(), 2u);
    // A continuation failure has its own caption. The converted first part replaces the old
    // article, and 525 then 526 play.
    EXPECT_EQ(fake->messageBoxes[1].caption, u"文章扩写大纲失败");
    WideText firstPart = u"第一节";
    ConvertAnswerToHtml(firstPart, 2, 1);
    EXPECT_EQ(w->ArticleEditor.GetHtml(), firstPart);
    EXPECT_EQ(fake->sounds, (std::vector<int>{525, 526}));
    EXPECT_EQ(w->CreationPanel.GetText(), u"开始创作");
    EXPECT_EQ(w->ArticleButton.GetText(), u"生成文章");

    // Without expansion a second click only plays 524.
    Tick(w->RefineExpansionCheck, false);
    fake->sounds.clear();
    WideText captionSeen;
    When second([&] { return w->ArticleButton.GetText() == u"生成文章中.."; },
                [&] {
                    Click(w->ArticleButton);
                    captionSeen = w->ArticleButton.GetText();
                });
    Click(w->ArticleButton);
    EXPECT_TRUE(second.done);
    EXPECT_EQ(captionSeen, u"生成文章中..");
    EXPECT_EQ(fake->sounds, (std::vector<int>{524, 526}));
    // 4 frames in all: one from the first click, two from the second, one from the third.
    EXPECT_EQ(textFrames().size(), 4u);
    EXPECT_EQ(w->ViewRawAnswerButton.textTag, u"正文");
}

// Sees the moment a widget shows, and what `look` says then.
class ShowWatch : public QObject {
public:
    // Installs the filter on construction and removes it on destruction, so it must go out of
    // scope before the widget is destroyed.
    ShowWatch(QWidget* widget, std::function<WideText()> look) : widget_(widget), look_(std::move(look)) {
        widget_->installEventFilter(this);
    }
    ~ShowWatch() override { widget_->removeEventFilter(this); }
    // Records look() at the first Show event only, and returns false so the widget still handles
    // the event.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == widget_ && event->type() == QEvent::Show && !seen) seen = look_();
        return false;
    }
    std::optional<WideText> seen;

private:
    QWidget* widget_;
    std::function<WideText()> look_;
};

// The article step shows its article in place of the outline only once the answer is in the page,
// in one request and refined: at the moment the editor shows, it holds the answer (given to the page,
// or held back for it), never the article before it (keys that follow the switch would go there).
TEST_F(OutlineArticleWindow, TheArticleShowsOnceTheAnswerIsInThePage) {
    Open();
    // Both the one-request path and the refined expansion path must show the editor only after the
    // answer is in it.
    for (const bool refined : {false, true}) {
        SCOPED_TRACE(refined);
        w->ArticleEditor.SetHtml(u"<p>旧文章</p>");
        GenerateOfflineOutline();
        ASSERT_FALSE(editorShown());
        Tick(w->UseOutlineCheck, true);
        Tick(w->RefineExpansionCheck, refined);
        // When KnownArticle is empty, "(none)" is recorded, and it fails the 【离线】 check.
        ShowWatch watch(static_cast<QWidget*>(w->ArticleEditor.window().nativeWidget()),
                        [this] { return w->ArticleEditor.KnownArticle().value_or(u"(none)"); });
        Click(w->ArticleButton);
        ASSERT_TRUE(watch.seen) << "the article never showed";
        EXPECT_FALSE(watch.seen->contains(u"旧文章")) << ToUtf8(*watch.seen);
        EXPECT_TRUE(watch.seen->contains(u"【离线】")) << ToUtf8(*watch.seen);
        EXPECT_TRUE(editorShown());
    }
}

// A step whose wait ends because the window closed shows no box and plays no sound.
TEST_F(OutlineArticleWindow, ClosingTheWindowDuringAWait) {
    // Runs for the outline button and then the article button. Each pass opens a fresh window and
    // relay and releases fake, w and relay at its end.
    for (const bool article : {false, true}) {
        Open(test_support::ScriptConfigJson(R"([{"answer": "# 春天\n## 甲", "delayMs": 1500}])"));
        rg_KorvaneAnNiu1& button = article ? w->ArticleButton : w->OutlineButton;
        const WideText busy = article ? u"生成文章中.." : u"生成大纲中..";
        // The window is destroyed while the 1500 ms answer is still pending.
        When close([&] { return button.GetText() == busy; }, [&] { w->Destroy(); });
        Click(button);
        EXPECT_TRUE(close.done);
        EXPECT_FALSE(w->WindowExists());
        EXPECT_TRUE(fake->sounds.empty());
        EXPECT_TRUE(fake->messageBoxes.empty());
        EXPECT_EQ(w->ExpansionRunning, 0);
        fake.reset();
        w.reset();
        relay.reset();
    }
}

// Five thousand outline lines become five thousand rows; the window still answers afterwards.
TEST_F(OutlineArticleWindow, FiveThousandOutlineLines) {
    std::string answer = "# 春天";
    // "\\n" puts a JSON escape into the script, so the relay answer has real line breaks. Even i
    // gives a "##" heading, odd i a "-" description, so row 4999 is the description "说明4999".
    for (int i = 0; i < 5000; ++i) answer += (i % 2 == 0 ? "\\n## 标题" : "\\n- 说明") + std::to_string(i);
    Open(test_support::ScriptConfigJson("[{\"answer\": \"" + answer + "\"}]"));
    Click(w->OutlineButton);
    ASSERT_EQ(rows(), 5000);
    EXPECT_EQ(box(4999).GetText(), u"说明4999");
    EXPECT_EQ(box(4999).GetCaption(), u"描述");
    const int h = w->ModelBox.window().windowRect().height();
    // 5000 rows of height h, with a 5-pixel gap between neighbours and none after the last: 5000 ×
    // (h + 5) − 5.
    EXPECT_EQ(w->OutlineContainer.window().windowRect().height(), 5000 * (h + 5) - 5);
    EXPECT_EQ(fake->sounds, std::vector<int>{526});
    Click(*w->OutlineDeleteButtons.get(0), Qt::RightButton);
    EXPECT_EQ(rows(), 0);
}

// The rows at 1x and 1.5x: gap and indent follow the factor. With QUORELLA_OUTLINE_SHOTS=folder
// the outline view is written there as PNG and JSON for looking at it.
TEST_F(OutlineArticleWindow, RowsAtBothFactors) {
    // At factor 1.0 the gap is 5 and the indent 30; at 1.5 they are 7 and 45. Row i sits at y = i
    // × (h + gap) and x = (level − 1) × indent, so a level-2 row at 1.5 sits at x 45.
    for (const double factor : {1.0, 1.5}) {
        Open(test_support::RelayConfigJson(), factor);
        GenerateOfflineOutline();
        const int gap = factor == 1.0 ? 5 : 7;
        const int indent = factor == 1.0 ? 30 : 45;
        const int h = w->ModelBox.window().windowRect().height();
        for (int i = 0; i < rows(); ++i) {
            const plat::Point at = box(i).window().posInParent();
            EXPECT_EQ(at.y, i * (h + gap));
            EXPECT_EQ(at.x, (box(i).integerTag - 1) * indent);
        }
        // Writes the dump only when the variable names a folder; the files are named outline_1x or
        // outline_1_5x.
        if (const char* folder = std::getenv("QUORELLA_OUTLINE_SHOTS")) {
            const std::string prefix = std::string(folder) + "/outline_" + (factor == 1.0 ? "1x" : "1_5x");
            EXPECT_TRUE(plat::WriteUiDump(FromUtf8(prefix), w->window(), w->UiDumpEntries()));
        }
        fake.reset();
        w->Destroy();
        // Pending messages are processed after Destroy and before the window object is released.
        ProcessPendingMessages();
        w.reset();
        relay.reset();
    }
}

}  // namespace
