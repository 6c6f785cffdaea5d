// Saving and restoring the main window's controls. Both directions walk the same list in the same
// order, so what a close writes is what the next start reads; every read defaults to the control's
// current value, so a missing key leaves the control as the builder made it.
#include "app/main_window_state.h"

#include <array>
#include <cstdio>
#include <optional>

#include "app/main_window.h"
#include "app/main_window_roster.h"
#include "app/program_texts.h"
#include "app/start_moments.h"
#include "app/workbench_seams.h"
#include "platform/forms.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "util/file_basics.h"
#include "util/folder_lock.h"
#include "util/text_codec.h"
#include "widgets/control_states.h"
#include "windows/input_box.h"

namespace {

// The definition boxes by caption in the order both directions visit them: the five of the
// definition panel, then the audience boxes.
constexpr std::array<const char16_t*, 25> DefinitionOrder = {
    u"角色身份", u"语言风格", u"内容领域", u"创作目的",   u"互动要求", u"年龄群体",     u"性别",
    u"收入水平", u"教育背景", u"职业",     u"地理位置",   u"兴趣爱好", u"婚姻状况",     u"家庭状况",
    u"健康状况", u"社会角色", u"政治倾向", u"技术采纳者", u"消费习惯", u"社会经济状态", u"生活方式",
    u"教育需求", u"特定需求", u"文化族裔", u"宗教信仰"};

// The combo box the roster builds with that caption.
rg_KorvaneZuGeKuang1* comboByCaption(rg_ZhuChuangKouLei& w, const WideText& caption) {
    for (const RosterRow& row : MainWindowRoster())
        if (row.kind == MemberKind::ComboBox && row.look.text && caption == row.look.text)
            return &dynamic_cast<rg_KorvaneZuGeKuang1&>(*row.access.object(w, 0));
    return nullptr;
}

// False only for a write that failed; a file the user made read-only, or one the start could not
// read, is kept by choice.
bool storeLongText(const WideText& key, const WideText& value) {
    const WideText path = GlobalSettings.LongValuePath(key);
    return path.isEmpty() || GlobalSettings.SetLongText(key, value) || GlobalSettings.LeavesAsItIs(path);
}

void syncCombo(rg_KorvaneZuGeKuang1& box, int32_t way, const WideText& name = {}) {
    WideText key = name;
    GlobalSettings.SyncComboBox(box, key, way);
}

void syncCheck(rg_KorvaneXuanZhongKuang9& box) {
    WideText key;
    GlobalSettings.SyncCheckBox(box, key);
}

// Stored pane switches are flags; anything else than 0 counts as on.
int32_t readFlag(const WideText& key, int32_t current) {
    return GlobalSettings.GetInt(key, current) != 0 ? 1 : 0;
}

// The banner's first button tells the length of the reference document in UTF-16 code units.
WideText referenceButtonCaption(const WideText& referenceDocument) {
    WideText caption = u"参考文档..";
    if (!referenceDocument.isEmpty())
        caption += WideText::number(static_cast<int64_t>(referenceDocument.size())) + u"字";
    return caption;
}

}  // namespace

void rg_ZhuChuangKouLei::SaveRestoreDefinitions(int32_t mode) {
    syncCheck(AudienceCheck);
    for (const char16_t* caption : DefinitionOrder) {
        rg_KorvaneZuGeKuang1* box = comboByCaption(*this, caption);
        if (!box) continue;
        const WideText customKey = u"Korvane组合框" + WideText(caption) + u"自定义";
        if (mode != 0) {
            // Only a text the user typed into an opened box is a custom entry; an earlier one stays.
            const WideText text = box->GetText();
            if (box->Mode == 1 && box->ContainsItem(text) == 0) GlobalSettings.SetText(customKey, text);
        } else {
            const WideText custom = GlobalSettings.GetText(customKey, {});
            if (!custom.isEmpty()) box->InsertItem(1, custom, -1, {});
        }
        syncCombo(*box, 1);
    }
}

