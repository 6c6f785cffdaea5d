// The main window's title and requirement steps against the real relay service (offline or scripted
// back end): its members are made as real controls inside a plain form that stands in for the built
// window, so that each test sets up only the lists it needs.
#include <gtest/gtest.h>

#include <QTimer>
#include <array>
#include <chrono>
#include <memory>
#include <thread>

#include "app/main_window.h"
#include "app/option_lists.h"
#include "creation/requirements.h"
#include "creation/system_prompt.h"
#include "creation/titles.h"
#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "relay/relay_frame.h"
#include "support/relay_child.h"
#include "support/task_statements.h"
#include "tests/app/relay_window_fixture.h"
#include "util/escapes.h"
#include "util/globals.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"

namespace {

const WideText ChangeSpringPrompt =
    u"基于您的角色身份，请帮我根据原标题重新拟定一个新标题，以符合接下来要创作的文章。直接返回新标题即可，不"
    u"需要书名号，"
    u"不要有其它表述。原标题是：春天";
const WideText NoReplyText = u"创作主题：《智谱Flash》调用生文接口失败！服务器没有回复，请稍后重试。";

WideText Json(const nlohmann::json& value) {
    return FromUtf8(value.get<std::string>());
}

// Keeps the fake's boxes and sounds but lets the waits take real time (scripted delays).
void UseRealSleeps(plat::FakeOutsideWorld& fake) {
    hooks::SetSleep([&fake](int milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
        if (plat::IsUiThread()) fake.tick += std::max(milliseconds, 0);
    });
}

// The data folder is set before the window is made, and unset after it went.
class DataFolderForTest {
public:
    DataFolderForTest() { setenv("QUORELLA_DATA_DIR", folder.path().c_str(), 1); }
    ~DataFolderForTest() { unsetenv("QUORELLA_DATA_DIR"); }
    DataFolderForTest(const DataFolderForTest&) = delete;
    DataFolderForTest& operator=(const DataFolderForTest&) = delete;

    test_support::TestFolder folder;
};

}  // namespace

class CreationStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RelayServerAddress.clear();
        SetRelayTestOverride(0, {});
        form = plat::Window::createForm(1320, 720, nullptr);
        form.show(true);
        int id = 1000;
        auto make = [&](ControlFrame& control, int height = 30) {
            ASSERT_TRUE(control.Create(form, 10, 10 + (id - 1000) * 2, 300, height, id));
            ++id;
        };
        auto list = [&](rg_KorvaneZuGeKuang1& box, const WideText& items) {
            box.SetItemsText(items);
            box.SelectItem(0);
            make(box);
        };
        list(creationType, u"文章\r\n新闻稿");
        for (auto* box : {&role, &style, &domain, &purpose, &interaction}) list(*box, u"无\r\n甲。\r\n乙。");
        for (auto& box : w->AudienceBoxes) list(box, u"无\r\n女性\r\n教师");
        list(model, u"智谱Flash||2\r\n智谱Air(测试)||2");
        mainTitle.SetMode(1);
        make(mainTitle);
        mainTitle.SelectItemByText(u"春天");
        make(topicPanel);
        topicPanel.SetText(u"创作主题");
        make(topicUseReference);
        changeButton.SetText(u"改变标题");
        shortenButton.SetText(u"缩短标题");
        shortenButton.integerTag = TitleShorten;
        expandButton.SetText(u"扩展标题");
        expandButton.integerTag = TitleExpand;
        referenceButton.SetText(u"参考文档生成标题");
        referenceButton.integerTag = TitleFromReference;
        for (auto* button : {&changeButton, &shortenButton, &expandButton, &referenceButton})
            make(*button, 40);
        requirementsButton.SetText(RequirementsButtonText);
        make(requirementsButton, 60);
        requirements.SetMode(1);
        requirements.SetMultiLine();
        make(requirements, 90);
        list(requirementStyle, u"普通\r\n简要精确\r\n详细步骤");
        requirementStyle.SelectItem(1);
        make(requirementsUseReference);
        make(creationPanel);
        creationPanel.SetText(u"开始创作");
        // The window starts with a sample reference document.
        reference.clear();
    }

    void TearDown() override {
        fake.reset();
        w.reset();
        if (form.exists()) form.destroy();
        ProcessPendingMessages();
        SetRelayTestOverride(0, {});
        RelayServerAddress.clear();
    }

    // The offline relay, or the script when one is given; the fake outside world from then on.
    void Connect(const std::string& script = {}) {
        relay = std::make_unique<test_support::RelayChild>(
            data.folder,
            script.empty() ? test_support::RelayConfigJson() : test_support::ScriptConfigJson(script));
        ASSERT_TRUE(relay->running());
        // The card as the window's first activation makes it, which starts the connection.
        SetRelayTestOverride(relay->relayPort(), FromUtf8(relay->infoFileAddress()));
        const int width = 523;
        const int height = 236;
        ASSERT_TRUE(
            w->RelayHolder.Create(form, 1320 / 2 - width / 2, 720 / 2 - height / 2, width, height, 65535));
        ASSERT_TRUE(w->RelayHolder.Connection.IsConnected());
        fake = std::make_unique<plat::FakeOutsideWorld>();
        // Virtual time would run out the 420 s wait in a moment on a busy machine.
        UseRealSleeps(*fake);
    }
    // The fake clock from here on: a wait without an answer ends after 420,000 virtual ms at once.
    void UseVirtualTime() {
        fake.reset();
        fake = std::make_unique<plat::FakeOutsideWorld>();
    }

    void titles(rg_KorvaneAnNiu1& sender, int32_t mode = 0) { w->GenerateTitles(&sender, mode); }
    void generateRequirements() { w->GenerateRequirements(&requirementsButton, 0); }
    // The audience box of a trait in the prompt's numbering (the window declares them in screen order).
    rg_KorvaneZuGeKuang1& audience(size_t promptIndex) {
        for (size_t i = 0; i < AudienceLists.size(); ++i)
            if (WideText(AudienceLists[i].caption) == AudienceTraitOrder[promptIndex])
                return w->AudienceBoxes[i];
        ADD_FAILURE() << "no box for trait " << promptIndex;
        return w->AudienceBoxes[0];
    }
    [[nodiscard]] std::vector<test_support::RecordedFrame> textFrames() const {
        return relay ? relay->framesWithCommand(RelayTextCommand)
                     : std::vector<test_support::RecordedFrame>{};
    }
    [[nodiscard]] TextArray titleItems() const {
        TextArray texts;
        for (int i = 0; i < mainTitle.items.count(); ++i) texts.push_back(mainTitle.GetItemText(i));
        return texts;
    }

    DataFolderForTest data;
    plat::Window form;
    std::unique_ptr<rg_ZhuChuangKouLei> w = std::make_unique<rg_ZhuChuangKouLei>();
    rg_KorvaneZuGeKuang1& creationType = w->CreationTypeBox;
    rg_KorvaneZuGeKuang1& role = w->RoleBox;
    rg_KorvaneZuGeKuang1& style = w->StyleBox;
    rg_KorvaneZuGeKuang1& domain = w->DomainBox;
    rg_KorvaneZuGeKuang1& purpose = w->PurposeBox;
    rg_KorvaneZuGeKuang1& interaction = w->InteractionBox;
    rg_KorvaneZuGeKuang1& model = w->ModelBox;
    rg_KorvaneZuGeKuang1& mainTitle = w->MainTitleBox;
    rg_KorvaneZuGeKuang1& requirements = w->RequirementsBox;
    rg_KorvaneZuGeKuang1& requirementStyle = w->RequirementStyleBox;
    rg_KorvaneXuanZhongKuang9& audienceCheck = w->AudienceCheck;
    rg_KorvaneXuanZhongKuang9& topicUseReference = w->TopicUseReferenceCheck;
    rg_KorvaneXuanZhongKuang9& requirementsUseReference = w->RequirementsUseReferenceCheck;
    rg_KorvaneBiaoQian3& topicPanel = w->TopicPanel;
    rg_KorvaneBiaoQian3& creationPanel = w->CreationPanel;
    rg_KorvaneAnNiu1& changeButton = w->ChangeTitleButton;
    rg_KorvaneAnNiu1& shortenButton = w->ShortenTitleButton;
    rg_KorvaneAnNiu1& expandButton = w->ExpandTitleButton;
    rg_KorvaneAnNiu1& referenceButton = w->TitleFromReferenceButton;
    rg_KorvaneAnNiu1& requirementsButton = w->RequirementsButton;
    WideText& reference = w->ReferenceDocument;
    TextArray& titleHistory = w->TitleHistory;
    TextArray& requirementsHistory = w->RequirementsHistory;
    std::unique_ptr<test_support::RelayChild> relay;
    std::unique_ptr<plat::FakeOutsideWorld> fake;
};

