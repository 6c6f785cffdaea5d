// The main window's state across restarts: the real window in-process on a data folder of its
// own, closed (which saves) and built again on the same folder (which restores).
#include <sys/stat.h>

#include <QGuiApplication>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

#include "app/main_window.h"
#include "app/main_window_builder.h"
#include "app/main_window_roster.h"
#include "app/main_window_state.h"
#include "app/program_texts.h"
#include "app_test_support.h"
#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/timer.h"
#include "support/wait_for.h"
#include "util/safe_file_write.h"
#include "widgets/control_states.h"
#include "widgets/window_helpers.h"

namespace {

using W = rg_ZhuChuangKouLei;

// The audience boxes in the order the settings file keeps them.
const std::vector<WideText> AudienceCaptions = {
    u"年龄群体",     u"性别",     u"收入水平", u"教育背景", u"职业",     u"地理位置",   u"兴趣爱好",
    u"婚姻状况",     u"家庭状况", u"健康状况", u"社会角色", u"政治倾向", u"技术采纳者", u"消费习惯",
    u"社会经济状态", u"生活方式", u"教育需求", u"特定需求", u"文化族裔", u"宗教信仰"};

rg_KorvaneZuGeKuang1& Audience(W& w, const WideText& caption) {
    for (rg_KorvaneZuGeKuang1& box : w.AudienceBoxes)
        if (box.GetCaption() == caption) return box;
    ADD_FAILURE() << "no audience box " << ToUtf8(caption);
    return w.AudienceBoxes[0];
}

// The 25 definition boxes with the captions of their keys.
std::vector<std::pair<rg_KorvaneZuGeKuang1*, WideText>> DefinitionBoxes(W& w) {
    std::vector<std::pair<rg_KorvaneZuGeKuang1*, WideText>> boxes = {{&w.RoleBox, u"角色身份"},
                                                                     {&w.StyleBox, u"语言风格"},
                                                                     {&w.DomainBox, u"内容领域"},
                                                                     {&w.PurposeBox, u"创作目的"},
                                                                     {&w.InteractionBox, u"互动要求"}};
    for (const WideText& caption : AudienceCaptions) boxes.emplace_back(&Audience(w, caption), caption);
    return boxes;
}

WideText Index(const rg_KorvaneZuGeKuang1& box) {
    return WideText::number(box.GetSelectedIndex());
}
WideText Flag(int32_t on) {
    return on ? u"on" : u"off";
}
// The created-time layout ties the typesetting radios to their group; a window without it has no
// typesetting choice to keep.
bool TypesetGroupTied(const W& w) {
    return w.TypesetRadioGroup.members.size() == 3;
}
int32_t SourceMode(const W& w) {
    return w.ArticleEditor.SourceSwitchBox.checked;
}

void Next(rg_KorvaneZuGeKuang1& box) {
    ASSERT_GT(box.items.count(), 1) << ToUtf8(box.GetCaption());
    box.SelectItem((box.GetSelectedIndex() + 1) % box.items.count());
}
void Toggle(rg_KorvaneXuanZhongKuang9& box) {
    box.checked = box.checked ? 0 : 1;
}

std::string RowName(const StateRow& row) {
    return ToUtf8(row.section) + "/" + ToUtf8(row.member) + (row.key ? "/" + ToUtf8(row.key) : "");
}

// The roster member of that name (a framework object), null when there is none.
ObjectBase* RosterObject(W& w, const char16_t* name) {
    const RosterRow* member = FindRosterRow(name);
    return member && member->access.object ? member->access.object(w, 0) : nullptr;
}

// The control a row names, as its roster row gives it.
template <class Control>
Control& RowControl(W& w, const StateRow& row) {
    auto* control = dynamic_cast<Control*>(RosterObject(w, row.member));
    if (!control) throw std::logic_error(RowName(row) + ": no control of the row's kind");
    return *control;
}

// The plain fields the list keeps.
int32_t& PaneFlag(W& w, const StateRow& row) {
    if (row.member == WideText(u"LeftPaneHidden")) return w.LeftPaneHidden;
    if (row.member == WideText(u"EditorEnlarged")) return w.EditorEnlarged;
    throw std::logic_error(RowName(row) + ": a pane flag the test does not know");
}

// A row's value as text.
WideText ValueOf(W& w, const StateRow& row) {
    switch (row.kept) {
        case Kept::PicturePanel:
            return Flag(w.PicturePanel.CentreCheck.checked);
        case Kept::Definitions: {
            WideText value = Flag(w.AudienceCheck.checked);
            for (const auto& [box, caption] : DefinitionBoxes(w))
                value += u"|" + caption + u"=" + box->GetText();
            return value;
        }
        case Kept::ByIndex:
            return Index(RowControl<rg_KorvaneZuGeKuang1>(w, row));
        case Kept::ByText:
            return RowControl<rg_KorvaneZuGeKuang1>(w, row).GetText();
        case Kept::Check:
            return Flag(RowControl<rg_KorvaneXuanZhongKuang9>(w, row).checked);
        case Kept::Typeset: {
            const auto& group = RowControl<rg_KorvaneXuanZhongKuangChanXuanLei1>(w, row);
            return TypesetGroupTied(w) ? WideText::number(group.GetSelectedIndex()) : WideText(u"untied");
        }
        case Kept::SourceMode:
            return Flag(RowControl<rg_KorvaneWangYeBianJiQiLei>(w, row).SourceSwitchBox.checked);
        case Kept::Article:
            return RowControl<rg_KorvaneWangYeBianJiQiLei>(w, row).GetHtml().value_or(u"(unreadable)");
        case Kept::Reference:
            return w.ReferenceDocument;
        case Kept::PaneFlag:
            return WideText::number(PaneFlag(w, row));
    }
    return u"(a kind the test does not know)";
}

// Changes a user would make where the test wants a particular value (the settings file test
// checks the lines they leave); any other row gets its kind's change below.
const std::map<std::u16string, std::function<void(W&)>>& ChosenChanges() {
    static const std::map<std::u16string, std::function<void(W&)>> changes = {
        {u"ModelBox", [](W& w) { w.ModelBox.SelectItem(23); }},
        {u"CreationTypeBox",
         [](W& w) {
             Next(w.CreationTypeBox);
             // As the user's choice does: the outline check's text follows the type.
             w.OnComboSelectionChanged(&w.CreationTypeBox, 0);
         }},
        {u"MainTitleBox", [](W& w) { w.MainTitleBox.SetText(u"春天里的新标题"); }},
        {u"RequirementsBox", [](W& w) { w.RequirementsBox.SetText(u"第一行要求\r\n第二行要求"); }},
        {u"TypesetRadioGroup", [](W& w) { w.TypesetRadioGroup.SetSelectedIndex(1); }},
        {u"LanguageBox", [](W& w) { w.LanguageBox.SelectItemByText(u"日语"); }},
        {u"QuestionBox", [](W& w) { w.QuestionBox.SetText(u"这是什么意思？"); }},
    };
    return changes;
}

// What a user would change in a row.
void Change(W& w, const StateRow& row) {
    if (const auto chosen = ChosenChanges().find(row.member); chosen != ChosenChanges().end()) {
        chosen->second(w);
        return;
    }
    switch (row.kept) {
        case Kept::PicturePanel:
            Toggle(w.PicturePanel.CentreCheck);
            break;
        case Kept::Definitions: {
            Toggle(w.AudienceCheck);
            // Every other box gets a text of its own, typed after a double click; the rest
            // another item of the list.
            int i = 0;
            for (const auto& [box, caption] : DefinitionBoxes(w)) {
                if (i++ % 2 == 0) {
                    w.OnDefinitionComboEdited(box, 0);
                    box->SetText(u"自定义：" + caption);
                } else {
                    box->SelectItem(2);
                }
            }
            break;
        }
        case Kept::ByIndex:
            Next(RowControl<rg_KorvaneZuGeKuang1>(w, row));
            break;
        case Kept::ByText: {
            rg_KorvaneZuGeKuang1& box = RowControl<rg_KorvaneZuGeKuang1>(w, row);
            box.SetText(box.GetText() + u"，改过");
            break;
        }
        case Kept::Check:
            Toggle(RowControl<rg_KorvaneXuanZhongKuang9>(w, row));
            break;
        case Kept::Typeset: {
            auto& group = RowControl<rg_KorvaneXuanZhongKuangChanXuanLei1>(w, row);
            group.SetSelectedIndex((group.GetSelectedIndex() + 1) % 3);
            break;
        }
        case Kept::SourceMode: {
            auto& editor = RowControl<rg_KorvaneWangYeBianJiQiLei>(w, row);
            editor.SetSourceMode(editor.SourceSwitchBox.checked ? 0 : 1);
            break;
        }
        case Kept::Article:
            RowControl<rg_KorvaneWangYeBianJiQiLei>(w, row).SetHtml(u"<h1>新文章</h1><p>正文 text</p>");
            break;
        case Kept::Reference:
            w.ReferenceDocument = u"参考：一二三";
            break;
        case Kept::PaneFlag: {
            int32_t& flag = PaneFlag(w, row);
            flag = flag ? 0 : 1;
            break;
        }
    }
}

// Every row of the window's list, by row, as text.
std::map<std::string, WideText> StateOf(W& w) {
    std::map<std::string, WideText> state;
    for (const StateRow& row : StateRows()) state[RowName(row)] = ValueOf(w, row);
    return state;
}

void ChangeEveryRow(W& w) {
    for (const StateRow& row : StateRows()) Change(w, row);
}

class WindowState : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        plat::SetDpiScaleForTesting(1.0);
        ResetScaleByDpiForTesting();
    }
    void TearDown() override {
        hooks::SetFileWriteFault({});
        if (window) window->Destroy();
        window.reset();
        plat::SetDpiScaleForTesting(0);
        ResetScaleByDpiForTesting();
        // Later suites of this executable must not write into the removed folder.
        GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
        TempFolderTest::TearDown();
    }

    // A start: the settings file loaded afresh, as a new process has it, and the window built.
    W& open() {
        close();
        GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
        GlobalSettings.Load(wide("软件配置.ini"));
        window = std::make_unique<W>();
        EXPECT_TRUE(window->CreateForm());
        return *window;
    }
    // Closing saves.
    void close() {
        if (!window) return;
        window->Destroy();
        EXPECT_EQ(window->Counts().destroyed, 1);
        window.reset();
    }
    // The settings file's text after its mark.
    WideText settingsText() const {
        const std::string bytes = read("软件配置.ini");
        if (bytes.size() < 2) return {};
        return FromUtf16LeBytes(std::string_view(bytes).substr(2));
    }
    WideText longText(const std::string& key) const { return FromUtf16LeBytes(read("ini/[开始创作]" + key)); }
    // Writes a settings file of the given text.
    void seed(const std::u16string& text) const { put("软件配置.ini", "\xFF\xFE" + ToUtf16LeBytes(text)); }
    // The section's text in the settings file, up to the next section.
    WideText section(const WideText& name) const {
        const WideText text = settingsText();
        const int start = text.indexOf(u"[" + name + u"]\r\n");
        if (start < 0) return {};
        const int end = text.indexOf(u"\r\n[", start + 1);
        return end < 0 ? text.mid(start) : text.mid(start, end - start);
    }

    plat::FakeOutsideWorld world;
    std::unique_ptr<W> window;
};

