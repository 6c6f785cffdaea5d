/*
 * Checks the main window as built at display factors 1, 1.25 and 1.5 against a table of controls,
 * then the settings the controls carry, the marker bar's colour, the tutorial link's address, the
 * editor's sample article and the UI dump's picture and JSON. The fixture builds through a
 * subclass that records every control's position and size right after BuildControls, so the later
 * layout of the created handler and first activation cannot hide a wrong table rectangle. Each
 * build destroys the previous window and sets the DPI override before the new one is made.
 * TearDown restores the scale and the web host address, and `world` records the addresses the
 * program opens.
 */
#include "app/main_window_builder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/main_window.h"
#include "app/program_texts.h"
#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/ui_dump.h"
#include "util/globals.h"
#include "util/text_codec.h"
#include "widgets/window_helpers.h"

namespace {

// One control as the window is expected to hold it right after building: parent, id, rectangle in
// design pixels, text and whether it is hidden.
struct Row {
    // Key into both the dump entries and BuiltWindow::built; array members appear under names such
    // as "AudienceBoxes[0]", as the dump names them.
    const char16_t* name;
    // Empty for a control whose parent is the form itself, which is what parentName reports for
    // it.
    const char16_t* parent;
    // Must equal entry.window.id(); the numbers run upward from 101, and the banner's 169 is
    // checked apart from the table.
    int id;
    // Design pixels at factor 1, which Scaled turns into the expected pixels at the factor under
    // test; a negative x, as the two timers have, means the entry has no rectangle to check.
    int x, y, w, h;
    // A nullptr skips the text check; RequirementsBox and QuestionBox have their texts checked
    // after the loop, against SampleRequirement and the box's first item.
    const char16_t* text;
    // Hidden right after building; CopyWordButton at factor 1 and the two left-pane panels are
    // added by the test itself.
    bool hidden = false;
};

// clang-format off
const std::vector<Row> ExpectedRows = {
    {u"CreationPanel", u"", 101, 520, 223, 793, 550, u"开始创作"},
    {u"KeywordButton", u"CreationPanel", 102, 38, 106, 22, 22, u""},
    {u"KeywordBox", u"CreationPanel", 103, 38, 106, 405, 22, u"使用小红书体创作", true},
    {u"RequirementsButton", u"CreationPanel", 104, 745, 37, 44, 92, u"生成\r\n创作\r\n要求"},
    {u"ArticleOptionsPopup", u"CreationPanel", 105, 411, 175, 378, 169, u"", true},
    {u"RemoveNumbersButton", u"ArticleOptionsPopup", 106, 10, 126, 245, 32, u"删除小标题前序号"},
    {u"UndoRemoveNumbersButton", u"ArticleOptionsPopup", 107, 254, 126, 114, 32, u"撤销删除"},
    {u"UseOutlineCheck", u"ArticleOptionsPopup", 108, 10, 10, 198, 28, u"生成文章时使用大纲"},
    {u"RefineExpansionCheck", u"ArticleOptionsPopup", 109, 209, 10, 167, 28, u"扩写大纲时细化扩写"},
    {u"TypesetLabel", u"ArticleOptionsPopup", 110, 10, 46, 64, 32, u"排版"},
    {u"KeepOriginalRadio", u"ArticleOptionsPopup", 111, 77, 46, 96, 32, u"保持原文"},
    {u"PlainTextRadio", u"ArticleOptionsPopup", 112, 195, 46, 82, 32, u"纯文本"},
    {u"HtmlRadio", u"ArticleOptionsPopup", 113, 300, 46, 76, 32, u"HTML"},
    {u"ViewRawAnswerButton", u"ArticleOptionsPopup", 114, 10, 83, 358, 32, u"查看原文"},
    {u"RequirementsOptionsPopup", u"CreationPanel", 115, 598, 28, 198, 81, u"", true},
    {u"RequirementStyleBox", u"RequirementsOptionsPopup", 116, 10, 41, 173, 26, u"简要精确"},
    {u"RequirementsUseReferenceCheck", u"RequirementsOptionsPopup", 117, 10, 10, 181, 28, u"开始创作使用参考文档"},
    {u"ArticleEditor", u"CreationPanel", 118, 12, 216, 778, 251, u""},
    {u"PicturePopup", u"ArticleEditor", 119, 15, 10, 632, 239, u"", true},
    {u"PicturePanel", u"PicturePopup", 120, 8, 8, 616, 223, u""},
    {u"PasteWordButton", u"ArticleEditor", 121, 655, 203, 45, 30, u"Doc"},
    {u"PasteButton", u"ArticleEditor", 122, 607, 203, 50, 30, u"粘贴"},
    {u"CopyWordButton", u"ArticleEditor", 123, 564, 203, 45, 30, u"Doc"},
    {u"CopyButton", u"ArticleEditor", 124, 516, 203, 50, 30, u"复制"},
    {u"AskButton", u"ArticleEditor", 125, 255, 203, 53, 30, u"提问"},
    {u"PictureMenuButton", u"ArticleEditor", 126, 469, 203, 25, 30, u""},
    {u"TranslateButton", u"ArticleEditor", 127, 204, 203, 53, 30, u"翻译"},
    {u"RewriteButton", u"ArticleEditor", 128, 153, 203, 53, 30, u"改写"},
    {u"PolishButton", u"ArticleEditor", 129, 102, 203, 53, 30, u"润色"},
    {u"ExpandButton", u"ArticleEditor", 130, 51, 203, 53, 30, u"扩写"},
    {u"PictureBox", u"ArticleEditor", 131, 527, 117, 112, 69, u"", true},
    {u"ContinueButton", u"ArticleEditor", 132, 0, 203, 53, 30, u"续写"},
    {u"PictureButton", u"ArticleEditor", 133, 333, 203, 138, 30, u"配图"},
    {u"PictureButtonTimer", u"PictureButton", 134, -1, -1, -1, -1, u"", true},
    {u"InsertPictureButton", u"ArticleEditor", 135, 413, 203, 58, 30, u"插入", true},
    {u"ResultInsertButton", u"ArticleEditor", 136, 333, 203, 93, 30, u"插入", true},
    {u"ResultOverwriteButton", u"ArticleEditor", 137, 423, 203, 91, 30, u"覆盖", true},
    {u"ResultCopyButton", u"ArticleEditor", 138, 512, 203, 91, 30, u"复制", true},
    {u"ResultDiscardButton", u"ArticleEditor", 139, 601, 203, 101, 30, u"放弃", true},
    {u"LanguageBox", u"ArticleEditor", 140, 255, 203, 447, 30, u"英语", true},
    {u"QuestionBox", u"ArticleEditor", 141, 306, 203, 397, 30, nullptr, true},
    {u"ArticleMenuButton", u"CreationPanel", 142, 575, 134, 31, 40, u""},
    {u"ArticleButton", u"CreationPanel", 143, 283, 134, 295, 40, u"生成文章"},
    {u"OutlineMenuButton", u"CreationPanel", 144, 187, 134, 31, 40, u""},
    {u"OutlineButton", u"CreationPanel", 145, 49, 134, 140, 40, u"生成大纲"},
    {u"OutlineOptionsPopup", u"CreationPanel", 146, 215, 175, 186, 48, u"", true},
    {u"AllowDescriptionsCheck", u"OutlineOptionsPopup", 147, 10, 10, 165, 28, u"生成大纲时允许描述"},
    {u"RequirementsMenuButton", u"CreationPanel", 148, 775, 8, 16, 19, u""},
    {u"OutlineViewButton", u"CreationPanel", 149, 11, 134, 40, 40, u""},
    {u"RequirementsBox", u"CreationPanel", 150, 12, 37, 728, 92, nullptr},
    {u"ArticleViewButton", u"CreationPanel", 151, 245, 134, 40, 40, u""},
    {u"OutlineScrollBox", u"CreationPanel", 152, 12, 179, 752, 333, u"", true},
    {u"AddOutlineRowButton", u"OutlineScrollBox", 153, 326, 2, 262, 40, u"还没有大纲，点击添加"},
    {u"OutlineContainer", u"OutlineScrollBox", 154, 0, 2, 634, 306, u""},
    {u"CreationTypeBox", u"CreationPanel", 155, 629, 134, 159, 40, u"文章"},
    {u"TopicPanel", u"", 156, 520, 96, 796, 125, u"创作主题"},
    {u"TopicOptionsPopup", u"TopicPanel", 157, 600, 28, 196, 48, u"", true},
    {u"TopicUseReferenceCheck", u"TopicOptionsPopup", 158, 10, 10, 179, 28, u"创作主题使用参考文档"},
    {u"TitleFromReferenceButton", u"TopicPanel", 159, 636, 81, 157, 40, u"参考文档生成标题"},
    {u"ShortenTitleButton", u"TopicPanel", 160, 550, 81, 87, 40, u"缩短标题"},
    {u"ExpandTitleButton", u"TopicPanel", 161, 466, 81, 87, 40, u"扩展标题"},
    {u"CopyTitleButton", u"TopicPanel", 162, 754, 36, 40, 40, u""},
    {u"PasteTitleButton", u"TopicPanel", 163, 717, 36, 40, 40, u""},
    {u"MainTitleBox", u"TopicPanel", 164, 12, 36, 709, 40, u"月背采样返回任务圆满成功 人类首次带回月球背面样品"},
    {u"TopicMenuButton", u"TopicPanel", 165, 775, 8, 16, 19, u""},
    {u"ChangeTitleButton", u"TopicPanel", 166, 382, 81, 87, 40, u"改变标题"},
    {u"ModelBox", u"TopicPanel", 167, 12, 81, 357, 40, u"智谱Flash"},
    {u"TopicTimer", u"TopicPanel", 168, -1, -1, -1, -1, u"", true},
    {u"DefinitionPanel", u"", 170, 6, 96, 506, 448, u"AI定义"},
    {u"RoleBox", u"DefinitionPanel", 171, 13, 41, 490, 28, u"无"},
    {u"StyleBox", u"DefinitionPanel", 172, 13, 74, 490, 28, u"无"},
    {u"DomainBox", u"DefinitionPanel", 173, 13, 106, 490, 28, u"无"},
    {u"PurposeBox", u"DefinitionPanel", 174, 13, 139, 490, 28, u"无"},
    {u"InteractionBox", u"DefinitionPanel", 175, 13, 173, 490, 28, u"无"},
    {u"AudiencePanel", u"DefinitionPanel", 176, 13, 206, 576, 239, u"　"},
    {u"AudienceCheck", u"AudiencePanel", 177, 11, 1, 101, 22, u"目标受众"},
    {u"AudienceBoxes[0]", u"AudiencePanel", 178, 333, 57, 158, 24, u"无"},
    {u"AudienceBoxes[1]", u"AudiencePanel", 179, 170, 57, 158, 24, u"无"},
    {u"AudienceBoxes[2]", u"AudiencePanel", 180, 6, 57, 158, 24, u"无"},
    {u"AudienceBoxes[3]", u"AudiencePanel", 181, 333, 27, 158, 24, u"无"},
    {u"AudienceBoxes[4]", u"AudiencePanel", 182, 170, 27, 158, 24, u"无"},
    {u"AudienceBoxes[5]", u"AudiencePanel", 183, 6, 27, 158, 24, u"无"},
    {u"AudienceBoxes[6]", u"AudiencePanel", 184, 6, 87, 158, 24, u"无"},
    {u"AudienceBoxes[7]", u"AudiencePanel", 185, 6, 175, 158, 24, u"无"},
    {u"AudienceBoxes[8]", u"AudiencePanel", 186, 170, 116, 158, 24, u"无"},
    {u"AudienceBoxes[9]", u"AudiencePanel", 187, 6, 146, 158, 24, u"无"},
    {u"AudienceBoxes[10]", u"AudiencePanel", 188, 6, 205, 245, 24, u"无"},
    {u"AudienceBoxes[11]", u"AudiencePanel", 189, 333, 116, 158, 24, u"无"},
    {u"AudienceBoxes[12]", u"AudiencePanel", 190, 6, 116, 158, 24, u"无"},
    {u"AudienceBoxes[13]", u"AudiencePanel", 191, 333, 87, 158, 24, u"无"},
    {u"AudienceBoxes[14]", u"AudiencePanel", 192, 170, 87, 158, 24, u"无"},
    {u"AudienceBoxes[15]", u"AudiencePanel", 193, 170, 146, 158, 24, u"无"},
    {u"AudienceBoxes[16]", u"AudiencePanel", 194, 333, 146, 158, 24, u"无"},
    {u"AudienceBoxes[17]", u"AudiencePanel", 195, 170, 175, 158, 24, u"无"},
    {u"AudienceBoxes[18]", u"AudiencePanel", 196, 333, 175, 158, 24, u"无"},
    {u"AudienceBoxes[19]", u"AudiencePanel", 197, 257, 205, 234, 24, u"无"},
    {u"DefinitionHint", u"DefinitionPanel", 198, 70, 12, 256, 12, u"如果不满足既有定义，可以双击自行编辑"},
    {u"ArticleRequirementsPanel", u"", 199, 6, 542, 506, 175, u"文章要求"},
    {u"TutorialLink", u"ArticleRequirementsPanel", 202, 419, 148, 85, 27, u"视频教程"},
    {u"WordCountBox", u"ArticleRequirementsPanel", 203, 13, 40, 151, 28, u"无"},
    {u"ParagraphsBox", u"ArticleRequirementsPanel", 204, 170, 40, 109, 28, u"无"},
    {u"SubParagraphsBox", u"ArticleRequirementsPanel", 205, 286, 40, 218, 28, u"无"},
};
// clang-format on

int Scaled(int design, double factor) {
    // Rounds half up by truncation, which holds for the table's non-negative design values: at
    // 1.5, an x of 41 gives 61.5 + 0.5 = 62.
    return static_cast<int>(design * factor + 0.5);
}

class MainWindowBuilder : public ::testing::Test {
protected:
    // Destroys the window first, then clears the DPI override to 0 and resets the derived scale,
    // so the next test starts unscaled.
    void TearDown() override {
        if (window) window->Destroy();
        window.reset();
        plat::SetDpiScaleForTesting(0);
        ResetScaleByDpiForTesting();
        // MarkerBarAndTutorialLink points this global at a local address; savedHost was captured
        // when the fixture was constructed, before the test body ran.
        MakerWebHostAddress = savedHost;
    }
    // The window keeps the rectangles its controls had right after building, before the created
    // handler and the first activation lay them out.
    class BuiltWindow : public rg_ZhuChuangKouLei {
    public:
        // Parent position and window-rectangle size per dump name, filled once by BuildControls of
        // each build; later moves do not touch it.
        std::map<WideText, std::pair<plat::Point, plat::Size>> built;

