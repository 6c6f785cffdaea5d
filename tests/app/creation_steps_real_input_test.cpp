// The title and requirement steps on the built main window against quorella-relay (offline or
// scripted) on free ports; buttons, the topic panel and the requirement box get their clicks and
// keys through the platform's input delivery.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "app/main_window.h"
#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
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

const WideText ChangeTitlePrompt =
    u"基于您的角色身份，请帮我根据原标题重新拟定一个新标题，以符合接下来要创作的文章。直接返回新标题即可，不"
    u"需要书名号，不要有其它表述。原标题是：春天";
const WideText RequirementsPrompt =
    u"基于您的角色身份，请帮我根据主标题\"春天\"生成一段简要精确的创作要求（也就是创作指令），后续我将发送这"
    u"段"
    u"创作指令和标题给你，以便进一步创作大纲或直接创作文章。现在请直接返回简要精确的创作指令，谢谢。\r\n\r\n"
    u"注"
    u"意，创作指令不需要篇幅、字数等的限制提示，并且绝对不能返回任何与创作指令无关的说明、提示、好的之类的话"
    u"语"
    u"。";
const WideText FiveTitles[] = {u"【离线】春天的新视角", u"【离线】春天，你需要知道的事",
                               u"【离线】春天深度解读", u"【离线】春天背后的故事", u"【离线】春天全面指南"};

WideText Json(const nlohmann::json& value) {
    return FromUtf8(value.get<std::string>());
}

QWidget* Native(const plat::Window& window) {
    return static_cast<QWidget*>(window.nativeWidget());
}

class CreationStepsRealInput : public RelayWindowTest {
protected:
    [[nodiscard]] TextArray titleItems() const {
        TextArray texts;
        for (int i = 0; i < w->MainTitleBox.items.count(); ++i)
            texts.push_back(w->MainTitleBox.GetItemText(i));
        return texts;
    }
};

// A left click on "改变标题": one frame with the exact prompt, the proposal on the topic panel,
// and a click on the panel takes it into the main title.
TEST_F(CreationStepsRealInput, LeftClickChangesTheTitle) {
    Open();
    ASSERT_EQ(w->ChangeTitleButton.GetText(), u"改变标题");
    Click(w->ChangeTitleButton);
    const auto frames = textFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Json(frames[0].fields["prompt"]), ChangeTitlePrompt);
    EXPECT_EQ(frames[0].fields["modelIndex"].get<int>(), 0);
    EXPECT_NE(frames[0].clientId, 0);
    EXPECT_EQ(w->TopicPanel.GetText(), u"改变的标题：【离线】春天的新视角 (点击使用该标题)");
    EXPECT_EQ(fake->sounds, std::vector<int>{526});
    EXPECT_TRUE(fake->messageBoxes.empty());
    EXPECT_EQ(w->MainTitleBox.GetText(), u"春天");

    Click(Native(w->TopicPanel.surface().window()));
    EXPECT_EQ(w->MainTitleBox.GetText(), u"【离线】春天的新视角");
    EXPECT_EQ(w->TopicPanel.GetText(), u"创作标题");
    // Nothing left to take: a second click changes nothing.
    w->MainTitleBox.SetText(u"夏天");
    Click(Native(w->TopicPanel.surface().window()));
    EXPECT_EQ(w->MainTitleBox.GetText(), u"夏天");
    EXPECT_EQ(textFrames().size(), 1u);
}

// A right click asks for five titles; all five follow the old title in the list.
TEST_F(CreationStepsRealInput, RightClickAsksForFiveTitles) {
    Open();
    Click(w->ChangeTitleButton, Qt::RightButton);
    const auto frames = textFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(Json(frames[0].fields["prompt"]).contains(u"5个新标题"));
    EXPECT_EQ(w->TopicPanel.GetText(), u"改变的标题：【离线】春天的新视角 (更多标题在主标题弹出列表)");
    TextArray expected{u"春天"};
    for (const WideText& title : FiveTitles) expected.push_back(title);
    EXPECT_EQ(titleItems(), expected);
    EXPECT_EQ(fake->sounds, std::vector<int>{526});
}

