#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/program_texts.h"
#include "app/state_keeper.h"
#include "creation/ai_record.h"
#include "editor/web_page_editor.h"
#include "pictures/picture_display_window.h"
#include "pictures/picture_panel.h"
#include "platform/bitmap.h"
#include "platform/timer.h"
#include "platform/ui_dump.h"
#include "util/byte_buffer.h"
#include "util/containers.h"
#include "util/framework_mutex.h"
#include "util/thread_pool.h"
#include "widgets/button.h"
#include "widgets/check_box.h"
#include "widgets/combo_box.h"
#include "widgets/form_window.h"
#include "widgets/heading_label.h"
#include "widgets/hover_detector.h"
#include "widgets/plain_controls.h"
#include "widgets/scroll_box.h"
#include "widgets/tip_box.h"
#include "widgets/virtual_container.h"
#include "windows/brand_banner.h"
#include "windows/relay_holder.h"

// The program's single form: it holds the creation workbench, the banner, the picture panel, the
// two picture thread pools, the relay connection and the state the handlers share. Constructed
// with the start-up object long before its window exists; the start sequence creates the window.
//
// Members in declaration order.
struct RosterRow;

class rg_ZhuChuangKouLei : public FormWindow {
public:
    QUORELLA_HAND_WRITTEN_OBJECT(rg_ZhuChuangKouLei)
    static constexpr int DesignWidth = 1320;
    static constexpr int DesignHeight = 720;

    rg_ZhuChuangKouLei();
    ~rg_ZhuChuangKouLei() override;

