// The editing tools on the real main window: its article editor on the KindEditor page, its relay
// connection to quorella-relay started as a process, the outside world fake.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/main_window.h"
#include "creation/editing_tools.h"
#include "editor/editor_page_script.h"
#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/forms.h"
#include "relay/relay_frame.h"
#include "support/page_wait_environment.h"
#include "support/platform_test_application.h"
#include "support/relay_child.h"
#include "support/wait_for.h"
#include "util/containers.h"
#include "util/escapes.h"
#include "util/globals.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"
#include "util/text_helpers.h"
#include "widgets/font_description.h"
#include "widgets/text_measure.h"
#include "widgets/window_helpers.h"
#include "windows/input_box_frame.h"

namespace {

constexpr int ReadyTimeoutMs = 30000;

WideText Json(const nlohmann::json& value) {
    return FromUtf8(value.get<std::string>());
}

std::string Utf8(const WideText& text) {
    return ToUtf8(text);
}

int Count(const WideText& text, const WideText& part) {
    int n = 0;
    for (int at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + part.length())) ++n;
    return n;
}

// Runs in the editor's page: selects `what` ("all", "end" for the caret at the end, or the first
// occurrence of a text) and tells KindEditor, as its own mouse handlers would.
WideText SelectionScript(const WideText& what) {
    return u"(function(){var d=document.querySelector('.ke-edit-iframe').contentDocument;"
           u"var r=d.createRange();var t='" +
           what +
           u"';if(t==='all'){r.selectNodeContents(d.body);}else if(t==='end'){r.selectNodeContents(d.body);"
           u"r.collapse(false);}else{var it=d.createTreeWalker(d.body,NodeFilter.SHOW_TEXT);var n;var "
           u"ok=false;"
           u"while((n=it.nextNode())){var "
           u"i=n.data.indexOf(t);if(i>=0){r.setStart(n,i);r.setEnd(n,i+t.length);"
           u"ok=true;break;}}if(!ok)return 'none';}"
           u"var s=d.defaultView.getSelection();s.removeAllRanges();s.addRange(r);editor.cmd.selection();"
           u"return 'ok';})();";
}

class EditingToolsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QUORELLA_DATA_DIR", data.path().c_str(), 1);
        InputBoxStandInHook() = [this](const WideText& title, const WideText& text,
                                       uint32_t) -> std::optional<int> {
            dialogs.push_back(title + u"|" + text);
            return 1;
        };
        // Real waits: virtual time would run out the relay's wait in a moment on a busy machine.
        hooks::SetSleep([this](int milliseconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
            if (plat::IsUiThread()) world.tick += std::max(milliseconds, 0);
        });
        // The first activation's card tries a loopback port that refuses at once; Connect points it
        // at the test's relay afterwards.
        SetRelayTestOverride(9, u"http://127.0.0.1:9/qxr.txt");
        w = std::make_unique<rg_ZhuChuangKouLei>();
        w->ArticleEditor.Browser.setScriptObserver(
            [this](const WideText& script) { scripts.push_back(script); });
        ASSERT_TRUE(w->CreateForm());
        // The first activation's disclaimer is not what these tests look at.
        dialogs.clear();
        plat::Window(w->window()).show(true);
        ASSERT_TRUE(PumpUntil([this] { return w->ArticleEditor.ReadyFlag == 1; }, ReadyTimeoutMs))
            << "page never ready";
        w->MainTitleBox.SetText({});
        w->RequirementsBox.SetText({});
        w->ReferenceDocument.clear();
        w->CreationTypeBox.SelectItemByText(u"文章");
        ASSERT_EQ(w->CreationTypeBox.GetText(), u"文章");
    }
    void TearDown() override {
        if (w) w->Destroy();
        w.reset();
        ProcessPendingMessages();
        relay.reset();
        SetRelayTestOverride(0, {});
        RelayServerAddress.clear();
        InputBoxStandInHook() = nullptr;
        unsetenv("QUORELLA_DATA_DIR");
    }

    void Connect(const std::string& config = test_support::RelayConfigJson()) {
        relay = std::make_unique<test_support::RelayChild>(data, config);
        ASSERT_TRUE(relay->running());
        SetRelayTestOverride(relay->relayPort(), FromUtf8(relay->infoFileAddress()));
        // The card the first activation made connects again, as its button does.
        ASSERT_TRUE(w->RelayHolder.window().exists());
        w->RelayHolder.Connection.ManualConnect();
        ASSERT_TRUE(w->RelayHolder.Connection.IsConnected());
    }

    // The article as the page holds it, once the page shows `expected` in it.
    WideText SetArticle(const WideText& html, const WideText& expected) {
        w->ArticleEditor.SetHtml(html);
        WideText now;
        EXPECT_TRUE(PumpUntil(
            [&] {
                now = w->ArticleEditor.GetHtml().value_or(WideText{});
                return now.contains(expected);
            },
            // A loaded machine takes seconds to lay out the half-megabyte article.
            30'000));
        return now;
    }
    void Select(const WideText& what) {
        // A busy renderer can let one script's answer miss the browser's short wait: ask again.
        WideText answer;
        EXPECT_TRUE(PumpUntil(
            [&] {
                answer = w->ArticleEditor.Browser.runScript(SelectionScript(what));
                return !answer.empty();
            },
            10'000));
        ASSERT_EQ(answer, u"\"ok\"");
    }
    [[nodiscard]] int SelectionReads() const {
        int n = 0;
        for (const WideText& s : scripts) n += s == EditorPageScript::ReadSelection ? 1 : 0;
        return n;
    }
    [[nodiscard]] size_t TextFrames() const {
        return relay ? relay->framesWithCommand(RelayTextCommand).size() : 0;
    }
    [[nodiscard]] bool ResultButtonsShown() const {
        bool all = true;
        bool any = false;
        for (const rg_KorvaneAnNiu1* b : {&w->ResultInsertButton, &w->ResultOverwriteButton,
                                          &w->ResultCopyButton, &w->ResultDiscardButton}) {
            all = all && b->window().isVisible();
            any = any || b->window().isVisible();
        }
        EXPECT_EQ(all, any) << "the four result buttons go together";
        return all;
    }
    [[nodiscard]] bool EditorUsable() const {
        return w->ArticleEditor.window().isEnabled() && w->ArticleEditor.SourceView.window().isEnabled() &&
               w->ArticleEditor.Browser.window().isEnabled() &&
               w->ArticleEditor.SourceSwitchBox.visualState == StateNormal;
    }
    // A real click on the button's face: its press fires Clicked.
    static void Click(rg_KorvaneAnNiu1& button) {
        auto* face = static_cast<QWidget*>(button.surface().window().nativeWidget());
        ASSERT_NE(face, nullptr);
        QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(5, 5));
    }
    [[nodiscard]] bool TipShown() { return w->TipBox.window().exists() && w->TipBox.window().isVisible(); }
    // The pixels the "源代码" switch shows now.
    [[nodiscard]] ByteBuffer SwitchPixels() {
        return w->ArticleEditor.SourceSwitchBox.surface().capture().encode(plat::Bitmap::Format::Bmp);
    }

    test_support::TestFolder data;
    plat::FakeOutsideWorld world;
    std::unique_ptr<rg_ZhuChuangKouLei> w;
    std::unique_ptr<test_support::RelayChild> relay;
    std::vector<WideText> dialogs;
    std::vector<WideText> scripts;
};

// The window at factor 2, as on a 1920 x 1200 screen (the editing_tools_tip_1920x1200 test).
class EditingToolsAtTwo : public EditingToolsWindow {
protected:
    void SetUp() override {
        plat::SetDpiScaleForTesting(2.0);
        ResetScaleByDpiForTesting();
        // Widths measured at another factor would clip the captions.
        GlobalTextMeasureCache() = TextMeasureCache{};
        EditingToolsWindow::SetUp();
    }
    void TearDown() override {
        EditingToolsWindow::TearDown();
        plat::SetDpiScaleForTesting(0);
        ResetScaleByDpiForTesting();
        GlobalTextMeasureCache() = TextMeasureCache{};
    }
};

}  // namespace

// "润色" on the one sentence: the exact texts sent, the result shown, and "覆盖" putting it in place.
TEST_F(EditingToolsWindow, PolishAndOverwrite) {
    Connect();
    const WideText article = SetArticle(u"<p>春天来了</p>", u"春天来了");
    Select(u"春天来了");
    Click(w->PolishButton);

    const auto frames = relay->framesWithCommand(RelayTextCommand);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Json(frames[0].fields["prompt"]),
              u"基于您的角色身份，请根据如下素材进行润色：\r\n\r\n{原始文章开始}\r\n" + article +
                  u"\r\n{原始文章结束}\r\n\r\n{被润色内容开始}\r\n春天来了\r\n{被润色内容结束}\r\n\r\n");
    const WideText system = Json(frames[0].fields["systemPrompt"]);
    EXPECT_TRUE(
        system.startsWith(u"您是一位专业的创作AI，负责对给定的原始文章中的指定段落（位于{被润色内容开始}和{"
                          u"被润色内容结束}之间的内容）"
                          u"进行润色，润色就是改进现有文本的质量，使之更流畅、准确。润色要求如下：\r\n1、"))
        << Utf8(system);
    EXPECT_FALSE(system.contains(u"[名称]"));
    EXPECT_FALSE(system.contains(u"[原始文章]"));

    EXPECT_EQ(w->ToolIndex, ToolPolish);
    EXPECT_EQ(w->ToolName, u"润色");
    EXPECT_EQ(w->ToolSelectionText, u"春天来了");
    EXPECT_EQ(w->ToolResultText, u"【离线润色】春天来了");
    ASSERT_TRUE(TipShown());
    EXPECT_EQ(w->TipBox.title.GetText(), u"润色结果");
    EXPECT_EQ(w->TipBox.shownText(), u"【离线润色】春天来了");
    EXPECT_EQ(w->ResultOverwriteButton.textColours.normal, 0x0000FF);
    EXPECT_EQ(w->ResultInsertButton.textColours.normal, 0x000000);
    EXPECT_EQ(world.sounds, std::vector<int>{526});
    EXPECT_TRUE(ResultButtonsShown());
    EXPECT_EQ(w->PolishButton.GetText(), u"润色");
    EXPECT_EQ(w->CreationPanel.GetText(), u"开始创作");
    // The selection is held until the result is handled.
    EXPECT_TRUE(w->ArticleEditor.window().isEnabled());
    EXPECT_FALSE(w->ArticleEditor.Browser.window().isEnabled());
    EXPECT_FALSE(w->ArticleEditor.SourceView.window().isEnabled());
    EXPECT_EQ(w->ArticleEditor.SourceSwitchBox.visualState, StateDisabled);
    EXPECT_TRUE(world.messageBoxes.empty());
    EXPECT_TRUE(dialogs.empty());

    Click(w->ResultOverwriteButton);
    const WideText after = w->ArticleEditor.GetHtml().value_or(WideText{});
    EXPECT_EQ(Count(after, u"春天来了"), 1) << Utf8(after);
    EXPECT_TRUE(after.contains(u"【离线润色】春天来了")) << Utf8(after);
    EXPECT_FALSE(ResultButtonsShown());
    EXPECT_TRUE(EditorUsable());
    EXPECT_FALSE(TipShown());
}

