#include "app/main_window_events.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "app/main_window.h"
#include "article/answer_to_html.h"
#include "article/article_edits.h"
#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/fake/fake_outside_world.h"
#include "util/globals.h"
#include "util/text_codec.h"
#include "widgets/window_helpers.h"
#include "windows/input_box_frame.h"

namespace {

TEST(PopupPlacement, RightAlignedNeverLeftOfZero) {
    EXPECT_EQ(PopupLeftForButton(469, 25, 632), 0);
    EXPECT_EQ(PopupLeftForButton(575, 31, 378), 228);
}

class MainWindowEvents : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetDpiScaleForTesting(1.0);
        ResetScaleByDpiForTesting();
        InputBoxStandInHook() = [this](const WideText& title, const WideText& text,
                                       uint32_t) -> std::optional<int> {
            dialogs.push_back(title + u"|" + text);
            return 1;
        };
        window = std::make_unique<rg_ZhuChuangKouLei>();
        ASSERT_TRUE(window->CreateForm());
        // The first activation's disclaimer is not what these tests look at.
        dialogs.clear();
    }
    void TearDown() override {
        if (window) window->Destroy();
        window.reset();
        InputBoxStandInHook() = nullptr;
        plat::SetDpiScaleForTesting(0);
        ResetScaleByDpiForTesting();
    }
    plat::FakeOutsideWorld world;
    std::vector<WideText> dialogs;
    std::unique_ptr<rg_ZhuChuangKouLei> window;
};

// The menu buttons open their popups right-aligned (top kept) and close them on the second
// click; Esc and a click on the popup close them too.
TEST_F(MainWindowEvents, MenuButtonsTogglePopups) {
    rg_ZhuChuangKouLei& w = *window;
    ASSERT_FALSE(w.ArticleOptionsPopup.IsVisible());
    const int top = w.ArticleOptionsPopup.window().posInParent().y;
    w.DispatchClick(&w.ArticleMenuButton, 0);
    ASSERT_TRUE(w.ArticleOptionsPopup.IsVisible());
    // Right-aligned to the button wherever the layout put it (228 at the built width).
    const plat::Rect button = w.ArticleMenuButton.window().windowRect();
    EXPECT_EQ(
        w.ArticleOptionsPopup.window().posInParent().x + w.ArticleOptionsPopup.window().windowRect().width(),
        w.ArticleMenuButton.window().posInParent().x + button.width());
    EXPECT_EQ(w.ArticleOptionsPopup.window().posInParent().y, top);
    w.DispatchClick(&w.ArticleMenuButton, 0);
    EXPECT_FALSE(w.ArticleOptionsPopup.IsVisible());

    w.DispatchClick(&w.OutlineMenuButton, 0);
    ASSERT_TRUE(w.OutlineOptionsPopup.IsVisible());
    w.OnPopupKeyDown(&w.OutlineOptionsPopup, 0, 65, 0);
    EXPECT_TRUE(w.OutlineOptionsPopup.IsVisible());
    w.OnPopupKeyDown(&w.OutlineOptionsPopup, 0, 27, 0);
    EXPECT_FALSE(w.OutlineOptionsPopup.IsVisible());

    w.DispatchClick(&w.TopicMenuButton, 0);
    ASSERT_TRUE(w.TopicOptionsPopup.IsVisible());
    w.OnPopupClicked(&w.TopicOptionsPopup, 0, 1, 1);
    EXPECT_FALSE(w.TopicOptionsPopup.IsVisible());

    // The picture popup opens above the picture button.
    if (w.PicturePopup.IsVisible()) w.DispatchClick(&w.PictureMenuButton, 0);
    ASSERT_FALSE(w.PicturePopup.IsVisible());
    w.DispatchClick(&w.PictureMenuButton, 0);
    ASSERT_TRUE(w.PicturePopup.IsVisible());
    const plat::Rect popup = w.PicturePopup.window().windowRect();
    EXPECT_EQ(w.PicturePopup.window().posInParent().y,
              w.PictureButton.window().posInParent().y - (popup.bottom - popup.top));
}