// Every row names a member of the roster of the kind its way of keeping needs, and no member
// twice in the same way.
TEST(WindowStateRows, NameRosterMembersOfTheirKind) {
    const std::map<Kept, MemberKind> kindFor = {
        {Kept::PicturePanel, MemberKind::PicturePanel},
        {Kept::Definitions, MemberKind::CheckBox},
        {Kept::ByIndex, MemberKind::ComboBox},
        {Kept::ByText, MemberKind::ComboBox},
        {Kept::Check, MemberKind::CheckBox},
        {Kept::Typeset, MemberKind::RadioGroup},
        {Kept::SourceMode, MemberKind::Editor},
        {Kept::Article, MemberKind::Editor},
        {Kept::Reference, MemberKind::Value},
        {Kept::PaneFlag, MemberKind::Value},
    };
    std::set<std::pair<std::u16string, Kept>> seen;
    for (const StateRow& row : StateRows()) {
        const RosterRow* member = FindRosterRow(row.member);
        ASSERT_NE(member, nullptr) << RowName(row);
        EXPECT_EQ(member->kind, kindFor.at(row.kept)) << RowName(row);
        EXPECT_TRUE(seen.emplace(row.member, row.kept).second) << RowName(row);
    }
}

// Each row of the list, changed and closed, comes back the same in the next start.
TEST_F(WindowState, EveryRowComesBackAfterARestart) {
    W& first = open();
    const auto built = StateOf(first);
    ChangeEveryRow(first);
    const auto changed = StateOf(first);
    for (const auto& [row, value] : built)
        EXPECT_NE(value, changed.at(row)) << row << ": the change did not change the row";
    close();

    W& second = open();
    const auto restored = StateOf(second);
    for (const auto& [row, value] : changed) EXPECT_EQ(ToUtf8(restored.at(row)), ToUtf8(value)) << row;
    // Restoring fires no choice event: no translation started, no keyword went into the requirements.
    EXPECT_TRUE(world.messageBoxes.empty());
    EXPECT_FALSE(second.ResultInsertButton.window().isVisible());
    // A typed text comes back as the list's second item, selected.
    EXPECT_EQ(second.RoleBox.GetSelectedIndex(), 1);
    EXPECT_EQ(second.RoleBox.GetItemText(1), u"自定义：角色身份");
    EXPECT_EQ(second.BrandBanner.CustomLink(0).GetText(), u"参考文档..6字");

    // A second close without a change writes nothing.
    const std::string saved = read("软件配置.ini");
    struct stat before {};
    ASSERT_EQ(::stat(at("软件配置.ini").c_str(), &before), 0);
    int writes = 0;
    hooks::SetFileWriteFault([&](hooks::FileWriteStage stage, const WideText& path) {
        if (stage == hooks::FileWriteStage::Open && path.endsWith(u"软件配置.ini")) ++writes;
        return false;
    });
    close();
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(read("软件配置.ini"), saved);
}