// "翻译" through the language box's choice: the language in the system prompt, "插入" after the
// selection, the language box hidden.
TEST_F(EditingToolsWindow, TranslateFromTheLanguageBoxAndInsert) {
    Connect();
    SetArticle(u"<p>春天来了</p>", u"春天来了");
    Select(u"春天来了");
    w->LanguageBox.window().show(true);
    w->LanguageBox.SelectItemByText(u"英语");
    ASSERT_EQ(w->LanguageBox.GetText(), u"英语");
    w->OnComboSelectionChanged(&w->LanguageBox, 0);

    const auto frames = relay->framesWithCommand(RelayTextCommand);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(Json(frames[0].fields["systemPrompt"]).contains(u"指定段落使用英语翻译出来。"));
    EXPECT_TRUE(
        Json(frames[0].fields["prompt"]).startsWith(u"基于您的角色身份，请根据如下素材进行翻译：\r\n\r\n"));
    EXPECT_FALSE(w->LanguageBox.window().isVisible());
    EXPECT_EQ(w->ResultInsertButton.textColours.normal, 0x0000FF);
    EXPECT_EQ(w->ResultOverwriteButton.textColours.normal, 0x000000);
    EXPECT_EQ(w->TipBox.title.GetText(), u"翻译结果");

    w->DispatchClick(&w->ResultInsertButton, 0);
    const WideText after = w->ArticleEditor.GetHtml().value_or(WideText{});
    EXPECT_TRUE(after.contains(u"春天来了【离线翻译·英语】春天来了")) << Utf8(after);
    EXPECT_FALSE(ResultButtonsShown());
    EXPECT_TRUE(EditorUsable());
}