    rg_KorvaneWangYeBianJiQiLei ArticleEditor;
    rg_KorvanePinPaiHengFuLei1 BrandBanner;
    WideText DisclaimerText = ::DisclaimerText;
    rg_KorvaneBiaoQian3 CreationPanel;
    rg_KorvaneAnNiu1 KeywordButton;
    rg_KorvaneZuGeKuang1 KeywordBox;
    rg_KorvaneAnNiu1 RequirementsButton;
    ShapeBox ArticleOptionsPopup;
    rg_KorvaneAnNiu1 RemoveNumbersButton;
    rg_KorvaneAnNiu1 UndoRemoveNumbersButton;
    rg_KorvaneXuanZhongKuang9 UseOutlineCheck;
    rg_KorvaneXuanZhongKuang9 RefineExpansionCheck;
    rg_KorvaneBiaoQian3 TypesetLabel;
    rg_KorvaneXuanZhongKuang9 KeepOriginalRadio;
    rg_KorvaneXuanZhongKuang9 PlainTextRadio;
    rg_KorvaneXuanZhongKuang9 HtmlRadio;
    rg_KorvaneAnNiu1 ViewRawAnswerButton;
    ShapeBox RequirementsOptionsPopup;
    rg_KorvaneZuGeKuang1 RequirementStyleBox;
    rg_KorvaneXuanZhongKuang9 RequirementsUseReferenceCheck;
    ShapeBox PicturePopup;
    rg_PeiTuJieMianLei PicturePanel;
    rg_KorvaneAnNiu1 PasteWordButton;
    rg_KorvaneAnNiu1 PasteButton;
    rg_KorvaneAnNiu1 CopyWordButton;
    rg_KorvaneAnNiu1 CopyButton;
    rg_KorvaneAnNiu1 AskButton;
    rg_KorvaneAnNiu1 PictureMenuButton;
    rg_KorvaneAnNiu1 TranslateButton;
    rg_KorvaneAnNiu1 RewriteButton;
    rg_KorvaneAnNiu1 PolishButton;
    rg_KorvaneAnNiu1 ExpandButton;
    ::PictureBox PictureBox;
    rg_KorvaneAnNiu1 ContinueButton;
    rg_KorvaneAnNiu1 PictureButton;
    rg_timer1 PictureButtonTimer;
    rg_KorvaneAnNiu1 InsertPictureButton;
    rg_KorvaneAnNiu1 ResultInsertButton;
    rg_KorvaneAnNiu1 ResultOverwriteButton;
    rg_KorvaneAnNiu1 ResultCopyButton;
    rg_KorvaneAnNiu1 ResultDiscardButton;
    rg_KorvaneZuGeKuang1 LanguageBox;
    rg_KorvaneZuGeKuang1 QuestionBox;
    rg_KorvaneAnNiu1 ArticleMenuButton;
    rg_KorvaneAnNiu1 ArticleButton;
    rg_KorvaneAnNiu1 OutlineMenuButton;
    rg_KorvaneAnNiu1 OutlineButton;
    ShapeBox OutlineOptionsPopup;
    rg_KorvaneXuanZhongKuang9 AllowDescriptionsCheck;
    rg_KorvaneAnNiu1 RequirementsMenuButton;
    rg_KorvaneAnNiu1 OutlineViewButton;
    rg_KorvaneZuGeKuang1 RequirementsBox;
    rg_KorvaneAnNiu1 ArticleViewButton;
    rg_KorvaneGunDongKuang OutlineScrollBox;
    rg_KorvaneAnNiu1 AddOutlineRowButton;
    rg_ZuJianBuJuQi OutlineContainer;
    rg_KorvaneZuGeKuang1 CreationTypeBox;
    rg_KorvaneBiaoQian3 TopicPanel;
    ShapeBox TopicOptionsPopup;
    rg_KorvaneXuanZhongKuang9 TopicUseReferenceCheck;
    rg_KorvaneAnNiu1 TitleFromReferenceButton;
    rg_KorvaneAnNiu1 ShortenTitleButton;
    rg_KorvaneAnNiu1 ExpandTitleButton;
    rg_KorvaneAnNiu1 CopyTitleButton;
    rg_KorvaneAnNiu1 PasteTitleButton;
    rg_KorvaneZuGeKuang1 MainTitleBox;
    rg_KorvaneAnNiu1 TopicMenuButton;
    rg_KorvaneAnNiu1 ChangeTitleButton;
    rg_KorvaneZuGeKuang1 ModelBox;
    rg_timer1 TopicTimer;
    rg_KorvaneBiaoQian3 DefinitionPanel;
    rg_KorvaneZuGeKuang1 RoleBox;
    rg_KorvaneZuGeKuang1 StyleBox;
    rg_KorvaneZuGeKuang1 DomainBox;
    rg_KorvaneZuGeKuang1 PurposeBox;
    rg_KorvaneZuGeKuang1 InteractionBox;
    rg_KorvaneBiaoQian3 AudiencePanel;
    rg_KorvaneXuanZhongKuang9 AudienceCheck;
    std::array<rg_KorvaneZuGeKuang1, 20> AudienceBoxes;
    TextLabel DefinitionHint;
    rg_KorvaneBiaoQian3 ArticleRequirementsPanel;
    HyperlinkLabel TutorialLink;
    rg_KorvaneZuGeKuang1 WordCountBox;
    rg_KorvaneZuGeKuang1 ParagraphsBox;
    rg_KorvaneZuGeKuang1 SubParagraphsBox;
    rg_KorvaneXuanZhongKuangChanXuanLei1 TypesetRadioGroup;
    rg_KorvaneXuNiRongQiLei ToolbarLayout;
    rg_KorvaneXuNiRongQiLei TopicLayout;
    rg_KorvaneXuNiRongQiLei CreationLayout;
    int32_t LeftPaneHidden = 1;
    int32_t EditorEnlarged = 0;
    int32_t CreationPanelLeft = 0;
    rg_KorvaneAILei AiRecord;
    ObjectArray<rg_KorvaneZuGeKuang1> OutlineValueBoxes;
    ObjectArray<rg_KorvaneAnNiu1> OutlineAddButtons;
    ObjectArray<rg_KorvaneAnNiu1> OutlineDeleteButtons;
    int32_t OutlineAddIcon = 509;  // icon resources of the outline rows' buttons
    int32_t OutlineDeleteIcon = 507;
    int32_t ExpansionStopRequested = 0;
    int32_t ExpansionRunning = 0;
    rg_KorvaneXianChengChiLei ArticlePool;
    TextArray PictureCandidates;
    WideText RunArticleText;
    int32_t InsertedPictureCount = 0;
    int32_t PlannedPictureCount = 0;
    WideText LastPictureError;
    rg_HuChiSuoLei ArticleLock;
    rg_KorvaneXianChengChiLei SelectionPool;
    rg_KorvaneDiShiKuang TipBox;
    TextSet WarnedOutlineModels;
    int32_t PictureStopRequested = 0;
    WideText ToolSelectionText;
    WideText ToolResultText;
    WideText ToolName;
    int32_t ToolIndex = 0;
    TextArray TitleHistory;
    TextArray RequirementsHistory;
    int32_t DefinitionItemColour = 0;
    int32_t AppliedLeftPaneHidden = 0;
    WideText ReferenceDocument = SampleReferenceDocument;
    rg_KorvaneYiRuYiChuShiJianLei PictureHover;
    ByteBuffer SelectionPictureBytes;
    plat::Bitmap SelectionPictureBitmap;
    int32_t SelectionPictureWidth = 0;
    int32_t SelectionPictureHeight = 0;
    WideText SelectionPictureText;
    rg_KorvaneYiRuYiChuShiJianLei ResultHover;
    int32_t PictureBoxState = 0;
    rg_XianShiTuPianChuangKouLei PictureWindow;
    ::RelayHolder RelayHolder;
    // The relay card's size: design pixels until the first activation scales it.
    int32_t RelayHolderWidth = 523;
    int32_t RelayHolderHeight = 236;