std::span<const StateRow> StateRows() {
    // clang-format off
    static const StateRow rows[] = {
        {u"配图界面", nullptr, Kept::PicturePanel, u"PicturePanel"},
        {u"AI定义", nullptr, Kept::Definitions, u"AudienceCheck"},
        {u"文章要求", nullptr, Kept::ByIndex, u"WordCountBox"},
        {u"文章要求", nullptr, Kept::ByIndex, u"ParagraphsBox"},
        {u"文章要求", nullptr, Kept::ByIndex, u"SubParagraphsBox"},
        {u"创作主题", nullptr, Kept::ByText, u"MainTitleBox"},
        {u"创作主题", nullptr, Kept::ByIndex, u"ModelBox"},
        {u"创作主题", nullptr, Kept::Check, u"TopicUseReferenceCheck"},
        {u"开始创作", nullptr, Kept::ByIndex, u"CreationTypeBox"},
        // Its caption is the vertical "创\r\n作\r\n要\r\n求".
        {u"开始创作", u"创作要求", Kept::ByText, u"RequirementsBox"},
        {u"开始创作", nullptr, Kept::Check, u"RequirementsUseReferenceCheck"},
        {u"开始创作", nullptr, Kept::ByIndex, u"RequirementStyleBox"},
        {u"开始创作", nullptr, Kept::Check, u"AllowDescriptionsCheck"},
        {u"开始创作", nullptr, Kept::Check, u"UseOutlineCheck"},
        {u"开始创作", nullptr, Kept::Check, u"RefineExpansionCheck"},
        {u"开始创作", u"排版", Kept::Typeset, u"TypesetRadioGroup"},
        {u"开始创作", u"源代码", Kept::SourceMode, u"ArticleEditor"},
        {u"开始创作", u"文章内容", Kept::Article, u"ArticleEditor"},
        {u"开始创作", u"参考文档", Kept::Reference, u"ReferenceDocument"},
        {u"主界面", nullptr, Kept::ByText, u"LanguageBox"},
        {u"主界面", nullptr, Kept::ByText, u"QuestionBox"},
        {u"主界面", u"隐藏左侧", Kept::PaneFlag, u"LeftPaneHidden"},
        {u"主界面", u"扩大编辑区", Kept::PaneFlag, u"EditorEnlarged"},
    };
    // clang-format on
    return rows;
}

namespace {

// The control a state row names; the list and the roster are checked against each other by the
// window-state tests, which walk every row.
template <class Control>
Control& StateControl(rg_ZhuChuangKouLei& w, const StateRow& row) {
    const RosterRow* member = FindRosterRow(row.member);
    return dynamic_cast<Control&>(*member->access.object(w, 0));
}

}  // namespace

void rg_ZhuChuangKouLei::RestoreState() {
    walkState(StateWalk::Mode::Restore);
    startKeepingState();
}

rg_ZhuChuangKouLei::StateWalk rg_ZhuChuangKouLei::walkState(StateWalk::Mode purpose) {
    StateWalk walk;
    const bool keep = purpose == StateWalk::Mode::Keep;
    // The settings set's and the panels' own word for the direction: 0 reads, 1 writes.
    const int32_t mode = purpose == StateWalk::Mode::Restore ? 0 : 1;
    if (mode != 0) {
        // Before the restore the controls hold the builder's samples: writing them would replace the
        // user's article, reference and settings.
        if (!stateRestored_) return walk;
    } else {
        stateRestored_ = false;
        stateSaved_ = false;
    }
    rg_KorvaneMFCZuJianPeiZhiLei& settings = GlobalSettings;
    bool& written = walk.written;
    for (const StateRow& row : StateRows()) {
        if (mode == 0 && row.kept == Kept::Article) ReachStartMoment("restoring");
        // The picture panel sets its own section.
        if (row.kept != Kept::PicturePanel) {
            settings.SaveMode = mode;
            settings.CurrentSection = row.section;
        }
        const WideText key = row.key ? WideText(row.key) : WideText();
        switch (row.kept) {
            case Kept::PicturePanel:
                PicturePanel.SaveRestoreSettings(mode);
                break;
            case Kept::Definitions:
                SaveRestoreDefinitions(mode);
                break;
            case Kept::ByIndex:
                syncCombo(StateControl<rg_KorvaneZuGeKuang1>(*this, row), 0, key);
                break;
            case Kept::ByText:
                syncCombo(StateControl<rg_KorvaneZuGeKuang1>(*this, row), 1, key);
                break;
            case Kept::Check:
                syncCheck(StateControl<rg_KorvaneXuanZhongKuang9>(*this, row));
                break;
            case Kept::Typeset:
                if (mode != 0)
                    settings.SetInt(key, TypesetRadioGroup.GetSelectedIndex());
                else
                    TypesetRadioGroup.SetSelectedIndex(
                        settings.GetInt(key, TypesetRadioGroup.GetSelectedIndex()));
                break;
            case Kept::SourceMode: {
                const int32_t sourceMode = ArticleEditor.window().exists()
                                               ? ArticleEditor.SourceSwitchBox.checked
                                               : ArticleEditor.SourceModeRequest;
                if (mode != 0)
                    settings.SetBool(key, sourceMode != 0);
                else
                    ArticleEditor.SetSourceMode(settings.GetBool(key, sourceMode != 0) ? 1 : 0);
                break;
            }
            case Kept::Article:
                if (mode != 0) {
                    // An article that is left as it is (the start could not read it, or the user froze
                    // it) is never written: nothing to read from the page for it.
                    if (settings.LeavesAsItIs(settings.LongValuePath(key))) break;
                    if (keep) {
                        // Kept while the program runs: as this process knows it, never waiting on the page.
                        if (std::optional<WideText> known = ArticleEditor.KnownArticle())
                            walk.kept.push_back({row.section, key, std::move(*known)});
                        break;
                    }
                    // Read from the page, else as the page last held it; without either the stored
                    // article stays (a failed read is no empty article).
                    const std::optional<WideText> html = ArticleEditor.GetHtmlForSave();
                    walk.articleUnread = !html;
                    if (html) written &= storeLongText(key, *html);
                } else if (NameExists(settings.LongValuePath(key))) {
                    // Without a stored article the editor keeps what it holds (reading it could wait on
                    // the page); one that could not be read shows as nothing.
                    const WideText stored = settings.GetLongText(key, {});
                    ArticleEditor.SetHtml(stored);
                }
                break;
            case Kept::Reference:
                if (keep) {
                    if (!settings.LeavesAsItIs(settings.LongValuePath(key)))
                        walk.kept.push_back({row.section, key, referenceToStore()});
                } else if (mode != 0) {
                    written &= storeLongText(key, referenceToStore());
                } else {
                    ReferenceDocument = settings.GetLongText(key, ReferenceDocument);
                    BrandBanner.SetCustomButton1Text(referenceButtonCaption(ReferenceDocument));
                }
                break;
            case Kept::PaneFlag: {
                int32_t& flag = row.member == WideText(u"LeftPaneHidden") ? LeftPaneHidden : EditorEnlarged;
                if (mode != 0)
                    settings.SetInt(key, flag);
                else
                    flag = readFlag(key, flag);
                break;
            }
        }
    }
    if (keep) {
        // The caller writes the files off this thread.
    } else if (mode != 0) {
        // The one write of the file for all rows, only when its content changed; a failed write
        // leaves the old file in place.
        if (!settings.Save({}) && !settings.Path.isEmpty() && !settings.LeavesAsItIs(settings.Path))
            written = false;
    } else {
        ApplyLeftPaneState();
        ApplyEditorSize();
        // A close inside the restore's waits found the controls half restored and saved nothing;
        // from here on what the controls hold is what the user stored, and a save may write it back.
        stateRestored_ = WindowExists();
    }
    return walk;
}