// "提问": a blank question is refused; a question goes with the ask instruction, the editor stays
// usable and "插入" puts the answer at the caret.
TEST_F(EditingToolsWindow, AskAndInsertAtTheCaret) {
    Connect();
    SetArticle(u"<p>春天来了</p>", u"春天来了");
    w->QuestionBox.SetText(u" \t ");
    w->DispatchClick(&w->AskButton, 0);
    ASSERT_EQ(world.messageBoxes.size(), 1u);
    EXPECT_EQ(world.messageBoxes[0].text, u"请输入提问内容！");
    EXPECT_EQ(world.messageBoxes[0].caption, u"信息:");
    EXPECT_EQ(world.messageBoxes[0].flags, plat::message_box::IconInformation);
    EXPECT_EQ(TextFrames(), 0u);
    EXPECT_EQ(w->AskButton.GetText(), u"提问");

    w->QuestionBox.SetText(u"你好");
    w->OnQuestionBoxKey(&w->QuestionBox, 0, 13, 0);
    const auto frames = relay->framesWithCommand(RelayTextCommand);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Json(frames[0].fields["prompt"]), u"你好");
    EXPECT_EQ(Json(frames[0].fields["systemPrompt"]), AskInstruction);
    EXPECT_TRUE(w->ToolSelectionText.empty());
    EXPECT_TRUE(w->ToolResultText.contains(u"你的提问是：你好")) << Utf8(w->ToolResultText);
    EXPECT_TRUE(EditorUsable());
    EXPECT_TRUE(ResultButtonsShown());
    EXPECT_EQ(w->TipBox.title.GetText(), u"提问结果");
    EXPECT_EQ(w->ResultInsertButton.textColours.normal, 0x0000FF);
    EXPECT_EQ(world.sounds, std::vector<int>{526});

    Select(u"end");
    const WideText answer = w->ToolResultText;
    w->DispatchClick(&w->ResultInsertButton, 0);
    const WideText after = w->ArticleEditor.GetHtml().value_or(WideText{});
    const int sentence = after.indexOf(u"春天来了");
    const int inserted = after.indexOf(answer);
    EXPECT_GE(sentence, 0);
    EXPECT_GT(inserted, sentence) << Utf8(after);
    EXPECT_EQ(Count(after, u"春天来了"), 1);
    EXPECT_FALSE(ResultButtonsShown());
}

// Without a selection nothing is sent: visual mode reads the selection twice, source mode once
// without a script.
TEST_F(EditingToolsWindow, NoSelection) {
    Connect();
    SetArticle(u"<p>春天来了</p>", u"春天来了");
    Select(u"end");
    const int before = SelectionReads();
    w->DispatchClick(&w->PolishButton, 0);
    ASSERT_EQ(world.messageBoxes.size(), 1u);
    EXPECT_EQ(world.messageBoxes[0].text, u"请选择要润色的一段文字再点击润色按钮！");
    EXPECT_EQ(world.messageBoxes[0].caption, u"信息:");
    EXPECT_EQ(world.messageBoxes[0].flags, plat::message_box::IconInformation);
    EXPECT_EQ(SelectionReads() - before, 2);

    w->ArticleEditor.SetSourceMode(1);
    ASSERT_EQ(w->ArticleEditor.SourceSwitchBox.checked, 1);
    const int inSource = SelectionReads();
    w->DispatchClick(&w->RewriteButton, 0);
    ASSERT_EQ(world.messageBoxes.size(), 2u);
    EXPECT_EQ(world.messageBoxes[1].text, u"请选择要改写的一段文字再点击改写按钮！");
    EXPECT_EQ(SelectionReads(), inSource);
    EXPECT_EQ(TextFrames(), 0u);
    EXPECT_TRUE(world.sounds.empty());
    EXPECT_EQ(w->PolishButton.GetText(), u"润色");
    EXPECT_EQ(w->RewriteButton.GetText(), u"改写");
    EXPECT_TRUE(w->ArticleEditor.window().isEnabled());
}

// The relay connection never started: the reason in the panel and in the view-only box, the
// editor usable again, the button's name back.
TEST_F(EditingToolsWindow, NotConnected) {
    SetArticle(u"<p>春天来了</p>", u"春天来了");
    Select(u"春天来了");
    w->DispatchClick(&w->PolishButton, 0);
    WideText model = w->ModelBox.GetText();
    RemoveFirstParenthesized(model);
    ASSERT_FALSE(model.empty());
    EXPECT_EQ(w->CreationPanel.GetText(), u"开始创作：《" + model + u"》请先连接");
    EXPECT_EQ(world.sounds, std::vector<int>{525});
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0],
              u"润色失败！|以下是要润色的内容：\r\n\r\n春天来了\r\n\r\n《" + model + u"》请先连接");
    EXPECT_TRUE(EditorUsable());
    EXPECT_FALSE(ResultButtonsShown());
    EXPECT_EQ(w->PolishButton.GetText(), u"润色");
    EXPECT_TRUE(w->ToolResultText.empty());
}