    // (int)(1320 x DpiScale + 0.5) x (int)(720 x DpiScale + 0.5): the client area.
    int DefaultWidth() const override;
    int DefaultHeight() const override;

    // The form's four events.
    int32_t OnCreated(ObjectBase* sender, int32_t extra);
    int32_t LayoutOnResize(ObjectBase* sender, int32_t extra, int32_t width, int32_t height);
    int32_t OnFirstActivated(ObjectBase* sender, int32_t extra);
    int32_t OnDestroy(ObjectBase* sender, int32_t extra);
    // Restores the control states and options; the end saves them (saveAtEnd).
    void RestoreState();
    // What a close can honour: the close box, the desktop's close and an end signal leave a window
    // that can stay when the user says so; a window that another program destroyed cannot, and
    // neither can a destroy that no close came before.
    enum class CloseKind { WindowCanStay, WindowGone };
    // SIGTERM, SIGHUP and SIGINT: closes the window as its close box does, and every box open with it.
    void CloseForEndSignal();
    // The questions of a close that would lose the session's changes.
    static inline const WideText ArticleReadFailedAtCloseText =
        u"文章内容读取失败，关闭将丢失本次修改，是否仍然关闭？";
    static inline const WideText SaveFailedAtCloseText =
        u"文章和设置保存失败（磁盘已满或文件夹不可写），关闭将丢失本次修改，是否仍然关闭？";
    // The audience check and the 25 definition boxes with their custom entries, in section "AI定义".
    void SaveRestoreDefinitions(int32_t mode);

    // Outline rows: inserts an empty row at `row` (kind mark "-" for a description) and lays all
    // rows out; the new controls start at the rectangles of row `positionSource`, or off-screen for -1.
    void SetOutlineRow(int32_t row, const WideText& kindMark, int32_t level, int32_t positionSource);
    // Places every row in OutlineContainer, sizes it and shows AddOutlineRowButton only without rows.
    void LayoutOutlineRows();
    // Where `rowCount` outline rows go: row height, vertical step, the value boxes' room and the
    // scroll-bar allowance, shared by the layout and by the rows built at their final place.
    struct OutlineRowGeometry {
        int h = 0;
        int step = 0;
        int total = 0;
        int clientW = 0;
        int bar = 0;
        int indentStep = 0;
    };
    [[nodiscard]] OutlineRowGeometry MeasureOutlineRows(int rowCount);

    // Bound in the constructor.
    int32_t OnPictureTask(ObjectBase* sender, int32_t extra, intptr_t int1, intptr_t int2, intptr_t int3,
                          const WideText& text1, const WideText& text2, const WideText& text3);
    int32_t OnTipBoxStayOpen(ObjectBase* sender, int32_t extra);
    int32_t OnPictureHoverLeft(ObjectBase* sender, int32_t extra, plat::Window control, plat::Window same,
                               int32_t tag);
    int32_t OnRelayStatus(ObjectBase* sender, int32_t extra, const WideText& status, const WideText& tip);

