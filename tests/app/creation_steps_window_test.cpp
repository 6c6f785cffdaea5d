// The main window's text requests and title and requirement steps, on its own members, against
// the offline relay. The UI builder is not part of this branch: the test gives the members the
// lists, captions and title tags the builder gives them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/main_window.h"
#include "app/option_lists.h"
#include "creation/requirements.h"
#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "relay/relay_frame.h"
#include "support/relay_child.h"
#include "support/task_statements.h"
#include "util/globals.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"

namespace {

WideText Json(const nlohmann::json& value) {
    return FromUtf8(value.get<std::string>());
}

void Fill(rg_KorvaneZuGeKuang1& box, const WideText& items, int32_t selected = 0) {
    box.SetItemsText(items);
    box.SelectItem(selected);
}

class MainWindowCreationSteps : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QUORELLA_DATA_DIR", data.path().c_str(), 1);
        w = std::make_unique<rg_ZhuChuangKouLei>();
        Fill(w->CreationTypeBox, CreationTypeList);
        Fill(w->RoleBox, RoleList);
        Fill(w->StyleBox, StyleList);
        Fill(w->DomainBox, DomainList);
        Fill(w->PurposeBox, PurposeList);
        Fill(w->InteractionBox, InteractionList);
        for (size_t i = 0; i < AudienceLists.size(); ++i) Fill(w->AudienceBoxes[i], AudienceLists[i].items);
        Fill(w->ModelBox, ModelList);
        Fill(w->RequirementStyleBox, RequirementStyleList, 1);
        w->MainTitleBox.SetMode(1);
        w->MainTitleBox.SelectItemByText(u"春天");
        w->RequirementsBox.SetMode(1);
        w->ChangeTitleButton.SetText(u"改变标题");
        w->ShortenTitleButton.SetText(u"缩短标题");
        w->ShortenTitleButton.integerTag = 1;
        w->ExpandTitleButton.SetText(u"扩展标题");
        w->ExpandTitleButton.integerTag = 2;
        w->TitleFromReferenceButton.SetText(u"参考文档生成标题");
        w->TitleFromReferenceButton.integerTag = 3;
        w->RequirementsButton.SetText(RequirementsButtonText);
        w->ReferenceDocument.clear();
    }
    void TearDown() override {
        fake.reset();
        w.reset();
        if (form.exists()) form.destroy();
        ProcessPendingMessages();
        SetRelayTestOverride(0, {});
        RelayServerAddress.clear();
        unsetenv("QUORELLA_DATA_DIR");
    }

    // The holder's card as the first activation makes it, connected to the offline relay.
    void Connect() {
        relay = std::make_unique<test_support::RelayChild>(data, test_support::RelayConfigJson());
        ASSERT_TRUE(relay->running());
        SetRelayTestOverride(relay->relayPort(), FromUtf8(relay->infoFileAddress()));
        form = plat::Window::createForm(1320, 720, nullptr);
        form.show(true);
        ASSERT_TRUE(w->RelayHolder.Create(form, 398, 242, 523, 236, 65535));
        ASSERT_TRUE(w->RelayHolder.Connection.IsConnected());
        fake = std::make_unique<plat::FakeOutsideWorld>();
        // Real waits: virtual time would run out the 420 s wait in a moment on a busy machine.
        hooks::SetSleep([this](int milliseconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
            if (plat::IsUiThread()) fake->tick += std::max(milliseconds, 0);
        });
    }

    [[nodiscard]] TextArray titleItems() const {
        TextArray texts;
        for (int i = 0; i < w->MainTitleBox.items.count(); ++i)
            texts.push_back(w->MainTitleBox.GetItemText(i));
        return texts;
    }

    test_support::TestFolder data;
    std::unique_ptr<rg_ZhuChuangKouLei> w;
    plat::Window form;
    std::unique_ptr<test_support::RelayChild> relay;
    std::unique_ptr<plat::FakeOutsideWorld> fake;
};

}  // namespace