    protected:
        // The base build runs first so every control exists when the dump entries are read.
        void BuildControls() override {
            rg_ZhuChuangKouLei::BuildControls();
            for (const plat::UiDumpEntry& entry : UiDumpEntries()) {
                const plat::Rect r = entry.window.windowRect();
                // Assignment overwrites, so if a name appeared twice the last entry's rectangle
                // would be kept.
                built[entry.name] = {entry.window.posInParent(), plat::Size{r.width(), r.height()}};
            }
        }
    };

    // The override is set and the derived scale reset before the window is made, so its controls
    // are built at `factor`. A failing CreateForm is only an EXPECT; the test goes on and fails
    // again at its first lookup.
    rg_ZhuChuangKouLei& build(double factor) {
        // A window built at one factor is destroyed before the scale changes for the next, as the
        // factor loops need.
        if (window) window->Destroy();
        plat::SetDpiScaleForTesting(factor);
        ResetScaleByDpiForTesting();
        window = std::make_unique<BuiltWindow>();
        EXPECT_TRUE(window->CreateForm());
        return *window;
    }
    // emplace keeps the first entry of a repeated name, whereas BuiltWindow::built keeps the last
    // one.
    std::map<WideText, plat::UiDumpEntry> entries() const {
        std::map<WideText, plat::UiDumpEntry> byName;
        for (const plat::UiDumpEntry& entry : window->UiDumpEntries()) byName.emplace(entry.name, entry);
        return byName;
    }
    // Searches the dump linearly for the entry whose window is the parent; "?" for a parent
    // outside the dump, which no table row expects.
    WideText parentName(const std::map<WideText, plat::UiDumpEntry>& byName,
                        const plat::UiDumpEntry& entry) const {
        if (entry.window.parent() == window->window()) return u"";
        for (const auto& [name, other] : byName)
            if (other.window == entry.window.parent()) return name;
        return u"?";
    }