    // The selection picture: copied to the clipboard (a right click on PictureBox), or shown
    // enlarged in PictureWindow (a click; only when the sender is PictureBox). Returns 0.
    void CopyPictureToClipboard();
    int32_t OpenTextToImageWindow(ObjectBase* sender);

    // Text requests (main_window_text_requests.cpp): the system prompt of the definition boxes as
    // they stand; without a given system prompt the built one is sent, a given one (empty too) as
    // given. An empty answer comes with the reason in `message`.
    [[nodiscard]] WideText BuildSystemPrompt();
    WideText RequestText(const WideText& prompt, const std::optional<WideText>& systemPrompt,
                         const TextArray& earlierUserMessages, const TextArray& earlierAnswers,
                         WideText& message);
    // The title step (main_window_titles.cpp). Senders other than the four title buttons are
    // ignored; mode 0 one title, else five.
    void GenerateTitles(ObjectBase* sender, int32_t mode);
    void AddTitleToHistory(const WideText& title);
    // What the TopicPanel click does: the proposed title becomes the main title.
    void TakeProposedTitle();
    // The requirement step (main_window_requirements.cpp).
    void GenerateRequirements(ObjectBase* sender, int32_t mode);
    void AddRequirementToHistory(WideText& text);

    // Control events (main_window_events.cpp).
    int32_t DispatchClick(ObjectBase* sender, int32_t mode);
    int32_t DispatchRightClick(ObjectBase* sender);
    int32_t OnClickEvent(ObjectBase* sender, int32_t extra);
    int32_t OnRightClickEvent(ObjectBase* sender, int32_t extra);
    int32_t OnCheckBoxClicked(ObjectBase* sender, int32_t extra);
    int32_t OnAudienceBoxClicked(ObjectBase* sender, int32_t extra);
    int32_t OnComboSelectionChanged(ObjectBase* sender, int32_t extra);
    int32_t OnRequirementTextChanged(ObjectBase* sender, int32_t extra, WideText& text);
    int32_t OnQuestionBoxKey(ObjectBase* sender, int32_t extra, int32_t key, int32_t flags);
    int32_t OnPopupHide(ObjectBase* sender, int32_t extra);
    int32_t OnPopupHideSecond(ObjectBase* sender, int32_t extra);
    int32_t OnComboItemColour(ObjectBase* sender, int32_t extra, int32_t colour);
    int32_t OnDefinitionComboEdited(ObjectBase* sender, int32_t extra);
    int32_t OnPopupKeyDown(ObjectBase* sender, int32_t extra, int32_t key, int32_t flags);
    int32_t OnPopupClicked(ObjectBase* sender, int32_t extra, int32_t x, int32_t y);
    int32_t OnPopupFocusLost(ObjectBase* sender, int32_t extra);
    int32_t OnPictureBoxFocusLost(ObjectBase* sender, int32_t extra);
    int32_t OnTopicPanelClicked(ObjectBase* sender, int32_t extra, int32_t x, int32_t y);
    int32_t OnScrollAreaEvent(ObjectBase* sender, int32_t extra);
    // Layout (main_window_layout.cpp).
    void LayoutOnCreated();
    // Shows or hides the left pane by `LeftPaneHidden`; the banner's button follows.
    void ApplyLeftPaneState();
    // Puts the article editor into the whole client area or back into its pane by `EditorEnlarged`.
    void ApplyEditorSize();
    // The banner's custom items: 0 the reference document, 1 the editor size, 2 the left pane.
    int32_t OnBannerButton(ObjectBase* sender, int32_t extra, int32_t index);
    // OutlineScrollBox's messages: a wheel notch (rg_KorvaneGunDongKuang::WheelMessage) here, the
    // picture run's progress (PictureProgressMessage) to OnPictureRunProgress.
    int32_t OnScrollBoxMessage(ObjectBase* sender, int32_t extra, int32_t message, intptr_t wParam,
                               intptr_t lParam);
    // Sent to OutlineScrollBox by picture workers: wParam 1 a task starts, 2 a picture came for a
    // paragraph (the handler puts it into the article), 0 a picture was inserted.
    static constexpr uint32_t PictureProgressMessage = 1991;
    // Hover effects, the picture box and the picture panel's background (main_window_hover.cpp).
    // Hovered of the buttons and check boxes: forwards to OnToolButtonHovered.
    int32_t OnSelectAllFocus(ObjectBase* sender, int32_t extra);
    // KeywordButton, AskButton and TranslateButton open their boxes.
    int32_t OnToolButtonHovered(ObjectBase* sender, int32_t extra);
    // MouseLeft of the buttons: QuestionBox or LanguageBox closes unless the pointer went onto it.
    int32_t OnToolButtonPopupHide(ObjectBase* sender, int32_t extra);
    // MouseLeft of the combo boxes: KeywordBox, QuestionBox and LanguageBox close.
    int32_t OnPopupStateHide(ObjectBase* sender, int32_t extra);
    // The focus left QuestionBox's edit part for a window outside the box: the box closes.
    int32_t OnQuestionEditFocusLost(ObjectBase* sender, int32_t extra, plat::Window edit);
    // QuestionBox closes, its list with it: the question was sent, or the user is done with it.
    void HideQuestionBox();
    // The row of the tool's result buttons shows: an answer waits to be taken.
    [[nodiscard]] bool ResultRowShown();
    // MouseMoved of the buttons: the selection picture and the result tip.
    int32_t OnResultHover(ObjectBase* sender, int32_t extra, int32_t x, int32_t y, int32_t flags);
    int32_t OnPicturePanelClicked(ObjectBase* sender, int32_t extra, int32_t x, int32_t y);
    int32_t OnPictureBoxMouseMoved(ObjectBase* sender, int32_t extra, int32_t x, int32_t y, int32_t flags);
    // Left and right button up on PictureBox: OpenTextToImageWindow, CopyPictureToClipboard.
    int32_t OnPictureBoxClicked(ObjectBase* sender, int32_t extra, int32_t x, int32_t y);
    int32_t OnPictureBoxRightClicked(ObjectBase* sender, int32_t extra, int32_t x, int32_t y);
    // PictureBox above the "配图" button, as wide as the button row, in the picture's proportions.
    void ShowSelectionPicture();
    // Ticks of PictureButtonTimer and TopicTimer: the picture box closes once the pointer is gone.
    int32_t OnTimerTick(ObjectBase* sender, int32_t extra);