// Clicks queued before the request reach the dispatcher inside its wait and are refused; the result
// buttons then copy and discard.
TEST_F(EditingToolsWindow, ClicksDuringTheWaitCopyAndDiscard) {
    Connect(test_support::ScriptConfigJson(
        R"([{"match": "", "answer": "{被润色内容开始}\n慢慢来\n{被润色内容结束}", "delayMs": 300}])"));
    SetArticle(u"<p>春天来了</p>", u"春天来了");
    Select(u"春天来了");
    QObject* app = QCoreApplication::instance();
    std::vector<WideText> captionsSeen;
    for (rg_KorvaneAnNiu1* button : {&w->PolishButton, &w->ExpandButton})
        QMetaObject::invokeMethod(
            app,
            [this, button, &captionsSeen] {
                captionsSeen.push_back(w->PolishButton.GetText());
                w->DispatchClick(button, 0);
            },
            Qt::QueuedConnection);
    w->DispatchClick(&w->PolishButton, 0);
    EXPECT_EQ(captionsSeen.size(), 2u);
    EXPECT_EQ(world.sounds, (std::vector<int>{524, 524, 526}));
    EXPECT_EQ(TextFrames(), 1u);
    EXPECT_EQ(w->ToolName, u"润色");
    EXPECT_EQ(w->ToolResultText, u"慢慢来");
    EXPECT_EQ(w->ExpandButton.GetText(), u"扩写");

    const WideText before = w->ArticleEditor.GetHtml().value_or(WideText{});
    w->DispatchClick(&w->ResultCopyButton, 0);
    EXPECT_EQ(world.clipboardText(), u"慢慢来");
    EXPECT_FALSE(ResultButtonsShown());
    EXPECT_TRUE(EditorUsable());
    EXPECT_EQ(w->ArticleEditor.GetHtml(), before);

    // A second run, discarded.
    Select(u"春天来了");
    w->DispatchClick(&w->ContinueButton, 0);
    ASSERT_TRUE(ResultButtonsShown());
    EXPECT_EQ(w->ResultInsertButton.textColours.normal, 0x0000FF);
    w->DispatchClick(&w->ResultDiscardButton, 0);
    EXPECT_EQ(w->ArticleEditor.GetHtml(), before);
    EXPECT_FALSE(ResultButtonsShown());
    EXPECT_FALSE(TipShown());
    EXPECT_TRUE(EditorUsable());
}

// A megabyte of answer, an answer of markers only, "{" right after the start marker and a
// selection of 500 KB.
TEST_F(EditingToolsWindow, BadInput) {
    std::string big;
    for (int i = 0; i < 100000; ++i) big += "很长的一行\n";
    const nlohmann::json script = nlohmann::json::array({
        {{"match", ""}, {"answer", big}},
        {{"match", ""}, {"answer", "{被润色内容开始}\r\n\r\n{被润色内容结束}"}},
        {{"match", ""}, {"answer", "{被润色内容开始}{新}{被润色内容结束}"}},
    });
    Connect(test_support::ScriptConfigJson(script.dump()));
    SetArticle(u"<p>春天来了</p>", u"春天来了");

    Select(u"春天来了");
    w->DispatchClick(&w->PolishButton, 0);
    EXPECT_EQ(w->ToolResultText.length(), 100000 * (5 + 8));
    EXPECT_TRUE(ResultButtonsShown());
    EXPECT_TRUE(w->TipBox.shownText().length() <= EditingTipLimit + 200);
    w->DispatchClick(&w->ResultDiscardButton, 0);

    Select(u"春天来了");
    w->DispatchClick(&w->PolishButton, 0);
    EXPECT_TRUE(w->ToolResultText.empty());
    EXPECT_FALSE(ResultButtonsShown());
    EXPECT_TRUE(EditorUsable());
    EXPECT_EQ(w->CreationPanel.GetText(), u"开始创作：AI返回的内容为空");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].startsWith(u"润色失败！|以下是要润色的内容：\r\n\r\n春天来了"))
        << Utf8(dialogs[0]);

    Select(u"春天来了");
    w->DispatchClick(&w->PolishButton, 0);
    EXPECT_EQ(w->ToolResultText, u"{被润色内容开始}{新}{被润色内容结束}");
    EXPECT_TRUE(ResultButtonsShown());
    w->DispatchClick(&w->ResultDiscardButton, 0);

    // 500 KB selected: the offline answer echoes it.
    WideText large = u"<p>";
    for (int i = 0; i < 50000; ++i) large += u"段落文字内容测试。";
    large += u"</p>";
    SetArticle(large, u"段落文字内容测试。段落文字内容测试。");
    Select(u"all");
    w->DispatchClick(&w->RewriteButton, 0);
    EXPECT_GE(w->ToolSelectionText.length(), 450000);
    EXPECT_TRUE(w->ToolResultText.startsWith(u"【离线改写】")) << Utf8(w->ToolResultText.left(100));
    EXPECT_TRUE(ResultButtonsShown());
    EXPECT_EQ(TextFrames(), 4u);
    w->DispatchClick(&w->ResultDiscardButton, 0);
    EXPECT_TRUE(EditorUsable());
}