    // Its openedUrls list is what MarkerBarAndTutorialLink reads after clicking the link.
    plat::FakeOutsideWorld world;
    // Initialised as the fixture is built, before any test body changes the global.
    WideText savedHost = MakerWebHostAddress;
    // Held as BuiltWindow so tests can read `built`; build returns it as the plain window type.
    std::unique_ptr<BuiltWindow> window;
};

// Every control of the table at factors 1 and 1.5: parent, id, scaled rectangle, text and
// visibility; the banner keeps its own height; no other control but the banner and the form's
// helpers exists.
TEST_F(MainWindowBuilder, EveryControlWithParentIdRectangleTextAndVisibility) {
    // Both factors run in one test: the second build destroys the factor-1 window before making
    // the 1.5 one.
    for (const double factor : {1.0, 1.5}) {
        // Failures then name the factor, and the inner trace names the control.
        SCOPED_TRACE(factor);
        rg_ZhuChuangKouLei& w = build(factor);
        const auto byName = entries();
        for (const Row& row : ExpectedRows) {
            SCOPED_TRACE(ToUtf8(row.name));
            const auto found = byName.find(row.name);
            ASSERT_NE(found, byName.end());
            const plat::UiDumpEntry& entry = found->second;
            EXPECT_EQ(parentName(byName, entry), WideText(row.parent));
            EXPECT_EQ(entry.window.id(), row.id);
            auto* widget = static_cast<QWidget*>(entry.window.nativeWidget());
            ASSERT_NE(widget, nullptr);
            // The rectangle compared is the one recorded right after BuildControls, not the
            // window's current one; rows with x of -1 are skipped.
            if (row.x >= 0) {
                const auto& [at, size] = window->built.at(row.name);
                // At 1.5, KeywordBox's x of 38 becomes 57 and its width of 405 becomes 607.5 +
                // 0.5, truncated to 608.
                EXPECT_EQ(at.x, Scaled(row.x, factor));
                EXPECT_EQ(at.y, Scaled(row.y, factor));
                EXPECT_EQ(size.width, Scaled(row.w, factor));
                EXPECT_EQ(size.height, Scaled(row.h, factor));
            }
            // Rows with text nullptr are skipped here; the checks after the loop cover them.
            if (row.text) {
                EXPECT_EQ(entry.text, WideText(row.text));
            }
            // The created handler shows the Word copy button only at a display factor other than 1;
            // its state restore hides the left pane on a first start.
            const WideText name = row.name;
            const bool hidden = row.hidden || (name == u"CopyWordButton" && factor == 1.0) ||
                                name == u"DefinitionPanel" || name == u"ArticleRequirementsPanel";
            EXPECT_EQ(widget->isHidden(), hidden);
        }
        // RequirementsBox's text comes from SampleRequirement rather than from the table.
        EXPECT_EQ(w.RequirementsBox.GetText(), SampleRequirement);
        // The question box starts on its first item, and that item is not empty.
        EXPECT_EQ(w.QuestionBox.GetText(), w.QuestionBox.GetItemText(0));
        EXPECT_FALSE(w.QuestionBox.GetText().empty());
        // The banner is not in the table; it is looked up by its dump name.
        const auto banner = byName.find(u"BrandBanner");
        ASSERT_NE(banner, byName.end());
        EXPECT_EQ(banner->second.window.id(), 169);
        // 93 at factor 1 but 138 at 1.5, where 93 scaled by Scaled would be 139.5 + 0.5 = 140: the
        // banner's height is not the table's rule.
        EXPECT_EQ(banner->second.window.clientRect().height(), factor == 1.0 ? 93 : 138);
        // The banner sits at the left edge of its parent at both factors.
        EXPECT_EQ(banner->second.window.posInParent().x, 0);
        // The table plus the banner, its logo, the picture panel's four lists and the relay card of
        // the first activation.
        EXPECT_EQ(byName.size(), ExpectedRows.size() + 7);
        EXPECT_EQ(byName.count(u"RelayHolder"), 1u);
        EXPECT_EQ(byName.count(u"BrandBanner.LogoButton"), 1u);
        // The picture panel's lists are named with the panel's name as a prefix and parented to
        // it.
        EXPECT_EQ(parentName(byName, byName.at(u"PicturePanel.EngineBox")), u"PicturePanel");
        // ProgramVersionText is joined into the title between the fixed parts.
        EXPECT_EQ(w.window().text(), u"Korvane·Quorella v" + ProgramVersionText + u" 支持 DeepSeek");
    }
}

// One control at 1.25, where halves arise in the scaled numbers.
TEST_F(MainWindowBuilder, ArticleButtonAtOnePointTwoFive) {
    rg_ZhuChuangKouLei& w = build(1.25);
    // The parent is compared through the windows themselves rather than through dump names.
    EXPECT_EQ(w.ArticleButton.window().parent(), w.CreationPanel.window());
    const auto& [at, size] = window->built.at(u"ArticleButton");
    // 295 × 1.25 = 368.75, and adding 0.5 truncates to 369; 40 × 1.25 is exactly 50.
    EXPECT_EQ(size.width, 369);
    EXPECT_EQ(size.height, 50);
    // 283 × 1.25 = 353.75 gives 354, and 134 × 1.25 = 167.5 gives 168: a half rounds up.
    EXPECT_EQ(at.x, 354);
    EXPECT_EQ(at.y, 168);
}

// The settings the tables give beside rectangles: tips, fonts, colours, icons, checks, selections,
// tags and modes.
TEST_F(MainWindowBuilder, SettingsOfTheTables) {
    // These settings are checked at factor 1 only.
    rg_ZhuChuangKouLei& w = build(1.0);
    // Checks: only HtmlRadio among the typesetting choices and AllowDescriptionsCheck among the options.
    for (const rg_KorvaneXuanZhongKuang9* check :
         {&w.UseOutlineCheck, &w.RefineExpansionCheck, &w.KeepOriginalRadio, &w.PlainTextRadio,
          &w.RequirementsUseReferenceCheck, &w.TopicUseReferenceCheck, &w.AudienceCheck})
        EXPECT_EQ(check->checked, 0) << ToUtf8(check->GetText());
    // The one checked typesetting choice; the other two radios were checked unset above.
    EXPECT_EQ(w.HtmlRadio.checked, 1);
    EXPECT_EQ(w.AllowDescriptionsCheck.checked, 1);
    for (const rg_KorvaneXuanZhongKuang9* radio : {&w.KeepOriginalRadio, &w.PlainTextRadio, &w.HtmlRadio})
        EXPECT_EQ(radio->radioStyle, 1);
    // All four state colours white, for both background and border of the outline check.
    EXPECT_EQ(w.UseOutlineCheck.backColours, StateColours(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF));
    EXPECT_EQ(w.UseOutlineCheck.borderColours, StateColours(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF));

    // Selections.
    EXPECT_EQ(w.KeywordBox.GetSelectedIndex(), 2);
    EXPECT_EQ(w.RequirementStyleBox.GetSelectedIndex(), 1);
    EXPECT_EQ(w.CreationTypeBox.GetSelectedIndex(), 0);
    EXPECT_EQ(w.ModelBox.GetSelectedIndex(), 0);
    // The text follows the selected index 0.
    EXPECT_EQ(w.ModelBox.GetText(), u"智谱Flash");

    // Modes, multi-line, hidden arrows, item colours, tab stops.
    EXPECT_EQ(w.RequirementsBox.Mode, 1);
    EXPECT_EQ(w.RequirementsBox.NoButton, 1);
    EXPECT_EQ(w.MainTitleBox.Mode, 1);
    EXPECT_EQ(w.MainTitleBox.NoButton, 1);
    EXPECT_EQ(w.ModelBox.Mode, 2);
    EXPECT_EQ(w.KeywordBox.NoTabStop, 1);
    EXPECT_EQ(w.CreationTypeBox.NoTabStop, 1);
    EXPECT_EQ(w.ModelBox.NoTabStop, 0);
    for (const rg_KorvaneZuGeKuang1* box :
         {&w.RoleBox, &w.InteractionBox, &w.AudienceBoxes[0], &w.AudienceBoxes[19]})
        EXPECT_EQ(box->ItemColourEnabled, 1);
    // Among the boxes checked, the word count box alone has item colours off.
    EXPECT_EQ(w.WordCountBox.ItemColourEnabled, 0);
    EXPECT_EQ(w.CreationTypeBox.BorderColour, 0xC0C0C0);
    EXPECT_EQ(w.CreationTypeBox.BackColour, 0xFFFFFF);

    // Captions and tips.
    EXPECT_EQ(w.RequirementsBox.Caption, u"创\r\n作\r\n要\r\n求");
    EXPECT_EQ(w.AudienceBoxes[19].Caption, u"社会经济状态");
    EXPECT_EQ(w.AudienceBoxes[10].Caption, u"技术采纳者");
    EXPECT_EQ(w.ArticleButton.GetTip(),
              u"根据主题、创作要求和大纲生成文章，右击则对生成结果根据排版设置重新排版显示");
    EXPECT_EQ(w.RequirementsMenuButton.GetTip(), u"弹出菜单");
    EXPECT_EQ(w.TutorialLink.GetTip(), u"查看视频教程");

    // Fonts and colours.
    EXPECT_EQ(w.ArticleButton.font, u"微软雅黑, 13, 0, 0, 0, 0, 0");
    EXPECT_EQ(w.AddOutlineRowButton.font, u"微软雅黑, 15, 0, 0, 0, 0, 0");
    EXPECT_EQ(w.AddOutlineRowButton.textColours.normal, 0xC06000);
    // The add-row button's pressed, hover or normal states can take ColourFromParent; the menu
    // button's hover border is set to a colour of its own while its pressed border is not.
    EXPECT_EQ(w.AddOutlineRowButton.backColours.normal, ColourFromParent);
    EXPECT_EQ(w.AddOutlineRowButton.borderColours.hover, ColourFromParent);
    EXPECT_EQ(w.RequirementsMenuButton.borderColours.pressed, ColourFromParent);
    EXPECT_NE(w.RequirementsMenuButton.borderColours.hover, ColourFromParent);
    EXPECT_TRUE(w.DefinitionHint.GetFont().italic);
    EXPECT_EQ(w.DefinitionHint.GetTextColour(), 0x808080u);
    EXPECT_TRUE(w.TutorialLink.GetFont().underline);
    EXPECT_EQ(w.AudienceCheck.textColours.normal, 0xC06000);
    EXPECT_EQ(w.AudiencePanel.themeColour, 0xC06000);
    EXPECT_EQ(w.AudiencePanel.lineMode, rg_KorvaneBiaoQian3::LineNone);
    EXPECT_EQ(w.CreationPanel.themeColour, 0x008000);
    EXPECT_EQ(w.CreationPanel.fontDescription, u"微软雅黑, 13, 0, 0, 0, 0, 0");
    EXPECT_EQ(w.ArticleOptionsPopup.GetBackColour(), 0xFFFFFFu);
    EXPECT_EQ(w.ArticleOptionsPopup.GetLineColour(), 0x808080u);

    // Icons and tags.
    EXPECT_EQ(w.RequirementsMenuButton.iconHeight > 0 || w.RequirementsMenuButton.iconWidth > 0, true);
    // The four title buttons carry tags 0 to 3, in the order change, shorten, expand and from
    // reference.
    EXPECT_EQ(w.ChangeTitleButton.integerTag, 0);
    EXPECT_EQ(w.ShortenTitleButton.integerTag, 1);
    EXPECT_EQ(w.ExpandTitleButton.integerTag, 2);
    EXPECT_EQ(w.TitleFromReferenceButton.integerTag, 3);
    // RemoveNumbersButton alone among these is padded on the left.
    EXPECT_EQ(w.KeywordButton.leftPadding, 0);
    EXPECT_EQ(w.RemoveNumbersButton.leftPadding, 5);
}

// The creation panel's marker bar is drawn in the heading green; a click on the tutorial link
// opens the web host's tutorial page.
TEST_F(MainWindowBuilder, MarkerBarAndTutorialLink) {
    // A local address makes the expected URL exact; TearDown restores the saved host.
    MakerWebHostAddress = u"http://127.0.0.1:4567/";
    rg_ZhuChuangKouLei& w = build(1.0);
    // The left pane hides as the state restore hides it on a first start.
    w.ApplyLeftPaneState();
    // Lets pending layout and paint events run before the capture.
    QApplication::processEvents();
    const plat::Bitmap shot = w.window().capture();
    const plat::Point panel = w.CreationPanel.window().posInParent();
    // (1, 3) from the panel's top-left corner falls on the marker bar; the colour is compared as a
    // 24-bit value.
    EXPECT_EQ(shot.colourAt(panel.x + 1, panel.y + 3), 0x008000u);

    // A real mouse click on the link's native widget at (5, 5).
    QTest::mouseClick(static_cast<QWidget*>(w.TutorialLink.window().nativeWidget()), Qt::LeftButton, {},
                      QPoint(5, 5));
    // An ASSERT first, so back() is never called on an empty list.
    ASSERT_FALSE(world.openedUrls.empty());
    // The page and query are appended to the host as it is set, trailing slash included, with no
    // second slash added.
    EXPECT_EQ(world.openedUrls.back(), u"http://127.0.0.1:4567/softhelp.htm?Quorella");
}

// Counts non-overlapping matches: each search resumes after the end of the last one, so "aa" in
// "aaaa" counts 2, not 3.
int Occurrences(const WideText& text, const WideText& part) {
    int count = 0;
    for (size_t at = text.find(part); at != WideText::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The editor's sample: one h1, seven h2 and twelve indented paragraphs, each element on lines of
// its own with a tab before the text; the title box starts with the h1's text.
TEST(SampleArticle, OneTitleSevenHeadingsTwelveParagraphs) {
    EXPECT_EQ(Occurrences(SampleArticleHtml, u"<h1>\r\n\t"), 1);
    EXPECT_EQ(Occurrences(SampleArticleHtml, u"\r\n</h1>\r\n"), 1);
    EXPECT_EQ(Occurrences(SampleArticleHtml, u"<h2>\r\n\t"), 7);
    EXPECT_EQ(Occurrences(SampleArticleHtml, u"\r\n</h2>\r\n"), 7);
    EXPECT_EQ(Occurrences(SampleArticleHtml, u"<p class=\"indent1\">\r\n\t"), 12);
    EXPECT_EQ(Occurrences(SampleArticleHtml, u"\r\n</p>\r\n"), 12);
    // One opening and one closing tag per element and no other '<', so 2 × (1 + 7 + 12) = 40; an
    // extra tag or a '<' inside text changes the count.
    EXPECT_EQ(Occurrences(SampleArticleHtml, u"<"), 2 * (1 + 7 + 12));
    // Found at position 0: the article begins with the title heading, with nothing before it.
    EXPECT_EQ(SampleArticleHtml.find(u"<h1>\r\n\t" + SampleArticleTitle + u"\r\n</h1>"), 0u);
    // The reference document's first line is the same title, ended by CRLF.
    EXPECT_TRUE(SampleReferenceDocument.starts_with(SampleArticleTitle + u"\r\n"));
}

// The UI dump at factors 1 and 1.5: the picture has the client size and shows the creation panel's
// green marker bar; the snapshot names the resolved font family and each control's settings.
TEST_F(MainWindowBuilder, DumpPictureAndSettings) {
    // The process id in the folder name keeps the dump files of runs going on at the same time
    // apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorella_builder_dump_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    struct Case {
        double factor;
        int width;
        int height;
    };
    // The picture sizes are the client size at each factor: 1320 × 720 at 1 and 1980 × 1080 at
    // 1.5.
    for (const Case c : {Case{1.0, 1320, 720}, Case{1.5, 1980, 1080}}) {
        SCOPED_TRACE(c.factor);
        rg_ZhuChuangKouLei& w = build(c.factor);
        w.ApplyLeftPaneState();
        QApplication::processEvents();
        const WideText prefix = FromUtf8((folder / "dump").string());
        // Writes prefix plus ".png" and, as the read below expects, dump.json in the same folder.
        ASSERT_TRUE(plat::WriteUiDump(prefix, w.window(), w.UiDumpEntries()));
        const plat::Bitmap picture = plat::Bitmap::fromFile(prefix + u".png");
        EXPECT_EQ(picture.width(), c.width);
        EXPECT_EQ(picture.height(), c.height);
        const plat::Point panel = w.CreationPanel.window().posInParent();
        // The same marker-bar pixel as in the window capture, now read from the written file.
        EXPECT_EQ(picture.colourAt(panel.x + 1, panel.y + 3), 0x008000u);

        // Read in binary so the UTF-8 of the captions is compared byte for byte.
        std::ifstream in(folder / "dump.json", std::ios::binary);
        std::stringstream json;
        json << in.rdbuf();
        const std::string dump = json.str();
        // Substring checks, so each fragment depends on the writer's key order and on its ", " and
        // ": " spacing; the font family is the one resolved on the machine running the test.
        for (const std::string& expected : {
                 std::string("\"name\": \"ArticleButton\""),
                 std::string(
                     "\"caption\": \"生成文章\", \"tip\": "
                     "\"根据主题、创作要求和大纲生成文章，右击则对生成结果根据排版设置重新排版显示\", "
                     "\"font\": \"微软雅黑, 13, 0, 0, 0, 0, 0\", \"fontFamily\": \"Noto Sans CJK SC\""),
                 std::string("\"caption\": \"语言风格\""),
                 std::string("\"selectedIndex\": 4, \"mode\": 2"),
                 std::string("\"hoverDelay\": 200"),
                 std::string("\"integerTag\": 3"),
                 std::string("\"radioStyle\": true"),
                 std::string("\"dropDownButtonHidden\": true"),
                 std::string("\"iconSlots\": 8"),
                 std::string("\"italic\": true"),
             })
            EXPECT_NE(dump.find(expected), std::string::npos) << expected;
    }
    // Reached only when no ASSERT above failed; a failed ASSERT returns first and leaves the
    // folder behind.
    std::filesystem::remove_all(folder);
}

}  // namespace