// A popup closed by Esc or by a click on it while it holds the focus hands the focus to its menu
// button, never to the next tab stop, which may lie out of sight (the source view under the page).
TEST_F(MainWindowEvents, AClosingPopupGivesTheFocusToItsMenuButton) {
    rg_ZhuChuangKouLei& w = *window;
    struct Case {
        const char* name;
        ShapeBox& popup;
        rg_KorvaneAnNiu1& button;
    };
    const Case cases[] = {{"ArticleOptionsPopup", w.ArticleOptionsPopup, w.ArticleMenuButton},
                          {"RequirementsOptionsPopup", w.RequirementsOptionsPopup, w.RequirementsMenuButton},
                          {"PicturePopup", w.PicturePopup, w.PictureMenuButton},
                          {"OutlineOptionsPopup", w.OutlineOptionsPopup, w.OutlineMenuButton},
                          {"TopicOptionsPopup", w.TopicOptionsPopup, w.TopicMenuButton}};
    for (const Case& c : cases) {
        for (const bool byEsc : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (byEsc ? ", Esc" : ", a click on it"));
            if (c.popup.IsVisible()) w.DispatchClick(&c.button, 0);
            w.DispatchClick(&c.button, 0);
            ASSERT_TRUE(c.popup.IsVisible());
            ASSERT_TRUE(c.popup.window().hasFocus());
            auto* popup = static_cast<QWidget*>(c.popup.window().nativeWidget());
            if (byEsc)
                QTest::keyClick(popup, Qt::Key_Escape);
            else
                QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
            EXPECT_FALSE(c.popup.IsVisible());
            EXPECT_TRUE(c.button.surface().window().hasFocus())
                << "the focus is on window " << plat::Window::focusWindow().id() << " in window "
                << plat::Window::focusWindow().parent().id();
        }
    }
}

// Undo before any removal and re-typesetting before any answer only inform; removal keeps the
// article for the undo, and an undo after two removals gives the article before the second.
TEST_F(MainWindowEvents, NumberRemovalUndoAndRetypesetting) {
    rg_ZhuChuangKouLei& w = *window;
    w.DispatchClick(&w.UndoRemoveNumbersButton, 0);
    w.DispatchRightClick(&w.ArticleButton);
    ASSERT_EQ(world.messageBoxes.size(), 2u);
    EXPECT_EQ(world.messageBoxes[0].text, u"还没有删除小标题序号，无需撤销");
    EXPECT_EQ(world.messageBoxes[1].text, u"请先生成一次，才能根据生成结果重新排版显示！");
    for (const auto& box : world.messageBoxes) {
        EXPECT_EQ(box.caption, u"信息:");
        EXPECT_EQ(box.flags, plat::message_box::IconInformation);
    }

    w.ArticleEditor.SetHtml(u"<h2>1.1 一</h2>");
    w.DispatchClick(&w.RemoveNumbersButton, 0);
    EXPECT_EQ(w.ArticleEditor.GetHtml(), u"<h2>一</h2>");
    w.ArticleEditor.SetHtml(u"<h2>2.1 二</h2>");
    w.DispatchClick(&w.RemoveNumbersButton, 0);
    w.DispatchClick(&w.UndoRemoveNumbersButton, 0);
    EXPECT_EQ(w.ArticleEditor.GetHtml(), u"<h2>2.1 二</h2>");

    w.ViewRawAnswerButton.textTag = u"# 原文\n正文 2.5";
    w.TypesetRadioGroup.SetSelectedIndex(0);
    w.DispatchRightClick(&w.ArticleButton);
    EXPECT_EQ(w.ArticleEditor.GetHtml(), u"# 原文\n正文 2.5");
    w.TypesetRadioGroup.SetSelectedIndex(2);
    ASSERT_EQ(w.TypesetRadioGroup.GetSelectedIndex(), 2);
    w.DispatchRightClick(&w.ArticleButton);
    WideText expected = w.ViewRawAnswerButton.textTag;
    ConvertAnswerToHtml(expected, 2, w.ModelBox.GetSelectedIndex() == 0 ? 1 : 0);
    EXPECT_EQ(w.ArticleEditor.GetHtml(), expected);
    EXPECT_EQ(w.ViewRawAnswerButton.textTag, u"# 原文\n正文 2.5");
    EXPECT_EQ(world.messageBoxes.size(), 2u);

    // A right click on another button does nothing.
    w.DispatchRightClick(&w.CopyButton);
    EXPECT_EQ(world.messageBoxes.size(), 2u);
}