// The requirements button (offline): the exact prompt, the answer in the box and its history.
TEST_F(CreationStepsRealInput, RequirementsButtonFillsTheBox) {
    Open();
    ASSERT_EQ(w->RequirementsButton.GetText(), u"生成\r\n创作\r\n要求");
    Click(w->RequirementsButton);
    const auto frames = textFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Json(frames[0].fields["prompt"]), RequirementsPrompt);
    EXPECT_FALSE(w->RequirementsBox.GetText().empty());
    ASSERT_EQ(w->RequirementsHistory.count(), 1);
    EXPECT_EQ(w->RequirementsBox.GetItemText(0), w->RequirementsHistory[0]);
    EXPECT_EQ(w->RequirementsButton.GetText(), u"生成\r\n创作\r\n要求");
    EXPECT_EQ(w->CreationPanel.GetText(), u"开始创作");
    EXPECT_EQ(fake->sounds, std::vector<int>{526});
}

// A scripted, delayed answer: a second click while the first waits plays 524 and sends nothing;
// the answer is cleaned into the box and kept in the list with a literal backslash and n.
TEST_F(CreationStepsRealInput, SecondRequirementsClickWhileWaiting) {
    Open(test_support::ScriptConfigJson(R"([{"answer": "创作指令：x\r\ny", "delayMs": 1500}])"));
    WideText captionSeen;
    When second([&] { return w->RequirementsButton.GetText() != u"生成\r\n创作\r\n要求"; },
                [&] {
                    captionSeen = w->RequirementsButton.GetText();
                    Click(w->RequirementsButton);
                });
    Click(w->RequirementsButton);
    EXPECT_TRUE(second.done);
    EXPECT_EQ(captionSeen, u"生成\r\n创作\r\n要求\r\n中..");
    EXPECT_EQ(fake->sounds, (std::vector<int>{524, 526}));
    ASSERT_EQ(textFrames().size(), 1u);
    EXPECT_EQ(Json(textFrames()[0].fields["prompt"]), RequirementsPrompt);
    EXPECT_EQ(w->RequirementsBox.GetText(), u"x\r\ny");
    EXPECT_EQ(w->RequirementsBox.GetItemText(0), u"x\\ny");
    EXPECT_EQ(w->RequirementsButton.GetText(), u"生成\r\n创作\r\n要求");
    EXPECT_EQ(w->CreationPanel.GetText(), u"开始创作");
}

// Typed keys reach the requirement box as typed; a text the box writes from its list has its
// backslash-n pairs turned into line breaks.
TEST_F(CreationStepsRealInput, RequirementTextLineBreaks) {
    Open();
    QWidget* edit = Native(w->RequirementsBox.editPart().window());
    ASSERT_NE(edit, nullptr);
    // The host holds the multi-line editor that takes the keys.
    if (auto* editor = edit->findChild<QPlainTextEdit*>()) edit = editor;
    Click(edit);
    // A key without a Latin key code carries its text, as an input method delivers it.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString::fromUtf8("甲"), Qt::NoModifier);
    QTest::keyClicks(edit, QString::fromUtf8(R"(\ny)"));
    ProcessPendingMessages();
    EXPECT_EQ(w->RequirementsBox.GetText(), u"甲\\ny");
    w->RequirementsBox.SetItemsText(u"x\\ny\r\n甲\\n乙\\n");
    w->RequirementsBox.SelectItem(0);
    EXPECT_EQ(w->RequirementsBox.GetText(), u"x\r\ny");
    w->RequirementsBox.SelectItem(1);
    EXPECT_EQ(w->RequirementsBox.GetText(), u"甲\r\n乙\r\n");
}

}  // namespace