// The defaults and a click on "改变标题": the exact frame, the proposal, the list, and the click on
// the topic panel that takes the proposal over.
TEST_F(CreationStepsTest, ChangeTitleAgainstTheOfflineRelay) {
    Connect();
    titles(changeButton);
    const auto frames = textFrames();
    ASSERT_EQ(frames.size(), 1u);
    const auto& fields = frames[0].fields;
    EXPECT_EQ(Json(fields["prompt"]), ChangeSpringPrompt);
    EXPECT_EQ(Json(fields["systemPrompt"]), TaskForArticle);
    EXPECT_TRUE(fields["earlierUserMessages"].empty());
    EXPECT_TRUE(fields["earlierAnswers"].empty());
    EXPECT_EQ(fields["modelIndex"].get<int>(), 0);
    EXPECT_NE(frames[0].clientId, 0);
    const WideText payload = ChangeSpringPrompt + FieldSeparator + TaskForArticle + FieldSeparator +
                             FieldSeparator + FieldSeparator + u"0" + FieldSeparator;
    EXPECT_EQ(frames[0].size, 20u + 2u * payload.size());
    EXPECT_EQ(topicPanel.GetText(), u"改变的标题：【离线】春天的新视角 (点击使用该标题)");
    EXPECT_EQ(fake->sounds, std::vector<int>{526});
    EXPECT_TRUE(fake->messageBoxes.empty());
    EXPECT_EQ(titleItems(), (TextArray{u"春天", u"【离线】春天的新视角"}));
    EXPECT_EQ(mainTitle.GetText(), u"春天");

    w->TakeProposedTitle();
    EXPECT_EQ(mainTitle.GetText(), u"【离线】春天的新视角");
    EXPECT_EQ(topicPanel.GetText(), u"创作标题");
    EXPECT_TRUE(topicPanel.textTag.empty());
    w->TakeProposedTitle();  // nothing proposed any more
    EXPECT_EQ(mainTitle.GetText(), u"【离线】春天的新视角");
}

// A right click asks for five titles; the list starts with the title the user started from.
TEST_F(CreationStepsTest, FiveTitlesInAnswerOrder) {
    Connect();
    titles(changeButton, 5);
    const auto frames = textFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(Json(frames[0].fields["prompt"]).contains(u"重新拟定5个新标题"));
    EXPECT_EQ(titleItems(),
              (TextArray{u"春天", u"【离线】春天的新视角", u"【离线】春天，你需要知道的事",
                         u"【离线】春天深度解读", u"【离线】春天背后的故事", u"【离线】春天全面指南"}));
    EXPECT_EQ(topicPanel.GetText(), u"改变的标题：【离线】春天的新视角 (更多标题在主标题弹出列表)");
    EXPECT_EQ(topicPanel.textTag, u"【离线】春天的新视角");
    EXPECT_EQ(fake->sounds, std::vector<int>{526});
    // Shortening the same title once more keeps the history free of copies.
    titles(shortenButton);
    EXPECT_EQ(Json(textFrames().back().fields["prompt"]),
              u"基于您的角色身份，请帮我根据原标题精准缩短为一个新标题，不能偏离原标题，以符合接下来要创作的"
              u"文章。直接返回新"
              u"标题即可，不需要书名号，不要有其它表述。原标题是：春天");
    EXPECT_EQ(titleItems().front(), u"春天");
    EXPECT_EQ(titleItems().count(), 7);
}