// The 500 ms flashes put back what each button showed, the title's copy icon without a caption;
// the raw answer is shown with its length.
TEST_F(MainWindowEvents, CopyFlashesAndRawAnswerDialog) {
    rg_ZhuChuangKouLei& w = *window;
    w.MainTitleBox.SetText(u"标题");
    for (rg_KorvaneAnNiu1* button : {&w.CopyTitleButton, &w.CopyButton, &w.CopyWordButton}) {
        const WideText caption = button->GetText();
        const plat::Bitmap before = button->surface().capture();
        w.DispatchClick(button, 0);
        EXPECT_EQ(button->GetText(), caption) << ToUtf8(button->GetTip());
        const plat::Bitmap after = button->surface().capture();
        int changed = 0;
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x) changed += before.colourAt(x, y) != after.colourAt(x, y);
        EXPECT_EQ(changed, 0) << ToUtf8(button->GetTip()) << ": pixels not as before the flash";
    }
    EXPECT_EQ(world.clipboardText(), u"标题");
    EXPECT_EQ(w.CopyTitleButton.GetText(), u"");

    w.ViewRawAnswerButton.textTag = u"原文五个字";
    w.DispatchClick(&w.ViewRawAnswerButton, 0);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].substr(0, 5), u"AI原文|");
    EXPECT_NE(dialogs[0].find(u"这是AI返回的没有经过处理的原文（5字）："), WideText::npos);

    world.setClipboardText(u"新标题");
    w.DispatchClick(&w.PasteTitleButton, 0);
    EXPECT_EQ(w.MainTitleBox.GetText(), u"新标题");
}

// Enter in the question box, the requirement text's escaped line breaks, the creation type's
// captions, the audience switch and the definition colour.
TEST_F(MainWindowEvents, ComboAndCheckBoxHandlers) {
    rg_ZhuChuangKouLei& w = *window;
    WideText text = u"一\\n二\\x";
    w.OnRequirementTextChanged(&w.RequirementsBox, 0, text);
    EXPECT_EQ(text, u"一\r\n二\\x");
    WideText other = u"a\\nb";
    w.OnRequirementTextChanged(&w.KeywordBox, 0, other);
    EXPECT_EQ(other, u"a\\nb");

    w.CreationTypeBox.SelectItemByText(u"新闻稿");
    w.OnComboSelectionChanged(&w.CreationTypeBox, 0);
    EXPECT_EQ(w.ArticleButton.GetText(), u"生成新闻稿");
    EXPECT_EQ(w.UseOutlineCheck.GetText(), u"生成新闻稿时使用大纲");

    // A keyword goes into the requirements at the caret.
    w.RequirementsBox.SetText(u"ab");
    w.RequirementsBox.editPart().setSelection(1, 0);
    w.KeywordBox.SelectItem(1);
    const WideText keyword = w.KeywordBox.GetText();
    ASSERT_FALSE(keyword.empty());
    w.OnComboSelectionChanged(&w.KeywordBox, 0);
    EXPECT_EQ(w.RequirementsBox.editPart().text(),
              KeywordInsertion(u"ab", 1, 1, keyword).insert(0, u"a") + u"b");

    w.AudienceCheck.checked = 1;
    w.OnAudienceBoxClicked(&w.AudienceCheck, 0);
    for (const rg_KorvaneZuGeKuang1& box : w.AudienceBoxes) EXPECT_EQ(box.Disabled, 0);
    w.AudienceCheck.checked = 0;
    w.OnAudienceBoxClicked(&w.AudienceCheck, 0);
    for (const rg_KorvaneZuGeKuang1& box : w.AudienceBoxes) EXPECT_EQ(box.Disabled, 1);

    w.RoleBox.SelectItem(1);
    ASSERT_NE(w.RoleBox.GetText(), u"无");
    EXPECT_EQ(w.OnComboItemColour(&w.RoleBox, 0, 0x123456), 0x2323AB);
    w.RoleBox.SelectItem(0);
    EXPECT_EQ(w.OnComboItemColour(&w.RoleBox, 0, 0x123456), 0x123456);
}

}  // namespace
