// Saving and restoring the main window's controls. Both directions walk the same list in the same
// order, so what a close writes is what the next start reads; every read defaults to the control's
// current value, so a missing key leaves the control as the builder made it.
#include <array>

#include "app/main_window.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "util/file_basics.h"
#include "widgets/control_states.h"

namespace {

// The definition boxes after the five of the definition panel, by caption.
constexpr std::array<const char16_t*, 20> AudienceCaptions = {
    u"年龄群体",     u"性别",     u"收入水平", u"教育背景", u"职业",     u"地理位置",   u"兴趣爱好",
    u"婚姻状况",     u"家庭状况", u"健康状况", u"社会角色", u"政治倾向", u"技术采纳者", u"消费习惯",
    u"社会经济状态", u"生活方式", u"教育需求", u"特定需求", u"文化族裔", u"宗教信仰"};

const WideText ArticleKey = u"文章内容";
const WideText ReferenceKey = u"参考文档";

// False only for a write that failed; a file the user made read-only is kept by choice.
bool storeLongText(const WideText& key, const WideText& value) {
    const WideText path = GlobalSettings.LongValuePath(key);
    return path.isEmpty() || GlobalSettings.SetLongText(key, value) || IsWriteProtected(path);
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
    std::vector<std::pair<rg_KorvaneZuGeKuang1*, WideText>> boxes = {{&RoleBox, u"角色身份"},
                                                                     {&StyleBox, u"语言风格"},
                                                                     {&DomainBox, u"内容领域"},
                                                                     {&PurposeBox, u"创作目的"},
                                                                     {&InteractionBox, u"互动要求"}};
    for (const char16_t* caption : AudienceCaptions) {
        for (rg_KorvaneZuGeKuang1& box : AudienceBoxes)
            if (box.GetCaption() == caption) {
                boxes.emplace_back(&box, caption);
                break;
            }
    }
    for (const auto& [box, caption] : boxes) {
        const WideText customKey = u"Korvane组合框" + caption + u"自定义";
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

bool rg_ZhuChuangKouLei::SaveRestoreState(int32_t mode) {
    rg_KorvaneMFCZuJianPeiZhiLei& settings = GlobalSettings;
    bool written = true;
    // 1. The picture panel keeps its own section (and, saving, writes the file when it changed).
    PicturePanel.SaveRestoreSettings(mode);

    // 2. The AI definitions.
    settings.SaveMode = mode;
    settings.CurrentSection = u"AI定义";
    SaveRestoreDefinitions(mode);

    // 3.
    settings.CurrentSection = u"文章要求";
    syncCombo(WordCountBox, 0);
    syncCombo(ParagraphsBox, 0);
    syncCombo(SubParagraphsBox, 0);

    // 4.
    settings.CurrentSection = u"创作主题";
    syncCombo(MainTitleBox, 1);
    syncCombo(ModelBox, 0);
    syncCheck(TopicUseReferenceCheck);

    // 5.
    settings.CurrentSection = u"开始创作";
    syncCombo(CreationTypeBox, 0);
    // Its caption is the vertical "创\r\n作\r\n要\r\n求".
    syncCombo(RequirementsBox, 1, u"创作要求");
    syncCheck(RequirementsUseReferenceCheck);
    syncCombo(RequirementStyleBox, 0);
    syncCheck(AllowDescriptionsCheck);
    syncCheck(UseOutlineCheck);
    syncCheck(RefineExpansionCheck);
    const int32_t sourceMode = ArticleEditor.window().exists() ? ArticleEditor.SourceSwitchBox.checked
                                                               : ArticleEditor.SourceModeRequest;
    if (mode != 0) {
        settings.SetInt(u"排版", TypesetRadioGroup.GetSelectedIndex());
        settings.SetBool(u"源代码", sourceMode != 0);
        ClosingArticle article;
        if (closingArticle_) {
            article = *closingArticle_;
        } else {
            article.html = ArticleEditor.GetHtmlForSave();
            article.readFailed = ArticleEditor.ReadFailed();
        }
        // A failed read is no empty article: the stored one stays.
        if (!article.readFailed) written &= storeLongText(ArticleKey, article.html);
        written &= storeLongText(ReferenceKey, ReferenceDocument);
    } else {
        TypesetRadioGroup.SetSelectedIndex(settings.GetInt(u"排版", TypesetRadioGroup.GetSelectedIndex()));
        ArticleEditor.SetSourceMode(settings.GetBool(u"源代码", sourceMode != 0) ? 1 : 0);
        // Without a stored article the editor keeps what it holds (reading it could wait on the page).
        if (PathExists(settings.LongValuePath(ArticleKey))) {
            const WideText stored = settings.GetLongText(ArticleKey, {});
            ArticleEditor.SetHtml(stored);
        }
        ReferenceDocument = settings.GetLongText(ReferenceKey, ReferenceDocument);
        BrandBanner.SetCustomButton1Text(referenceButtonCaption(ReferenceDocument));
    }

    // 6.
    settings.CurrentSection = u"主界面";
    syncCombo(LanguageBox, 1);
    syncCombo(QuestionBox, 1);
    if (mode != 0) {
        settings.SetInt(u"隐藏左侧", LeftPaneHidden);
        settings.SetInt(u"扩大编辑区", EditorEnlarged);
        // Written only when its content changed; a failed write leaves the old file in place.
        if (!settings.Save({}) && !settings.Path.isEmpty() && !IsWriteProtected(settings.Path))
            written = false;
    } else {
        LeftPaneHidden = readFlag(u"隐藏左侧", LeftPaneHidden);
        EditorEnlarged = readFlag(u"扩大编辑区", EditorEnlarged);
        ApplyLeftPaneState();
        ApplyEditorSize();
    }
    return written;
}

bool rg_ZhuChuangKouLei::onClosing(const plat::Window& window) {
    if (!(window == this->window())) return true;
    // The read and the questions pump messages: a second close meanwhile is this one.
    if (closing_) return false;
    closing_ = true;
    closingArticle_.reset();
    WideText html = ArticleEditor.GetHtmlForSave();
    const bool readFailed = ArticleEditor.ReadFailed();
    bool close = true;
    constexpr uint32_t question = plat::message_box::YesNo | plat::message_box::IconQuestion;
    if (readFailed && WindowExists())
        close = ShowMessageBox(ArticleReadFailedAtCloseText, question, InformationCaption, this->window()) ==
                plat::message_box::IdYes;
    if (close) {
        closingArticle_ = ClosingArticle{readFailed, std::move(html)};
        // Saved now, while the user can still keep the window; the destroy handler saves again,
        // which writes only what changed since.
        if (!SaveRestoreState(1) && WindowExists())
            close = ShowMessageBox(SaveFailedAtCloseText, question, InformationCaption, this->window()) ==
                    plat::message_box::IdYes;
    }
    if (!close) closingArticle_.reset();
    closing_ = false;
    return close;
}