// Input problems tell the user and send nothing.
TEST_F(CreationStepsTest, InputProblemsSendNothing) {
    Connect();
    struct Row {
        const char* name;
        WideText title;
        int which;  // 0 shorten, 1 from reference, 2 requirements
        WideText text;
    } rows[] = {
        {"shorten without a title", u"", 0, u"主标题为空的情况下无法缩短标题"},
        {"reference button without a reference", u"春天", 1,
         u"请在参考文档中输入内容，才能基于参考文档生成新标题"},
        {"requirements without a title", u"", 2, u"主标题不能为空！"},
    };
    for (const auto& row : rows) {
        fake->sounds.clear();
        fake->messageBoxes.clear();
        mainTitle.SelectItemByText(row.title);
        if (row.which == 0) titles(shortenButton);
        if (row.which == 1) titles(referenceButton);
        if (row.which == 2) generateRequirements();
        EXPECT_EQ(fake->sounds, std::vector<int>{525}) << row.name;
        ASSERT_EQ(fake->messageBoxes.size(), 1u) << row.name;
        EXPECT_EQ(fake->messageBoxes[0].text, row.text) << row.name;
        EXPECT_EQ(fake->messageBoxes[0].caption, u"信息:") << row.name;
        EXPECT_EQ(fake->messageBoxes[0].flags, plat::message_box::IconInformation) << row.name;
    }
    EXPECT_EQ(requirementsButton.GetText(), RequirementsButtonText);
    EXPECT_TRUE(textFrames().empty());
    EXPECT_TRUE(titleHistory.empty());
}

// The reference button works without a title and always sends the reference; the check box adds it
// to the other kinds only when there is a reference.
TEST_F(CreationStepsTest, ReferenceDocumentInTitlePrompts) {
    Connect();
    mainTitle.SelectItemByText(u"");
    reference = u"R";
    titles(referenceButton);
    ASSERT_EQ(textFrames().size(), 1u);
    EXPECT_EQ(Json(textFrames()[0].fields["prompt"]),
              u"基于您的角色身份，请帮我根据参考文档拟定一个新标题，以符合接下来要创作的文章。直接返回新标题"
              u"即可，不需要书名"
              u"号，不要有其它表述。\r\n\r\n以下是参考文档：\r\nR");
    EXPECT_EQ(titleItems(), TextArray{u"【离线】R的新视角"});

    mainTitle.SelectItemByText(u"春天");
    topicUseReference.SetChecked(1);
    reference.clear();
    titles(changeButton);
    EXPECT_EQ(Json(textFrames().back().fields["prompt"]), ChangeSpringPrompt);
    reference = u"R";
    titles(expandButton);
    EXPECT_TRUE(Json(textFrames().back().fields["prompt"])
                    .startsWith(u"基于您的角色身份，请帮我根据原标题和参考文档扩展出一个更长新标题"));
    EXPECT_TRUE(
        Json(textFrames().back().fields["prompt"]).endsWith(u"原标题是：春天\r\n\r\n以下是参考文档：\r\nR"));
}

// The system prompt follows the definition controls, and the model index the model box.
TEST_F(CreationStepsTest, SystemPromptAndModelFromTheControls) {
    Connect();
    role.SelectItem(1);
    audienceCheck.SetChecked(1);
    audience(1).SelectItem(1);  // 性别 in the prompt order
    audience(19).SelectItem(2);
    model.SelectItem(-1);
    titles(changeButton);
    ASSERT_EQ(textFrames().size(), 1u);
    EXPECT_EQ(Json(textFrames()[0].fields["systemPrompt"]),
              TaskForArticle + u"你的角色定位为甲。你创作的文章主要受众群体是： 1.女性 2.教师");
    EXPECT_EQ(textFrames()[0].fields["modelIndex"].get<int>(), -1);
    EXPECT_EQ(w->BuildSystemPrompt(), Json(textFrames()[0].fields["systemPrompt"]));
}