WideText rg_ZhuChuangKouLei::referenceToStore() {
    // The reference box still open (the end closes it without a question): what was typed into it
    // is kept as its "确定" keeps it. The shared box showing something else (view-only) gives nothing.
    if (referenceBoxOpen_)
        if (std::optional<WideText> typed = SharedInputBox().EditedText()) return *typed;
    return ReferenceDocument;
}

void rg_ZhuChuangKouLei::CloseForEndSignal() {
    if (!WindowExists()) return;
    plat::CloseAllForms(window());
}

bool rg_ZhuChuangKouLei::onClosing(const plat::Window& window) {
    if (!(window == this->window())) return true;
    // The save and its questions pump messages: a second close meanwhile is this one.
    if (closing_) return false;
    const CloseKind kind = plat::FormWindowLost(window) ? CloseKind::WindowGone : CloseKind::WindowCanStay;
    closing_ = true;
    const bool close = saveAtEnd(kind);
    closing_ = false;
    return close;
}

bool rg_ZhuChuangKouLei::saveAtEnd(CloseKind kind) {
    if (stateSaved_) return true;
    // The running program's last write ends first, so what this save writes is the last word.
    keeper_.Pause();
    const auto keepOn = [&] {
        if (!stateSaved_) keeper_.Resume();
        return false;
    };
    // Only a window that can stay lets the user keep the session; otherwise what could be saved is.
    const auto goesOn = [&](const WideText& question) {
        if (kind == CloseKind::WindowGone || !WindowExists()) return true;
        return ShowMessageBox(question, plat::message_box::YesNo | plat::message_box::IconQuestion,
                              InformationCaption, this->window()) == plat::message_box::IdYes;
    };
    if (!keeper_.FinishWrite(true, EndGuardFactor())) {
        // The disk did not answer the running write: a save now would wait on it too, and that
        // write would land after it. Nothing more is written; the user learns what is lost.
        const std::vector<WideText> files = keeper_.UnkeptFiles();
        const auto seconds = static_cast<int64_t>(StateKeeper::WaitLimitMs * EndGuardFactor() / 1000);
        if (!goesOn(KeptWriteHangsText(files, seconds))) return keepOn();
        if (kind == CloseKind::WindowGone || !WindowExists())
            for (const WideText& file : files)
                std::fprintf(stderr, "quorella: the disk did not answer; not written: %s\n",
                             ToUtf8(file).c_str());
        stateSaved_ = true;
        return true;
    }
    const StateWalk save = walkState(StateWalk::Mode::Store);
    if (save.articleUnread && !goesOn(ArticleReadFailedAtCloseText)) return keepOn();
    if (!save.written && !goesOn(SaveFailedAtCloseText)) return keepOn();
    stateSaved_ = true;
    tellWhereSaved(kind);
    return true;
}

void rg_ZhuChuangKouLei::tellWhereSaved(CloseKind kind) {
    const WideText place = FolderLock::WritesWentElsewhere();
    if (place.isEmpty() || placeTold_) return;
    placeTold_ = true;
    if (kind == CloseKind::WindowGone || !WindowExists()) {
        std::fprintf(stderr,
                     "quorella: the data folder was removed, moved or replaced while the program ran; "
                     "what it saved is in %s\n",
                     ToUtf8(place).c_str());
        return;
    }
    ShowMessageBox(SavedElsewhereText(place), plat::message_box::Ok | plat::message_box::IconInformation,
                   InformationCaption, this->window());
}