// Each of the four result buttons gives the "源代码" switch its normal look back at once, through
// its own drawing: the pixels shown equal those it showed before the tool ran.
TEST_F(EditingToolsWindow, ResultButtonsRedrawTheSourceSwitch) {
    Connect();
    SetArticle(u"<p>春天来了</p>", u"春天来了");
    ASSERT_EQ(w->ArticleEditor.SourceSwitchBox.visualState, StateNormal);
    const ByteBuffer normal = SwitchPixels();
    for (rg_KorvaneAnNiu1* result :
         {&w->ResultInsertButton, &w->ResultOverwriteButton, &w->ResultCopyButton, &w->ResultDiscardButton}) {
        SCOPED_TRACE(Utf8(result->GetText()));
        Select(u"春天来了");
        Click(w->PolishButton);
        ASSERT_TRUE(ResultButtonsShown());
        EXPECT_TRUE(SwitchPixels() != normal) << "the switch shows its disabled look while the result waits";
        Click(*result);
        EXPECT_FALSE(ResultButtonsShown());
        EXPECT_EQ(w->ArticleEditor.SourceSwitchBox.visualState, StateNormal);
        EXPECT_TRUE(SwitchPixels() == normal) << "the switch still shows its disabled look";
    }
}

// The result of "润色" on a long paragraph at factor 2: the tip box wraps it inside the form, which
// lies inside the work area, and stands above the result buttons.
TEST_F(EditingToolsAtTwo, LongResultTipStaysInsideTheWorkArea) {
    Connect();
    WideText paragraph;
    for (int i = 0; i < 30; ++i) paragraph += u"嫦娥六号完成世界首次月球背面采样返回，";
    SetArticle(u"<p>" + paragraph + u"</p>", paragraph.left(20));
    Select(paragraph);
    Click(w->PolishButton);
    ASSERT_TRUE(TipShown());
    EXPECT_EQ(w->TipBox.title.GetText(), u"润色结果");
    ASSERT_TRUE(w->ToolResultText.endsWith(paragraph));

    const plat::Rect box = GetWindowRectangle(w->TipBox.window(), 1, 0);
    const plat::Rect client = GetWindowRectangle(w->window(), 0, 0);
    const plat::Rect area = plat::WorkArea();
    const auto describe = [&] {
        return std::to_string(box.left) + "," + std::to_string(box.top) + " " + std::to_string(box.width()) +
               "x" + std::to_string(box.height()) + " in a client area " + std::to_string(client.width()) +
               " wide";
    };
    EXPECT_TRUE(box.left >= client.left && box.right <= client.right && box.top >= client.top &&
                box.bottom <= client.bottom)
        << describe();
    EXPECT_TRUE(box.left >= area.left && box.right <= area.right && box.top >= area.top &&
                box.bottom <= area.bottom)
        << describe();
    // Wrapped, not cut: every line fits the text surface, and all of the result is there.
    TextArray lines;
    SplitText(w->TipBox.shownText(), lines, u"\r\n");
    EXPECT_GE(lines.count(), 3);
    EXPECT_EQ(JoinTexts(lines, u"", true), w->ToolResultText);
    WideText font = DefaultFontDescription;
    for (const WideText& line : lines)
        EXPECT_LE(MeasureTextWidth(w->TipBox.textSurface(), line, font),
                  w->TipBox.textSurface().window().clientRect().width());
    // Its bottom just above the result buttons.
    EXPECT_LE(box.bottom, GetWindowRectangle(w->ResultInsertButton.window(), 1, 0).top);
    w->DispatchClick(&w->ResultDiscardButton, 0);
}
