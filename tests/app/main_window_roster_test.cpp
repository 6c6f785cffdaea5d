/*
 * Checks the main window's member roster against a hand-written table of expected members. The
 * first test walks the roster and the table in step, comparing each row's name, kind and child id,
 * and then compares their lengths. The other two tests build a real rg_ZhuChuangKouLei under a
 * plat::FakeOutsideWorld. One checks that each row's accessor returns a strictly higher address
 * than the row before it. The other checks each row's element count and the class of the framework
 * object it reaches, chosen by the row's kind. In both window tests the fake is declared first, so
 * it is built before the window and destroyed after it.
 */
#include "app/main_window_roster.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/main_window.h"
#include "platform/fake/fake_outside_world.h"
#include "util/text_codec.h"

namespace {

using K = MemberKind;

// One expected roster row. The name is compared as WideText with the roster's name and converted
// to UTF-8 only for failure messages.
struct Member {
    const char16_t* name;
    K kind;
    int id;  // the child id the builder gives it; 0 for members the builder makes no window for
};

// The main window's members in declaration order, with the ids of the control tables.
// clang-format off
const std::vector<Member> ExpectedMembers = {
    {u"ArticleEditor", K::Editor, 118},
    {u"BrandBanner", K::Banner, 169},
    {u"DisclaimerText", K::Value, 0},
    {u"CreationPanel", K::Heading, 101},
    {u"KeywordButton", K::Button, 102},
    {u"KeywordBox", K::ComboBox, 103},
    {u"RequirementsButton", K::Button, 104},
    {u"ArticleOptionsPopup", K::Popup, 105},
    {u"RemoveNumbersButton", K::Button, 106},
    {u"UndoRemoveNumbersButton", K::Button, 107},
    {u"UseOutlineCheck", K::CheckBox, 108},
    {u"RefineExpansionCheck", K::CheckBox, 109},
    {u"TypesetLabel", K::Heading, 110},
    {u"KeepOriginalRadio", K::Radio, 111},
    {u"PlainTextRadio", K::Radio, 112},
    {u"HtmlRadio", K::Radio, 113},
    {u"ViewRawAnswerButton", K::Button, 114},
    {u"RequirementsOptionsPopup", K::Popup, 115},
    {u"RequirementStyleBox", K::ComboBox, 116},
    {u"RequirementsUseReferenceCheck", K::CheckBox, 117},
    {u"PicturePopup", K::Popup, 119},
    {u"PicturePanel", K::PicturePanel, 120},
    {u"PasteWordButton", K::Button, 121},
    {u"PasteButton", K::Button, 122},
    {u"CopyWordButton", K::Button, 123},
    {u"CopyButton", K::Button, 124},
    {u"AskButton", K::Button, 125},
    {u"PictureMenuButton", K::Button, 126},
    {u"TranslateButton", K::Button, 127},
    {u"RewriteButton", K::Button, 128},
    {u"PolishButton", K::Button, 129},
    {u"ExpandButton", K::Button, 130},
    {u"PictureBox", K::PictureBox, 131},
    {u"ContinueButton", K::Button, 132},
    {u"PictureButton", K::Button, 133},
    {u"PictureButtonTimer", K::Timer, 134},
    {u"InsertPictureButton", K::Button, 135},
    {u"ResultInsertButton", K::Button, 136},
    {u"ResultOverwriteButton", K::Button, 137},
    {u"ResultCopyButton", K::Button, 138},
    {u"ResultDiscardButton", K::Button, 139},
    {u"LanguageBox", K::ComboBox, 140},
    {u"QuestionBox", K::ComboBox, 141},
    {u"ArticleMenuButton", K::Button, 142},
    {u"ArticleButton", K::Button, 143},
    {u"OutlineMenuButton", K::Button, 144},
    {u"OutlineButton", K::Button, 145},
    {u"OutlineOptionsPopup", K::Popup, 146},
    {u"AllowDescriptionsCheck", K::CheckBox, 147},
    {u"RequirementsMenuButton", K::Button, 148},
    {u"OutlineViewButton", K::Button, 149},
    {u"RequirementsBox", K::ComboBox, 150},
    {u"ArticleViewButton", K::Button, 151},
    {u"OutlineScrollBox", K::ScrollBox, 152},
    {u"AddOutlineRowButton", K::Button, 153},
    {u"OutlineContainer", K::LayoutContainer, 154},
    {u"CreationTypeBox", K::ComboBox, 155},
    {u"TopicPanel", K::Heading, 156},
    {u"TopicOptionsPopup", K::Popup, 157},
    {u"TopicUseReferenceCheck", K::CheckBox, 158},
    {u"TitleFromReferenceButton", K::Button, 159},
    {u"ShortenTitleButton", K::Button, 160},
    {u"ExpandTitleButton", K::Button, 161},
    {u"CopyTitleButton", K::Button, 162},
    {u"PasteTitleButton", K::Button, 163},
    {u"MainTitleBox", K::ComboBox, 164},
    {u"TopicMenuButton", K::Button, 165},
    {u"ChangeTitleButton", K::Button, 166},
    {u"ModelBox", K::ComboBox, 167},
    {u"TopicTimer", K::Timer, 168},
    {u"DefinitionPanel", K::Heading, 170},
    {u"RoleBox", K::ComboBox, 171},
    {u"StyleBox", K::ComboBox, 172},
    {u"DomainBox", K::ComboBox, 173},
    {u"PurposeBox", K::ComboBox, 174},
    {u"InteractionBox", K::ComboBox, 175},
    {u"AudiencePanel", K::Heading, 176},
    {u"AudienceCheck", K::CheckBox, 177},
    {u"AudienceBoxes[0]", K::ComboBox, 178},
    {u"AudienceBoxes[1]", K::ComboBox, 179},
    {u"AudienceBoxes[2]", K::ComboBox, 180},
    {u"AudienceBoxes[3]", K::ComboBox, 181},
    {u"AudienceBoxes[4]", K::ComboBox, 182},
    {u"AudienceBoxes[5]", K::ComboBox, 183},
    {u"AudienceBoxes[6]", K::ComboBox, 184},
    {u"AudienceBoxes[7]", K::ComboBox, 185},
    {u"AudienceBoxes[8]", K::ComboBox, 186},
    {u"AudienceBoxes[9]", K::ComboBox, 187},
    {u"AudienceBoxes[10]", K::ComboBox, 188},
    {u"AudienceBoxes[11]", K::ComboBox, 189},
    {u"AudienceBoxes[12]", K::ComboBox, 190},
    {u"AudienceBoxes[13]", K::ComboBox, 191},
    {u"AudienceBoxes[14]", K::ComboBox, 192},
    {u"AudienceBoxes[15]", K::ComboBox, 193},
    {u"AudienceBoxes[16]", K::ComboBox, 194},
    {u"AudienceBoxes[17]", K::ComboBox, 195},
    {u"AudienceBoxes[18]", K::ComboBox, 196},
    {u"AudienceBoxes[19]", K::ComboBox, 197},
    {u"DefinitionHint", K::Label, 198},
    {u"ArticleRequirementsPanel", K::Heading, 199},
    {u"TutorialLink", K::Hyperlink, 202},
    {u"WordCountBox", K::ComboBox, 203},
    {u"ParagraphsBox", K::ComboBox, 204},
    {u"SubParagraphsBox", K::ComboBox, 205},
    {u"TypesetRadioGroup", K::RadioGroup, 0},
    {u"ToolbarLayout", K::LayoutRecord, 0},
    {u"TopicLayout", K::LayoutRecord, 0},
    {u"CreationLayout", K::LayoutRecord, 0},
    {u"LeftPaneHidden", K::Value, 0},
    {u"EditorEnlarged", K::Value, 0},
    {u"CreationPanelLeft", K::Value, 0},
    {u"AiRecord", K::AiRecord, 0},
    {u"OutlineValueBoxes", K::OutlineRows, 0},
    {u"OutlineAddButtons", K::OutlineRows, 0},
    {u"OutlineDeleteButtons", K::OutlineRows, 0},
    {u"OutlineAddIcon", K::Value, 0},
    {u"OutlineDeleteIcon", K::Value, 0},
    {u"ExpansionStopRequested", K::Value, 0},
    {u"ExpansionRunning", K::Value, 0},
    {u"ArticlePool", K::ThreadPool, 0},
    {u"PictureCandidates", K::Value, 0},
    {u"RunArticleText", K::Value, 0},
    {u"InsertedPictureCount", K::Value, 0},
    {u"PlannedPictureCount", K::Value, 0},
    {u"LastPictureError", K::Value, 0},
    {u"ArticleLock", K::Mutex, 0},
    {u"SelectionPool", K::ThreadPool, 0},
    {u"TipBox", K::TipBox, 0},
    {u"WarnedOutlineModels", K::Value, 0},
    {u"PictureStopRequested", K::Value, 0},
    {u"ToolSelectionText", K::Value, 0},
    {u"ToolResultText", K::Value, 0},
    {u"ToolName", K::Value, 0},
    {u"ToolIndex", K::Value, 0},
    {u"TitleHistory", K::Value, 0},
    {u"RequirementsHistory", K::Value, 0},
    {u"DefinitionItemColour", K::Value, 0},
    {u"AppliedLeftPaneHidden", K::Value, 0},
    {u"ReferenceDocument", K::Value, 0},
    {u"PictureHover", K::Hover, 0},
    {u"SelectionPictureBytes", K::Value, 0},
    {u"SelectionPictureBitmap", K::Bitmap, 0},
    {u"SelectionPictureWidth", K::Value, 0},
    {u"SelectionPictureHeight", K::Value, 0},
    {u"SelectionPictureText", K::Value, 0},
    {u"ResultHover", K::Hover, 0},
    {u"PictureBoxState", K::Value, 0},
    {u"PictureWindow", K::PictureWindow, 0},
    {u"RelayHolder", K::RelayHolder, 0},
    {u"RelayHolderWidth", K::Value, 0},
    {u"RelayHolderHeight", K::Value, 0},
};
// clang-format on

// The roster lists every member once, in declaration order, with the kind and child id of the
// tables; a member left out, moved or given another id shows up as the first row that differs.
TEST(MainWindowRoster, ListsEveryMemberInDeclarationOrderWithItsId) {
    // The roster is read through a span over const rows, so the test sees the rows as
    // MainWindowRoster lays them out and copies none of them.
    const std::span<const RosterRow> roster = MainWindowRoster();
    // Only the common prefix is compared, so a length mismatch never indexes past either list; the
    // size check after the loop reports it. For example, a roster of 149 rows against this table
    // compares 149 rows, then fails the final EXPECT_EQ.
    const size_t rows = std::min(roster.size(), ExpectedMembers.size());
    for (size_t i = 0; i < rows; ++i) {
        const Member& expected = ExpectedMembers[i];
        const RosterRow& row = roster[i];
        // The name check is an ASSERT because once a member is missing or moved, every later row
        // is misaligned; stopping here reports only the first differing row, while kind and id use
        // EXPECT so both mismatches of an aligned row show.
        ASSERT_EQ(WideText(row.name), WideText(expected.name)) << "row " << i;
        EXPECT_EQ(row.kind, expected.kind) << ToUtf8(expected.name);
        // Members the table lists with id 0 must also carry 0 in the row's look, not just any id.
        EXPECT_EQ(row.look.id, expected.id) << ToUtf8(expected.name);
    }
    EXPECT_EQ(roster.size(), ExpectedMembers.size());
}

// The rows follow the class's declaration order, so the stream, the dump and the bindings walk
// the members in the order the class lays them out.
TEST(MainWindowRoster, RowsFollowTheClassLayout) {
    // Declared before the window, so the fake exists for the window's whole lifetime, construction
    // and destruction included.
    plat::FakeOutsideWorld world;
    rg_ZhuChuangKouLei window;
    // Starts null so the first row has nothing to compare against.
    const auto* previous = static_cast<const char*>(nullptr);
    for (const RosterRow& row : MainWindowRoster()) {
        // The accessor yields the member's address inside this window; casting to const char* lets
        // the addresses be ordered as bytes within the one object.
        const auto* at = static_cast<const char*>(row.access.address(window));
        if (previous) {
            // Strictly greater: two rows naming the same member, or a row placed before a member
            // declared earlier, both fail here.
            EXPECT_GT(at, previous) << ToUtf8(row.name);
        }
        previous = at;
    }
}

// A row's kind decides its bindings, its builder and its place in the dump: it must match the
// member it names, and plain fields must have no framework object.
TEST(MainWindowRoster, KindsMatchTheMembersTheyName) {
    plat::FakeOutsideWorld world;
    rg_ZhuChuangKouLei window;
    for (const RosterRow& row : MainWindowRoster()) {
        const std::string name = ToUtf8(row.name);
        // A fresh window has no outline rows; every other member is one element.
        EXPECT_EQ(row.access.count(window), row.kind == K::OutlineRows ? 0 : 1) << name;
        // No object is fetched for OutlineRows, because element 0 does not exist while their count
        // is 0.
        ObjectBase* object = row.kind == K::OutlineRows ? nullptr : row.access.object(window, 0);
        switch (row.kind) {
            // A Button row must reach an rg_KorvaneAnNiu1 and must not reach an
            // rg_KorvaneXuanZhongKuang9, which keeps a check box or radio member from passing as a
            // button.
            case K::Button:
                EXPECT_NE(dynamic_cast<rg_KorvaneAnNiu1*>(object), nullptr) << name;
                EXPECT_EQ(dynamic_cast<rg_KorvaneXuanZhongKuang9*>(object), nullptr) << name;
                break;
            // Check boxes and radios share one class, so both kinds are checked against
            // rg_KorvaneXuanZhongKuang9.
            case K::CheckBox:
            case K::Radio:
                EXPECT_NE(dynamic_cast<rg_KorvaneXuanZhongKuang9*>(object), nullptr) << name;
                break;
            case K::ComboBox:
                EXPECT_NE(dynamic_cast<rg_KorvaneZuGeKuang1*>(object), nullptr) << name;
                break;
            case K::Heading:
                EXPECT_NE(dynamic_cast<rg_KorvaneBiaoQian3*>(object), nullptr) << name;
                break;
            case K::Popup:
                EXPECT_NE(dynamic_cast<ShapeBox*>(object), nullptr) << name;
                break;
            case K::Timer:
                EXPECT_NE(dynamic_cast<rg_timer1*>(object), nullptr) << name;
                break;
            // Plain fields and bitmaps have no framework object, so their accessor must return
            // null.
            case K::Value:
            case K::Bitmap:
                EXPECT_EQ(object, nullptr) << name;
                break;
            case K::OutlineRows:
                break;
            // Every remaining kind only has to reach some object.
            default:
                EXPECT_NE(object, nullptr) << name;
                break;
        }
    }
}

}  // namespace