// The defaults and "改变标题": one frame with the exact prompt and the bare task statement; the
// proposal, the list, and the topic panel's click.
TEST_F(MainWindowCreationSteps, ChangeTitleWithTheDefaults) {
    Connect();
    w->GenerateTitles(&w->ChangeTitleButton, 0);
    const auto frames = relay->framesWithCommand(RelayTextCommand);
    ASSERT_EQ(frames.size(), 1u);
    const WideText prompt =
        u"基于您的角色身份，请帮我根据原标题重新拟定一个新标题，以符合接下来要创作的文章。直接返回新标题即可"
        u"，不需要书名"
        u"号，不要有其它表述。原标题是：春天";
    EXPECT_EQ(Json(frames[0].fields["prompt"]), prompt);
    EXPECT_EQ(Json(frames[0].fields["systemPrompt"]), TaskForArticle);
    EXPECT_TRUE(frames[0].fields["earlierUserMessages"].empty());
    EXPECT_TRUE(frames[0].fields["earlierAnswers"].empty());
    EXPECT_EQ(frames[0].fields["modelIndex"].get<int>(), 0);
    EXPECT_NE(frames[0].clientId, 0);
    const WideText payload = prompt + FieldSeparator + TaskForArticle + FieldSeparator + FieldSeparator +
                             FieldSeparator + u"0" + FieldSeparator;
    EXPECT_EQ(frames[0].size, 20u + 2u * payload.size());
    EXPECT_EQ(w->TopicPanel.GetText(), u"改变的标题：【离线】春天的新视角 (点击使用该标题)");
    EXPECT_EQ(fake->sounds, std::vector<int>{526});
    EXPECT_EQ(titleItems(), (TextArray{u"春天", u"【离线】春天的新视角"}));
    w->TakeProposedTitle();
    EXPECT_EQ(w->MainTitleBox.GetText(), u"【离线】春天的新视角");

    // Five at once (the right click's mode); the first title starts the list.
    w->MainTitleBox.SelectItemByText(u"春天");
    w->GenerateTitles(&w->ChangeTitleButton, 5);
    EXPECT_TRUE(
        Json(relay->framesWithCommand(RelayTextCommand).back().fields["prompt"]).contains(u"5个新标题"));
    EXPECT_EQ(titleItems(),
              (TextArray{u"春天", u"【离线】春天的新视角", u"【离线】春天，你需要知道的事",
                         u"【离线】春天深度解读", u"【离线】春天背后的故事", u"【离线】春天全面指南"}));
    EXPECT_EQ(w->TopicPanel.GetText(), u"改变的标题：【离线】春天的新视角 (更多标题在主标题弹出列表)");
    // Another sender is not a title button.
    w->GenerateTitles(&w->CopyTitleButton, 0);
    EXPECT_EQ(relay->framesWithCommand(RelayTextCommand).size(), 2u);
}

// The audience boxes are declared in screen order; the prompt numbers them in its own order.
TEST_F(MainWindowCreationSteps, SystemPromptFromTheMembers) {
    auto box = [&](const char16_t* caption) -> rg_KorvaneZuGeKuang1& {
        for (size_t i = 0; i < AudienceLists.size(); ++i)
            if (WideText(AudienceLists[i].caption) == caption) return w->AudienceBoxes[i];
        return w->AudienceBoxes[0];
    };
    EXPECT_EQ(w->BuildSystemPrompt(), TaskForArticle);
    box(u"性别").SelectItem(2);
    EXPECT_EQ(w->BuildSystemPrompt(), TaskForArticle);
    w->AudienceCheck.SetChecked(1);
    EXPECT_EQ(w->BuildSystemPrompt(), TaskForArticle + u"你创作的文章主要受众群体是： 1.女性");
    box(u"地理位置").SelectItem(1);
    box(u"年龄群体").SelectItem(0);
    EXPECT_EQ(w->BuildSystemPrompt(), TaskForArticle + u"你创作的文章主要受众群体是： 1.女性 2.大都市居民");
    w->RoleBox.SelectItem(1);
    EXPECT_TRUE(w->BuildSystemPrompt().contains(
        u"你的角色定位为知识渊博的教授 - "
        u"擅长深入浅出地讲解各种学术理论和专业知识。你创作的文章主要受众群体是："));
}

// Requirements with the default style from the offline relay; without a connection the reason
// names the first model.
TEST_F(MainWindowCreationSteps, RequirementsAndHistories) {
    {
        plat::FakeOutsideWorld world;
        w->GenerateTitles(&w->ChangeTitleButton, 0);
        EXPECT_EQ(w->TopicPanel.GetText(), u"创作主题：《智谱Flash》请先连接");
        ASSERT_EQ(world.messageBoxes.size(), 1u);
        EXPECT_EQ(world.messageBoxes[0].caption, u"改变标题失败");
    }
    Connect();
    w->GenerateRequirements(&w->RequirementsButton, 0);
    const auto frames = relay->framesWithCommand(RelayTextCommand);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(Json(frames[0].fields["prompt"])
                    .startsWith(u"基于您的角色身份，请帮我根据主标题\"春天\"生成一段简要精确的创作要求"));
    EXPECT_EQ(w->CreationPanel.GetText(), u"开始创作");
    ASSERT_EQ(w->RequirementsHistory.count(), 1);
    EXPECT_EQ(w->RequirementsBox.GetItemText(0), w->RequirementsHistory[0]);
    EXPECT_TRUE(w->RequirementsHistory[0].contains(u"\\n"));
    EXPECT_EQ(fake->sounds, std::vector<int>{526});

    w->AddTitleToHistory(u"甲");
    w->AddTitleToHistory(u"乙");
    w->AddTitleToHistory(u"甲");
    EXPECT_EQ(w->TitleHistory, (TextArray{u"甲", u"乙"}));
    WideText text = u"一\r\n二";
    w->AddRequirementToHistory(text);
    EXPECT_EQ(text, u"一\\n二");
    EXPECT_EQ(w->RequirementsHistory.front(), u"一\\n二");
}