// RequestText on its own: a given system prompt (empty too) goes as given, the lists keep their
// empty elements, and an empty answer names the model without its parenthesised note.
TEST_F(CreationStepsTest, RequestTextFields) {
    Connect(R"([{"match": "忙", "answer": "", "message": "模型繁忙"}])");
    WideText message = u"stale";
    const WideText answer = w->RequestText(u"", WideText{}, {u"a", u"", u"c"}, {u"x"}, message);
    EXPECT_FALSE(answer.empty());
    EXPECT_TRUE(message.empty());
    const auto frames = textFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Json(frames[0].fields["prompt"]), u"");
    EXPECT_EQ(Json(frames[0].fields["systemPrompt"]), u"");
    EXPECT_EQ(frames[0].fields["earlierUserMessages"].size(), 3u);
    const WideText payload = FieldSeparator + FieldSeparator + u"a" + ListSeparator + ListSeparator + u"c" +
                             FieldSeparator + u"x" + FieldSeparator + u"0" + FieldSeparator;
    EXPECT_EQ(frames[0].size, 20u + 2u * payload.size());

    model.SetItemsText(u"智谱Air(测试)||2");
    model.SelectItem(0);
    EXPECT_TRUE(w->RequestText(u"忙", std::nullopt, {}, {}, message).empty());
    EXPECT_EQ(message, u"《智谱Air》模型繁忙");
}

// The relay is not running: the reason comes with the model's name, nothing changes.
TEST_F(CreationStepsTest, TitleStepWithoutConnection) {
    plat::FakeOutsideWorld world;
    titleHistory = {u"旧"};
    titles(changeButton);
    EXPECT_EQ(topicPanel.GetText(), u"创作主题：《智谱Flash》请先连接");
    EXPECT_EQ(world.sounds, std::vector<int>{525});
    ASSERT_EQ(world.messageBoxes.size(), 1u);
    EXPECT_EQ(world.messageBoxes[0].caption, u"改变标题失败");
    EXPECT_EQ(world.messageBoxes[0].text, u"《智谱Flash》请先连接");
    EXPECT_EQ(titleHistory, TextArray{u"旧"});
    EXPECT_TRUE(topicPanel.textTag.empty());
}

// Answers the script chooses: cleaning of one title, markers only, and odd texts in the list.
TEST_F(CreationStepsTest, TitleAnswersAreCleaned) {
    Connect(R"([{"match": "甲", "answer": "\n\n**标题：** 春天来了\n说明"},
                {"match": "乙", "answer": "《春天》"},
                {"match": "丙", "answer": "** 标题： **\n第二行"},
                {"match": "丁", "answer": "1. a|b\r\n2. [-]\r\n3. x[#数据分隔符#]y\r\n\r\n"}])");
    struct Row {
        WideText title;
        int32_t mode;
        WideText panel;
        std::vector<int> sounds;
    } rows[] = {
        {u"甲", 0, u"改变的标题：春天来了 (点击使用该标题)", {526}},
        {u"乙", 0, u"改变的标题：春天 (点击使用该标题)", {526}},
        {u"丙", 0, u"创作主题：", {525}},
        {u"丁", 5, u"改变的标题：a|b (更多标题在主标题弹出列表)", {526}},
    };
    for (const auto& row : rows) {
        fake->sounds.clear();
        mainTitle.SelectItemByText(row.title);
        titles(changeButton, row.mode);
        EXPECT_EQ(topicPanel.GetText(), row.panel) << ToUtf8(row.title);
        EXPECT_EQ(fake->sounds, row.sounds) << ToUtf8(row.title);
    }
    // Markers only: a failure box with the (empty) relay message under the kind's caption.
    ASSERT_EQ(fake->messageBoxes.size(), 1u);
    EXPECT_EQ(fake->messageBoxes[0].caption, u"改变标题失败");
    EXPECT_EQ(fake->messageBoxes[0].text, u"");
    // The relay keeps one separator at most, so the third line arrives without it.
    EXPECT_EQ(titleHistory.front(), u"丁");
    EXPECT_EQ(titleHistory[1], u"a|b");
    EXPECT_EQ(titleHistory[2], u"[-]");
    EXPECT_EQ(titleHistory.count(), 8);
    for (const WideText& title : titleHistory) EXPECT_FALSE(title.contains(FieldSeparator));
    EXPECT_EQ(mainTitle.GetText(), u"丁");
    // The same first title again leaves the history as it was.
    const TextArray before = titleHistory;
    w->AddTitleToHistory(u"丁");
    EXPECT_EQ(titleHistory, before);
}