// While the window runs, every row changed is on the disk within seconds, before any close: the
// files as they are then (as a crash would leave them) give every row back at the next start.
TEST_F(WindowState, WhileTheWindowRunsEveryRowIsKept) {
    W& first = open();
    ChangeEveryRow(first);
    const auto changed = StateOf(first);
    const std::vector<std::string> files = {"软件配置.ini", "ini/[开始创作]文章内容",
                                            "ini/[开始创作]参考文档"};
    ASSERT_TRUE(PumpUntil(
        [&] {
            return settingsText().contains(u"春天里的新标题") && settingsText().contains(u"日语") &&
                   longText("参考文档") == u"参考：一二三" && longText("文章内容").contains(u"正文 text");
        },
        20'000))
        << ToUtf8(settingsText());
    std::map<std::string, std::string> kept;
    for (const std::string& file : files) kept[file] = read(file);
    close();
    for (const auto& [file, bytes] : kept) put(file, bytes);

    W& second = open();
    const auto restored = StateOf(second);
    for (const auto& [row, value] : changed) EXPECT_EQ(ToUtf8(restored.at(row)), ToUtf8(value)) << row;
}

// A close while the running program's write of the settings is still on its way, held before its
// rename until the close waits for it or the close's own save is on the disk: a close that waits
// lets it land first, so its own save is the last word; one that does not is overtaken by it.
TEST_F(WindowState, TheCloseHasTheLastWordOverARunningKeptWrite) {
    W& w = open();
    std::atomic<bool> keptWriteHeld{false};
    hooks::SetFileWriteFault([&](hooks::FileWriteStage stage, const WideText& path) {
        if (!path.endsWith(u"软件配置.ini") || IsUserInterfaceThread()) return false;
        if (stage == hooks::FileWriteStage::Rename && !keptWriteHeld.exchange(true)) {
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(test_support::ScaledMs(30000));
            while (StateKeeper::WaitsNow() == 0 && !settingsText().contains(u"关闭时的标题") &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    });
    w.MainTitleBox.SetText(u"先存的标题");
    ASSERT_TRUE(PumpUntil([&] { return keptWriteHeld.load(); }, 20'000));
    w.MainTitleBox.SetText(u"关闭时的标题");
    close();
    hooks::SetFileWriteFault({});
    EXPECT_TRUE(settingsText().contains(u"关闭时的标题")) << ToUtf8(settingsText());
}

// A disk that does not answer the running program's write (a hung network folder): the close's
// wait for it pumps (a timer keeps ticking) and ends; the close box names the files whose changes
// could not be written and asks. "No" keeps the window; "yes" closes it without writing anything
// more, and the window's end leaves the write to finish on its own.
TEST_F(WindowState, ACloseOverAWriteTheDiskDoesNotAnswer) {
    W& w = open();
    std::atomic<bool> release{false};
    std::atomic<bool> held{false};
    hooks::SetFileWriteFault([&](hooks::FileWriteStage stage, const WideText&) {
        if (IsUserInterfaceThread()) return false;
        if (stage == hooks::FileWriteStage::Open) {
            held = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    });
    w.MainTitleBox.SetText(u"卡住的标题");
    w.ArticleEditor.SetHtml(u"<p>卡住的文章</p>");
    ASSERT_TRUE(PumpUntil([&] { return held.load(); }, 20'000));
    const std::string settingsBefore = read("软件配置.ini");
    const std::string articleBefore = read("ini/[开始创作]文章内容");

    int ticks = 0;
    plat::WindowlessTimer timer([&ticks] { ++ticks; });
    timer.setInterval(100);
    world.messageBoxes.clear();
    world.messageBoxAnswers = {plat::message_box::IdNo, plat::message_box::IdYes};
    plat::CloseForm(w.window());
    ASSERT_TRUE(w.WindowExists()) << "\"no\" closed the window";
    ASSERT_EQ(world.messageBoxes.size(), 1u);
    const WideText asked = world.messageBoxes[0].text;
    EXPECT_TRUE(asked.contains(GlobalSettings.Path)) << ToUtf8(asked);
    EXPECT_TRUE(asked.contains(u"文章内容")) << ToUtf8(asked);
    EXPECT_FALSE(asked.contains(u"参考文档")) << "an unchanged file named: " << ToUtf8(asked);
    EXPECT_GE(ticks, 10) << "the wait did not pump";

    plat::CloseForm(w.window());
    EXPECT_FALSE(w.WindowExists());
    EXPECT_EQ(world.messageBoxes.size(), 2u);
    window.reset();
    EXPECT_EQ(read("软件配置.ini"), settingsBefore) << "a file was written while the disk hung";
    EXPECT_EQ(read("ini/[开始创作]文章内容"), articleBefore) << "a file was written while the disk hung";
    release = true;
    EXPECT_TRUE(PumpUntil([] { return StateKeeper::WritesNow() == 0; }, 20'000));
    hooks::SetFileWriteFault({});
}

// The file holds the keys the program has always used, in the sections they belong to.
TEST_F(WindowState, KeysAndEncodingOfTheSettingsFile) {
    seed(u"[免责声明]\r\n已显示=真\r\n");
    W& w = open();
    ChangeEveryRow(w);
    const bool typesetTied = TypesetGroupTied(w);
    close();

    const std::string bytes = read("软件配置.ini");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    struct Case {
        const char16_t* section;
        std::u16string line;
    };
    const std::u16string separator(1, u'\x1E');
    // A line for every row of the state list: the texts existing files hold.
    const Case cases[] = {
        {u"免责声明", u"已显示=真"},
        {u"配图界面", u"Korvane选中框居中显示=假"},
        {u"AI定义", u"Korvane选中框目标受众=真"},
        {u"AI定义", u"Korvane组合框角色身份自定义=自定义：角色身份"},
        {u"AI定义", u"组合框角色身份.内容=自定义：角色身份"},
        {u"AI定义", u"Korvane组合框宗教信仰自定义=自定义：宗教信仰"},
        {u"文章要求", u"组合框字数=1"},
        {u"文章要求", u"组合框段落=1"},
        {u"文章要求", u"组合框次级段落=1"},
        {u"创作主题", u"组合框主标题.内容=春天里的新标题"},
        {u"创作主题", u"组合框AI=23"},
        {u"创作主题", u"Korvane选中框创作主题使用参考文档=真"},
        {u"开始创作", u"组合框创作类型=1"},
        {u"开始创作", u"组合框创作要求.内容=第一行要求" + separator + u"第二行要求"},
        {u"开始创作", u"Korvane选中框开始创作使用参考文档=真"},
        {u"开始创作", u"组合框生成创作要求=2"},
        {u"开始创作", u"Korvane选中框生成大纲时允许描述=假"},
        // The key was fixed before the creation type changed the check's text.
        {u"开始创作", u"Korvane选中框生成文章时使用大纲=真"},
        {u"开始创作", u"Korvane选中框扩写大纲时细化扩写=真"},
        {u"开始创作", u"源代码=真"},
        {u"主界面", u"组合框选择语言.内容=日语"},
        {u"主界面", u"组合框回车发送.内容=这是什么意思？"},
        {u"主界面", u"隐藏左侧=0"},
        {u"主界面", u"扩大编辑区=1"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(section(c.section).contains(c.line)) << ToUtf8(c.section) << ": " << ToUtf8(c.line);
    if (typesetTied) {
        EXPECT_TRUE(section(u"开始创作").contains(u"排版=1"));
    }
    // A box showing one of its items writes no custom entry.
    EXPECT_FALSE(settingsText().contains(u"Korvane组合框语言风格自定义"));
    // The long texts live beside the file, UTF-16LE without a mark.
    EXPECT_EQ(read("ini/[开始创作]文章内容"), ToUtf16LeBytes(u"<h1>新文章</h1><p>正文 text</p>"));
    EXPECT_EQ(read("ini/[开始创作]参考文档"), ToUtf16LeBytes(u"参考：一二三"));
}

// A first start keeps everything as built; the left pane stays hidden.
TEST_F(WindowState, FirstStartKeepsTheBuiltDefaults) {
    W& w = open();
    EXPECT_EQ(w.LeftPaneHidden, 1);
    EXPECT_EQ(w.EditorEnlarged, 0);
    EXPECT_EQ(w.ModelBox.GetSelectedIndex(), 0);
    EXPECT_EQ(w.LanguageBox.GetSelectedIndex(), 4);
    EXPECT_EQ(w.MainTitleBox.GetText(), SampleArticleTitle);
    EXPECT_EQ(w.RequirementsBox.GetText(), SampleRequirement);
    if (TypesetGroupTied(w)) {
        EXPECT_EQ(w.TypesetRadioGroup.GetSelectedIndex(), 2);
    }
    EXPECT_EQ(SourceMode(w), 0);
    EXPECT_EQ(w.ArticleEditor.GetHtml(), SampleArticleHtml);
    EXPECT_EQ(w.ReferenceDocument, SampleReferenceDocument);
    EXPECT_EQ(w.AudienceCheck.checked, 0);
    EXPECT_EQ(w.AllowDescriptionsCheck.checked, 1);
    for (const auto& [box, caption] : DefinitionBoxes(w)) {
        EXPECT_EQ(box->GetSelectedIndex(), 0) << ToUtf8(caption);
        EXPECT_EQ(box->Mode, 2) << ToUtf8(caption);
    }
    EXPECT_EQ(w.BrandBanner.CustomLink(0).GetText(),
              u"参考文档.." + WideText::number(static_cast<int64_t>(SampleReferenceDocument.size())) + u"字");
    // Restoring writes nothing: the one write of a first start is the disclaimer's flag, which the
    // first activation stores before the disclaimer shows.
    EXPECT_EQ(settingsText(), u"[免责声明]\r\n已显示=真\r\n");
    EXPECT_FALSE(exists("ini"));
    EXPECT_TRUE(world.messageBoxes.empty());
}

// Odd values in the file: nothing crashes, an index out of range selects nothing.
TEST_F(WindowState, OddStoredValues) {
    const WideText longEntry(100'000, u'长');
    struct Case {
        std::u16string lines;
        std::function<void(W&)> check;
    };
    const Case cases[] = {
        {u"[创作主题]\r\n组合框AI=99\r\n",
         [](W& w) {
             EXPECT_EQ(w.ModelBox.GetSelectedIndex(), -1);
             EXPECT_EQ(w.ModelBox.GetText(), u"");
         }},
        {u"[文章要求]\r\n组合框字数=-5\r\n", [](W& w) { EXPECT_EQ(w.WordCountBox.GetSelectedIndex(), -1); }},
        {u"[开始创作]\r\n排版=7\r\n",
         [](W& w) {
             for (const rg_KorvaneAnNiu1* radio : w.TypesetRadioGroup.members) EXPECT_EQ(radio->checked, 0);
         }},
        {u"[主界面]\r\n隐藏左侧=abc\r\n扩大编辑区=5\r\n",
         [](W& w) {
             EXPECT_EQ(w.LeftPaneHidden, 0);
             EXPECT_EQ(w.EditorEnlarged, 1);
         }},
        {u"[AI定义]\r\nKorvane组合框职业自定义=" + std::u16string(longEntry) + u"\r\n",
         [&](W& w) {
             rg_KorvaneZuGeKuang1& box = Audience(w, u"职业");
             EXPECT_EQ(box.GetItemText(1), longEntry);
             EXPECT_EQ(box.GetSelectedIndex(), 0);
         }},
        // An entry equal to an item is inserted all the same, and selected as the first equal item.
        {u"[AI定义]\r\nKorvane组合框性别自定义=男性\r\n组合框性别.内容=男性\r\n",
         [](W& w) {
             rg_KorvaneZuGeKuang1& box = Audience(w, u"性别");
             EXPECT_EQ(box.GetItemText(1), u"男性");
             EXPECT_EQ(box.GetSelectedIndex(), 1);
         }},
    };
    for (const Case& c : cases) {
        seed(c.lines);
        c.check(open());
        close();
    }
}

// The long texts: CJK, line breaks and empty texts come back; the odd last byte of a file is
// read as a unit of its own.
TEST_F(WindowState, LongTexts) {
    struct Case {
        WideText article;
        WideText reference;
        WideText button;
    };
    const Case cases[] = {
        {u"<p>中文\r\n第二行 😀</p>", u"参考\r\n文档", u"参考文档..6字"},
        {u"", u"", u"参考文档.."},
        {u"<p>x</p>", WideText(70'000, u'字'), u"参考文档..70000字"},
    };
    for (const Case& c : cases) {
        W& w = open();
        // In the source view an empty article is readable.
        w.ArticleEditor.SetSourceMode(1);
        w.ArticleEditor.SetHtml(c.article);
        w.ReferenceDocument = c.reference;
        close();
        EXPECT_EQ(longText("文章内容"), c.article);
        EXPECT_EQ(longText("参考文档"), c.reference);
        W& again = open();
        EXPECT_EQ(again.ArticleEditor.GetHtml(), c.article);
        EXPECT_EQ(again.ReferenceDocument, c.reference);
        EXPECT_EQ(again.BrandBanner.CustomLink(0).GetText(), c.button);
    }
    close();
    put("ini/[开始创作]参考文档", ToUtf16LeBytes(u"奇数") + "\x41");
    EXPECT_EQ(open().ReferenceDocument, u"奇数A");
}

// An article that cannot be read from the editor at close leaves the stored one as it was.
TEST_F(WindowState, FailedArticleReadKeepsTheStoredArticle) {
    W& w = open();
    w.ArticleEditor.SetHtml(u"<p>保存过的文章</p>");
    close();
    ASSERT_EQ(longText("文章内容"), u"<p>保存过的文章</p>");

    W& again = open();
    // The page never loads here, so with nothing held back the editor has to be asked, and fails.
    again.ArticleEditor.SetHtml(u"");
    ASSERT_FALSE(again.ArticleEditor.GetHtml().has_value());
    close();
    EXPECT_EQ(longText("文章内容"), u"<p>保存过的文章</p>");
    EXPECT_EQ(open().ArticleEditor.GetHtml(), u"<p>保存过的文章</p>");
}

// A file nobody may write, or a folder where nothing can be written: the window still closes,
// the files keep their content, no temporary file is left, and the next close tries again.
TEST_F(WindowState, UnwritableFilesLoseNothing) {
    W& w = open();
    w.MainTitleBox.SetText(u"第一次");
    w.ArticleEditor.SetHtml(u"<p>第一次</p>");
    close();
    const std::string settings = read("软件配置.ini");
    const std::string article = read("ini/[开始创作]文章内容");
    ASSERT_FALSE(settings.empty());

    struct Case {
        const char* what;
        std::function<void()> block;
        std::function<void()> unblock;
    };
    const Case cases[] = {
        {"read-only files",
         [&] {
             ::chmod(at("软件配置.ini").c_str(), 0444);
             ::chmod(at("ini/[开始创作]文章内容").c_str(), 0444);
         },
         [&] {
             ::chmod(at("软件配置.ini").c_str(), 0644);
             ::chmod(at("ini/[开始创作]文章内容").c_str(), 0644);
         }},
        {"failing writes",
         [] { hooks::SetFileWriteFault([](hooks::FileWriteStage, const WideText&) { return true; }); },
         [] { hooks::SetFileWriteFault({}); }},
    };
    for (const Case& c : cases) {
        c.block();
        W& changed = open();
        changed.MainTitleBox.SetText(u"第二次");
        changed.ArticleEditor.SetHtml(u"<p>第二次</p>");
        close();
        c.unblock();
        EXPECT_EQ(read("软件配置.ini"), settings) << c.what;
        EXPECT_EQ(read("ini/[开始创作]文章内容"), article) << c.what;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
    W& last = open();
    EXPECT_EQ(last.MainTitleBox.GetText(), u"第一次");
    last.MainTitleBox.SetText(u"第三次");
    close();
    EXPECT_TRUE(settingsText().contains(u"组合框主标题.内容=第三次"));
}

// A long-value file holding a zero code unit (a damaged file): the close writes the whole
// article back, not the text before the zero.
TEST_F(WindowState, ArticleWithAZeroCodeUnitKeepsItsLength) {
    std::filesystem::create_directories(at("ini"));
    const WideText tail(10'500, u'文');
    const std::string bytes = ToUtf16LeBytes(u"<p>前言</p>") + std::string(2, '\0') + ToUtf16LeBytes(tail);
    put("ini/[开始创作]文章内容", bytes);
    open();
    close();
    EXPECT_EQ(read("ini/[开始创作]文章内容").size(), bytes.size() - 2);
    EXPECT_EQ(longText("文章内容"), u"<p>前言</p>" + tail);
}

// A settings file saved as UTF-8 by hand is taken in, not replaced by the defaults, and written
// back in the program's own form.
TEST_F(WindowState, SettingsFileInUtf8IsReadAndWrittenBackInOurForm) {
    put("软件配置.ini", ToUtf8(u"[创作主题]\r\n组合框主标题.内容=手写的标题\r\n[主界面]\r\n隐藏左侧=0\r\n"));
    W& w = open();
    EXPECT_EQ(w.MainTitleBox.GetText(), u"手写的标题");
    EXPECT_EQ(w.LeftPaneHidden, 0);
    close();
    EXPECT_EQ(read("软件配置.ini").substr(0, 2), "\xFF\xFE");
    EXPECT_TRUE(section(u"创作主题").contains(u"组合框主标题.内容=手写的标题"));
    EXPECT_TRUE(section(u"主界面").contains(u"隐藏左侧=0"));
}

// Files that cannot be written at close (a full disk, a folder that takes no new file): the close
// box says so and asks; "no" keeps the window with the session's changes, and a later close
// that can write saves them.
TEST_F(WindowState, FailedSaveAtCloseAsksBeforeTheWindowCloses) {
    struct Case {
        const char* what;
        hooks::FileWriteStage stage;
    };
    for (const Case c : {Case{"disk full", hooks::FileWriteStage::Write},
                         Case{"folder takes no file", hooks::FileWriteStage::Open}}) {
        W& first = open();
        first.ArticleEditor.SetHtml(u"<p>第一次</p>");
        close();
        const std::string article = read("ini/[开始创作]文章内容");

        W& w = open();
        w.MainTitleBox.SetText(u"改过的标题");
        w.ArticleEditor.SetHtml(u"<p>第二次</p>");
        hooks::SetFileWriteFault(
            [&c](hooks::FileWriteStage stage, const WideText&) { return stage == c.stage; });
        world.messageBoxes.clear();
        world.messageBoxAnswers = {plat::message_box::IdNo};
        plat::CloseForm(w.window());
        ASSERT_TRUE(w.WindowExists()) << c.what;
        ASSERT_EQ(world.messageBoxes.size(), 1u) << c.what;
        EXPECT_EQ(world.messageBoxes[0].text, W::SaveFailedAtCloseText) << c.what;
        EXPECT_EQ(read("ini/[开始创作]文章内容"), article) << c.what;

        hooks::SetFileWriteFault({});
        plat::CloseForm(w.window());
        EXPECT_FALSE(w.WindowExists()) << c.what;
        EXPECT_EQ(world.messageBoxes.size(), 1u) << c.what;
        EXPECT_EQ(longText("文章内容"), u"<p>第二次</p>") << c.what;
        EXPECT_TRUE(section(u"创作主题").contains(u"组合框主标题.内容=改过的标题")) << c.what;
        window.reset();
    }
}

// A window that another X client destroyed cannot stay: its close saves what it can and asks
// nothing, here with files that cannot be written (the close box would ask, as above).
TEST_F(WindowState, ALostWindowAsksNothing) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server";
    if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "needs xdotool";
    W& w = open();
    w.MainTitleBox.SetText(u"改过的标题");
    hooks::SetFileWriteFault(
        [](hooks::FileWriteStage stage, const WideText&) { return stage == hooks::FileWriteStage::Open; });
    world.messageBoxes.clear();
    const auto id = static_cast<QWidget*>(w.window().nativeWidget())->winId();
    ASSERT_EQ(std::system(("xdotool windowclose " + std::to_string(id)).c_str()), 0);
    EXPECT_TRUE(PumpUntil([&] { return !w.WindowExists(); }, 10000)) << "the lost window lives on";
    for (const auto& asked : world.messageBoxes) ADD_FAILURE() << "asked: " << ToUtf8(asked.text);
    EXPECT_EQ(w.Counts().destroyed, 1);
    hooks::SetFileWriteFault({});
    window.reset();
}

}  // namespace