    // The workflow operations the dispatchers start; each belongs to its own step of the workbench.
    int32_t GenerateOutline(ObjectBase* sender, int32_t mode);
    int32_t OnPictureButton(ObjectBase* sender, int32_t mode);
    int32_t GenerateArticle(ObjectBase* sender, int32_t mode);
    int32_t RunEditingTool(ObjectBase* sender, int32_t mode);
    int32_t EditOutline(ObjectBase* sender, int32_t mode);
    // Outline step (main_window_outline.cpp; the article step is in main_window_article.cpp): the
    // chosen article-requirement options ("；" between them); the rows from an answer's marked
    // lines; one row and its windows removed.
    [[nodiscard]] WideText JoinArticleRequirements();
    void BuildOutlineRows(const TextArray& markedLines);
    void DestroyOutlineRow(int32_t row);
    [[nodiscard]] WideText BuildPictureParagraphHtml(const WideText& address);
    // Picture matching (main_window_picture_run.cpp). A request takes its options from the panel
    // as it was when its task was queued: workers never read a control.
    WideText RequestPicture(const WideText& text, const PicturePanelSnapshot& panel, WideText& message);
    // A worker's progress message: wParam 1 a task starts, 2 a picture came (lParam says for which
    // paragraph, and hears whether it went in), 0 a picture went into the article.
    void OnPictureRunProgress(intptr_t wParam, intptr_t lParam = 0);