// A relay that never answers (virtual time) and one that closes: the same failure text.
TEST_F(CreationStepsTest, TitleStepNoReplyAndClose) {
    Connect(R"([{"match": "春天", "action": "none"}, {"match": "夏天", "action": "close"}])");
    UseVirtualTime();
    const int64_t before = fake->tick;
    titles(changeButton);
    EXPECT_GT(fake->tick - before, 420'000);
    EXPECT_EQ(topicPanel.GetText(), NoReplyText);
    EXPECT_EQ(fake->sounds, std::vector<int>{525});
    UseRealSleeps(*fake);
    fake->sounds.clear();
    mainTitle.SelectItemByText(u"夏天");
    const int64_t closeStart = fake->tick;
    const auto started = std::chrono::steady_clock::now();
    titles(changeButton);
    EXPECT_LT(fake->tick - closeStart, 60'000);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(topicPanel.GetText(), NoReplyText);
    EXPECT_EQ(fake->sounds, std::vector<int>{525});
    EXPECT_TRUE(titleHistory.empty());
}

// The requirement step with the default style: exact prompt, cleaned answer in the box, the
// escaped text in the list.
TEST_F(CreationStepsTest, RequirementsFromTheScript) {
    Connect(R"([{"match": "春天", "answer": "创作指令：x\r\ny"}])");
    generateRequirements();
    ASSERT_EQ(textFrames().size(), 1u);
    EXPECT_EQ(Json(textFrames()[0].fields["prompt"]),
              u"基于您的角色身份，请帮我根据主标题\"春天\"生成一段简要精确的创作要求（也就是创作指令），后续"
              u"我将发送这段创作"
              u"指令和标题给你，以便进一步创作大纲或直接创作文章。现在请直接返回简要精确的创作指令，谢谢。\r"
              u"\n\r\n注意，创作"
              u"指令不需要篇幅、字数等的限制提示，并且绝对不能返回任何与创作指令无关的说明、提示、好的之类的"
              u"话语。");
    // The multi-line edit part hands its breaks back as bare line feeds.
    WideText shown = requirements.GetText();
    NormalizeLineBreaks(shown, u"\r\n");
    EXPECT_EQ(shown, u"x\r\ny");
    ASSERT_EQ(requirements.items.count(), 1);
    EXPECT_EQ(requirements.GetItemText(0), u"x\\ny");
    EXPECT_EQ(requirementsHistory, TextArray{u"x\\ny"});
    EXPECT_EQ(creationPanel.GetText(), u"开始创作");
    EXPECT_EQ(requirementsButton.GetText(), RequirementsButtonText);
    EXPECT_EQ(fake->sounds, std::vector<int>{526});

    // A second run from the offline answers puts its text in front; the reference goes along.
    requirementsUseReference.SetChecked(1);
    reference = u"参考";
    requirementStyle.SelectItem(2);
    generateRequirements();
    const WideText prompt = Json(textFrames().back().fields["prompt"]);
    EXPECT_TRUE(prompt.contains(u"根据主标题\"春天\"和参考文档生成一段具有详细步骤的创作要求"));
    EXPECT_TRUE(prompt.endsWith(u"\r\n\r\n以下是参考文档：\r\n参考"));
    ASSERT_EQ(requirements.items.count(), 2);
    EXPECT_EQ(requirements.GetItemText(1), u"x\\ny");
    EXPECT_TRUE(requirements.GetItemText(0).contains(u"\\n"));
    EXPECT_FALSE(requirements.GetItemText(0).contains(u"\r"));
}

// While the answer is on its way the button is the running flag: a second click only beeps.
TEST_F(CreationStepsTest, RequirementsRefuseASecondStart) {
    Connect(R"([{"match": "春天", "answer": "慢", "delayMs": 800}])");
    WideText captionDuringWait;
    QTimer::singleShot(100, [&] {
        captionDuringWait = requirementsButton.GetText();
        generateRequirements();
    });
    generateRequirements();
    EXPECT_EQ(captionDuringWait, RequirementsButtonBusyText);
    EXPECT_EQ(fake->sounds, (std::vector<int>{524, 526}));
    EXPECT_EQ(textFrames().size(), 1u);
    EXPECT_EQ(requirements.GetText(), u"慢");
}

// An empty answer with the relay's message: the reason shows, the button comes back, nothing kept.
TEST_F(CreationStepsTest, RequirementsFailure) {
    Connect(R"([{"match": "春天", "answer": "", "message": "模型繁忙"}])");
    requirements.SelectItemByText(u"原有要求");
    generateRequirements();
    EXPECT_EQ(creationPanel.GetText(), u"开始创作：《智谱Flash》模型繁忙");
    EXPECT_EQ(fake->sounds, std::vector<int>{525});
    ASSERT_EQ(fake->messageBoxes.size(), 1u);
    EXPECT_EQ(fake->messageBoxes[0].caption, u"生成创作要求失败");
    EXPECT_EQ(fake->messageBoxes[0].text, u"《智谱Flash》模型繁忙");
    EXPECT_EQ(requirementsButton.GetText(), RequirementsButtonText);
    EXPECT_EQ(requirements.GetText(), u"原有要求");
    EXPECT_TRUE(requirementsHistory.empty());
}

// A reference of a megabyte goes out whole; an answer of 10,000 lines fills the list with all of them.
TEST_F(CreationStepsTest, LargeReferenceAndLongAnswer) {
    std::string lines;
    for (int i = 0; i < 10'000; ++i) lines += "标题" + std::to_string(i) + "\\r\\n";
    Connect(R"([{"match": "5个新标题", "answer": ")" + lines + R"("}])");
    reference = WideText(std::u16string(500'000, u'参'));
    mainTitle.SelectItemByText(u"");
    titles(referenceButton);
    ASSERT_EQ(textFrames().size(), 1u);
    EXPECT_TRUE(Json(textFrames()[0].fields["prompt"]).endsWith(reference));
    EXPECT_EQ(fake->sounds, std::vector<int>{526});
    titles(referenceButton, 5);
    EXPECT_EQ(titleHistory.count(), 10'001);
    EXPECT_EQ(titleHistory.front(), u"标题0");
    EXPECT_EQ(mainTitle.items.count(), 10'001);
    EXPECT_EQ(topicPanel.textTag, u"标题0");
}

// The window closes while a step waits: no box and no sound when the answer comes.
using TitleStepOnTheBuiltWindow = RelayWindowTest;
TEST_F(TitleStepOnTheBuiltWindow, ClosedWhileWaitingStaysSilent) {
    Open(
        test_support::ScriptConfigJson(R"([{"match": "春天", "answer": "", "message": "迟到", "delayMs": 500},
                              {"match": "春天", "answer": "", "message": "迟到", "delayMs": 500}])"));
    w->TitleHistory.clear();
    When close([&] { return w->TopicPanel.GetText().startsWith(u"创作主题：改变中.."); },
               [&] { w->Destroy(); });
    w->GenerateTitles(&w->ChangeTitleButton, 0);
    EXPECT_TRUE(close.done);
    EXPECT_FALSE(w->WindowExists());
    EXPECT_TRUE(fake->sounds.empty());
    EXPECT_TRUE(fake->messageBoxes.empty());
    EXPECT_TRUE(w->TitleHistory.empty());
}