    // The named controls that have a window, for the UI dump; the arrays as "Name[i]".
    [[nodiscard]] std::vector<plat::UiDumpEntry> UiDumpEntries() const;

    // How often each form event reached its handler (start-up checks).
    struct EventCounts {
        int created = 0;
        int resized = 0;
        int firstActivated = 0;
        int destroyed = 0;
    };
    [[nodiscard]] const EventCounts& Counts() const { return counts_; }

protected:
    void BindEvents() override;
    // Every close: the state is saved before the window goes; when the article cannot be had or the
    // files cannot be written, the user decides where the window can stay.
    bool onClosing(const plat::Window& window) override;
    // Creates every child control, parents first, in the building order.
    void BuildControls() override;

private:
    // Configures and creates the control of one roster row (main_window_builder.cpp).
    void buildRosterControl(const RosterRow& row);

private:
    // The title, form options, layout records and the sub-objects' event bindings.
    void configureMembers();
    void bindControlEvents();
    void closeResultPopup();
    void togglePopup(ShapeBox& popup, const rg_KorvaneAnNiu1& button, bool abovePictureButton);
    void flashText(rg_KorvaneAnNiu1& button, const WideText& flash);
    // Picture matching steps (main_window_picture_run.cpp).
    void matchPicturesToArticle();
    void matchPictureToSelection();
    void widenPictureButtonOverInsertButton();
    void endPictureRunLook();
    // OutlineScrollBox's window, taken on the UI thread before a run's workers start.
    plat::Window pictureProgressTarget_;
    // Pictures of the run whose paragraph the user had changed or removed when they came: none
    // went into the article. Counted by the workers, as InsertedPictureCount is.
    int32_t changedParagraphCount_ = 0;
    // Editing tools (main_window_tools.cpp): set from a run's first read of the selection until
    // its answer is shown; a tool click meanwhile only plays the busy sound.
    bool toolRunning_ = false;
    // The left pane's last panel as built, and its link's distance from the panel's foot: a form
    // lower than its design takes the panel's room from the empty middle (main_window_layout.cpp).
    int articleRequirementsHeight_ = 0;
    int tutorialLinkFromFoot_ = 0;
    // The walk of the state list (main_window_state.cpp), for one of three purposes: the restore
    // reads every row into the controls; the store (the close's save) writes them into the settings
    // set and the files; the keep (the running keeper's) walks as the store does, but takes the long
    // texts, the article as this process knows it, into `kept` and writes no file. A store tells
    // whether it wrote every file it needed to and whether it kept the stored article for want of the
    // editor's.
    struct StateWalk {
        enum class Mode { Restore, Store, Keep };
        bool written = true;
        bool articleUnread = false;
        std::vector<StateKeeper::LongText> kept;
    };
    StateWalk walkState(StateWalk::Mode purpose);
    // The one save of the session's end, whoever ends it; false when the user kept the window.
    bool saveAtEnd(CloseKind kind);
    // Says once where the saves went when the data folder's path no longer held the folder the
    // program holds: in a box while the window can stay, else on standard error.
    void tellWhereSaved(CloseKind kind);
    bool placeTold_ = false;
    bool closing_ = false;
    // While the banner's reference box is open (main_window_layout.cpp); the save then stores what
    // was typed into it.
    bool referenceBoxOpen_ = false;
    [[nodiscard]] WideText referenceToStore();
    // Set by the restore when it ended with the window still there: only then do the controls hold
    // what a save may write. Then set by the end's save, after which nothing saves again.
    bool stateRestored_ = false;
    bool stateSaved_ = false;
    // Keeping on the disk, while the program runs, what the close would store, within seconds of a
    // change and off the keys' path (main_window_keeping.cpp, app/state_keeper.h): the keeper ticks,
    // compares what the walk gives with what the files are known to hold, and a worker writes what
    // changed. Begun by the restore; the close pauses it and waits for its running write.
    void startKeepingState();
    // The walk of a save with the long texts and the settings taken out; the settings set is left
    // as it was.
    [[nodiscard]] StateKeeper::Walked walkForKeeping();
    [[nodiscard]] bool mayKeepState() const;
    StateKeeper keeper_;
    EventCounts counts_;
};
