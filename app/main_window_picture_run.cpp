// The picture matching run: one picture per chosen paragraph, or one for the selection.
#include <atomic>

#include "app/main_window.h"
#include "article/article_lines.h"
#include "pictures/picture_run_rules.h"
#include "pictures/picture_saving.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "relay/relay_frame.h"
#include "util/non_repeating_random.h"
#include "util/system_hooks.h"
#include "widgets/window_helpers.h"

namespace {

// PictureProgressMessage's wParam, sent by article workers to OutlineScrollBox's window.
constexpr uintptr_t ProgressTaskStarted = 1;
constexpr uintptr_t ProgressPictureInserted = 0;
// lParam: a PictureArrival; the picture goes into the article as the editor holds it now.
constexpr uintptr_t ProgressPictureArrived = 2;

constexpr int32_t SelectionPictureFetchTimeoutMs = 60'000;

const WideText PictureButtonIdleText = u"配图";
const WideText AllParagraphsHavePictures = u"所有适合配图的段落已经全部有图片了，确定还要继续配图吗？";
const WideText SelectionPictureTip = u"点击放大，右击复制（可以在QQ等地方粘贴）";
const WideText SelectionPictureFailedCaption = u"对选择文字配图失败：";
const WideText SelectionReadFailedMessage = u"读取选中的文字失败，没有配图。请稍后再试。";
const WideText ArticlePictureFailedCaption = u"全文配图失败：";
const WideText ArticleReadFailedMessage = u"读取文章失败，没有配图。请稍后再试。";
const WideText UnusableAddressMessage = u"调用配图接口失败！图片地址既不是网址，也不在配图文件夹里。";
const WideText PictureTooLargeMessage = u"配图失败！图片太大（超过" +
                                        WideText::number(static_cast<int64_t>(PictureMaxBytes >> 20)) +
                                        u"MB），不能显示，也不能插入。";

// A worker's picture for its paragraph, handed to the UI thread, which alone reaches the editor.
struct PictureArrival {
    const WideText& paragraph;
    const WideText& html;
    int inserted = 0;
};

// The selection's picture, fetched and decoded by the task so that the UI thread never waits on
// the network or a file.
struct SelectionPictureFetch {
    ByteBuffer bytes;
    plat::Bitmap bitmap;
};

int32_t queuedAndRunning(const rg_KorvaneXianChengChiLei& pool) {
    return pool.QueueLength() + pool.TasksInProgress();
}

// The UI thread waits for the pool with 1 ms sleeps, keeping the windows alive.
void waitForPool(const rg_KorvaneXianChengChiLei& pool) {
    while (queuedAndRunning(pool) > 0) {
        ProcessPendingMessages();
        SleepMs(1);
    }
}

}  // namespace

int32_t rg_ZhuChuangKouLei::OnPictureButton(ObjectBase*, int32_t) {
    // A run is going on: only the stop; tasks already queued still run.
    if (PictureButton.GetText() != PictureButtonIdleText) {
        PictureStopRequested = 1;
        WideText answer;
        WideText message;
        RelayHolder.Connection.SendRequest(RelayStopPictureRetriesCommand, InstallationClientId(), nullptr,
                                           RelayReplyText, {}, answer, message);
        PictureButton.SetText(u"停止中");
        return 0;
    }

    ArticleEditor.SourceSwitchBox.visualState = StateDisabled;
    ArticleEditor.SourceSwitchBox.Redraw();
    PictureStopRequested = 0;

    if (!PictureButton.textTag.isEmpty()) {
        InsertPictureButton.window().show(false);
        PictureButton.textTag.clear();
        widenPictureButtonOverInsertButton();
    }

    // A selection the page could not give is not "nothing selected": the whole article is not
    // what the user asked for.
    const std::optional<WideText> selected = ArticleEditor.GetSelectedHtml();
    if (!selected) {
        PlayResourceSound(SoundFailure);
        ShowMessageBox(SelectionReadFailedMessage, plat::message_box::IconInformation,
                       SelectionPictureFailedCaption);
        endPictureRunLook();
        return 0;
    }
    SelectionPictureText = SelectionTextForPicture(*selected, ArticleEditor.SourceSwitchBox.checked != 0);
    if (SelectionPictureText.isEmpty())
        matchPicturesToArticle();
    else
        matchPictureToSelection();
    return 0;
}

void rg_ZhuChuangKouLei::OnPictureRunProgress(intptr_t wParam, intptr_t lParam) {
    if (wParam == static_cast<intptr_t>(ProgressPictureArrived) && lParam != 0) {
        // Into the article as it is now, never a copy of it from the run's start: what the user
        // typed meanwhile stays. A paragraph the user changed or removed gets no picture.
        auto& arrival = *reinterpret_cast<PictureArrival*>(lParam);
        arrival.inserted = ArticleEditor.InsertAfterParagraph(arrival.paragraph, arrival.html);
    } else if (wParam == 1) {
        const int32_t tasks = ArticlePool.QueueLength() + ArticlePool.TasksInProgress();
        PictureButton.SetText(u"任务 " + WideText::number(tasks) + u":" +
                              WideText::number(PlannedPictureCount));
    } else if (wParam == 0) {
        // The sending worker holds ArticleLock and waits: the counts stay put meanwhile.
        if (PictureStopRequested == 0)
            PictureButton.SetText(u"成功 " + WideText::number(InsertedPictureCount) + u"/" +
                                  WideText::number(PlannedPictureCount));
        if (InsertedPictureCount + changedParagraphCount_ != PlannedPictureCount && WindowExists())
            PlayResourceSound(SoundPictureInserted);
    }
}

void rg_ZhuChuangKouLei::widenPictureButtonOverInsertButton() {
    const plat::Point insertAt = InsertPictureButton.window().posInParent();
    const plat::Rect insert = InsertPictureButton.window().windowRect();
    const int width = insertAt.x + (insert.right - insert.left) - PictureButton.window().posInParent().x + 1;
    PictureButton.window().moveSize(plat::KeepPosition, plat::KeepPosition, std::max(width, 0),
                                    plat::KeepSize);
    ToolbarLayout.Rescan();
}

void rg_ZhuChuangKouLei::endPictureRunLook() {
    PictureButton.SetText(PictureButtonIdleText);
    ArticleEditor.SourceSwitchBox.visualState = StateNormal;
    ArticleEditor.SourceSwitchBox.Redraw();
}

void rg_ZhuChuangKouLei::matchPicturesToArticle() {
    const bool hadForm = window().exists();
    PictureButton.SetText(u"全文配图中");
    const int32_t rate = PictureRatePercent(PicturePanel.RateRadioGroup.GetSelectedIndex());

    // Reloading the editor from an empty copy would wipe the article.
    std::optional<WideText> article = ArticleEditor.GetHtml();
    if (!article) {
        // Told as a failed selection read is: the button's look alone would not say why nothing ran.
        endPictureRunLook();
        if (hadForm && !window().exists()) return;
        PlayResourceSound(SoundFailure);
        ShowMessageBox(ArticleReadFailedMessage, plat::message_box::IconInformation,
                       ArticlePictureFailedCaption);
        return;
    }
    RunArticleText = std::move(*article);
    RunArticleText.replaceText(u"<br>", u"<br />");
    SplitArticleLines(RunArticleText, PictureCandidates);
    const bool keepPictures = PicturePanel.KeepPicturesCheck.checked != 0;
    const bool cleaned = PickPictureCandidates(RunArticleText, PictureCandidates, keepPictures);
    if (PictureCandidates.empty()) {
        if (keepPictures && ShowMessageBox(AllParagraphsHavePictures, plat::message_box::OkCancel,
                                           InformationCaption) != plat::message_box::IdOk) {
            endPictureRunLook();
            return;
        }
        PictureCandidates = TextArray{RunArticleText};
    }
    if (cleaned) ArticleEditor.SetHtml(RunArticleText);

    const int32_t candidates = PictureCandidates.count();
    PlannedPictureCount = PlanPictureCount(candidates, rate);
    pictureProgressTarget_ = OutlineScrollBox.window();
    std::atomic_ref<int32_t> inserted(InsertedPictureCount);
    std::atomic_ref<int32_t> changed(changedParagraphCount_);
    inserted.store(0);
    changed.store(0);
    // A picture that came for a changed paragraph ends its task as one that went in does.
    const auto answered = [&] { return inserted.load() + changed.load(); };
    LastPictureError.clear();
    ArticlePool.Start(PlannedPictureCount);

    rg_KorvaneSuiJiShuBuChongFuLei order;
    const bool pauseNeverCut = false;
    for (int32_t queued = 0; queued < candidates && answered() < PlannedPictureCount; ++queued) {
        const int32_t index = order.Next(candidates - 1);
        ArticlePool.AddTask(index, 0, 0, EncodePanelSnapshot(PicturePanel.TakeSnapshot()));
        WaitPumpingMessages(pauseNeverCut, PicturePauseMs(PicturePanel.SelectedEngine()));
        if (PictureStopRequested) break;
        // Never more tasks than pictures still missing.
        bool stopped = false;
        for (;;) {
            const int32_t missing = PlannedPictureCount - answered();
            if (missing <= 0 || queuedAndRunning(ArticlePool) < missing) break;
            ProcessPendingMessages();
            SleepMs(1);
            if (PictureStopRequested) {
                stopped = true;
                break;
            }
        }
        if (stopped) break;
    }
    waitForPool(ArticlePool);
    ArticlePool.Start(0);

    endPictureRunLook();
    // The window closed during the run: nobody is left to tell.
    if (hadForm && !window().exists()) return;
    PlayResourceSound(SoundFinished);
    const int32_t done = inserted.load();
    const int32_t unplaced = changed.load();
    const int32_t failed = std::max(PlannedPictureCount - done - unplaced, 0);
    const bool failures = !LastPictureError.isEmpty() && failed > 0;
    if (!failures && unplaced == 0) return;
    WideText caption =
        u"配图：成功" + WideText::number(done) + u"个，失败或未完成" + WideText::number(failed) + u"个";
    WideText text = failures ? LastPictureError : WideText();
    if (unplaced > 0) {
        caption += u"，段落已改动" + WideText::number(unplaced) + u"个";
        if (!text.isEmpty()) text += u"\r\n";
        text += u"有" + WideText::number(unplaced) + u"个段落在配图期间被改动，没有配图。";
    }
    ShowMessageBox(text, plat::message_box::IconInformation, caption);
}

void rg_ZhuChuangKouLei::matchPictureToSelection() {
    const bool hadForm = window().exists();
    if (SelectionPool.TargetThreads() != 1) SelectionPool.Start(1);
    PictureButton.SetText(u"选文配图中");
    SelectionPictureFetch fetched;
    SelectionPool.AddTask(reinterpret_cast<intptr_t>(&SelectionPictureText),
                          reinterpret_cast<intptr_t>(&fetched), 0,
                          EncodePanelSnapshot(PicturePanel.TakeSnapshot()));
    waitForPool(SelectionPool);

    const WideText address = PictureButton.textTag;
    InsertPictureButton.window().show(!address.isEmpty());
    const bool formGone = hadForm && !window().exists();
    if (address.isEmpty()) {
        widenPictureButtonOverInsertButton();
        if (!formGone) {
            PlayResourceSound(SoundFailure);
            ShowMessageBox(LastPictureError, plat::message_box::IconInformation,
                           SelectionPictureFailedCaption);
        }
        endPictureRunLook();
        return;
    }

    const int pictureLeft = PictureButton.window().posInParent().x;
    const int insertLeft = InsertPictureButton.window().posInParent().x;
    PictureButton.window().moveSize(plat::KeepPosition, plat::KeepPosition,
                                    std::max(insertLeft + ScaleByDpi(3) - pictureLeft, 0), plat::KeepSize);
    ToolbarLayout.Rescan();

    SelectionPictureBytes = std::move(fetched.bytes);
    SelectionPictureBitmap = std::move(fetched.bitmap);
    PictureBox.SetPicture(SelectionPictureBitmap);

    const plat::Point menuAt = PictureMenuButton.window().posInParent();
    const plat::Rect menu = PictureMenuButton.window().windowRect();
    SelectionPictureWidth = menuAt.x + (menu.right - menu.left) - pictureLeft;
    // A picture that could not be fetched or decoded has no height: the box stays hidden.
    SelectionPictureHeight = 0;
    if (!SelectionPictureBitmap.empty() && SelectionPictureWidth > 0)
        SelectionPictureHeight = static_cast<int32_t>(
            SelectionPictureBitmap.height() /
            (static_cast<double>(SelectionPictureBitmap.width()) / SelectionPictureWidth));
    if (SelectionPictureHeight > 0) {
        const int top = PictureButton.window().posInParent().y - SelectionPictureHeight;
        PictureBox.Move(pictureLeft, top, SelectionPictureWidth, SelectionPictureHeight);
        PictureBox.Show(true);
        plat::Window box = PictureBox.window();
        box.raiseNoActivate();
        // Someone writing on in the article while the picture came keeps the keys: the box would
        // swallow them. It closes as it does without the focus, once the pointer leaves it.
        if (!ArticleEditor.window().holdsFormFocus()) box.setFocus();
    }
    PictureBox.SetTip(SelectionPictureTip);
    if (!formGone) PlayResourceSound(SoundFinished);
    endPictureRunLook();
}

int32_t rg_ZhuChuangKouLei::OnPictureTask(ObjectBase* sender, int32_t, intptr_t int1, intptr_t int2, intptr_t,
                                          const WideText& text1, const WideText&, const WideText&) {
    const PicturePanelSnapshot panel = DecodePanelSnapshot(text1);
    if (sender == &SelectionPool) {
        // The UI thread only waits for this task, so no lock.
        LastPictureError.clear();
        const WideText text = SelectionPromptText(*reinterpret_cast<const WideText*>(int1));
        WideText message;
        WideText address = RequestPicture(text, panel, message);
        if (!address.isEmpty()) {
            auto& fetched = *reinterpret_cast<SelectionPictureFetch*>(int2);
            bool tooLarge = false;
            fetched.bytes = LoadPictureBytes(address, SelectionPictureFetchTimeoutMs, &tooLarge);
            // A picture the program will not hold is no picture: inserting it would make the editor
            // fetch it whole.
            if (tooLarge) {
                address.clear();
                message = PictureTooLargeMessage;
            }
            fetched.bitmap = plat::Bitmap::decode(fetched.bytes);
        }
        PictureButton.textTag = address;
        LastPictureError = message;
        return 0;
    }
    if (sender != &ArticlePool) return 0;

    const plat::Window progress = pictureProgressTarget_;
    {
        std::lock_guard guard(ArticleLock);
        plat::SendWindowMessage(progress, PictureProgressMessage, ProgressTaskStarted, 0);
    }
    const WideText paragraph = PictureCandidates.get(static_cast<int>(int1));
    WideText message;
    const WideText result = RequestPicture(PicturePromptText(paragraph), panel, message);
    std::lock_guard guard(ArticleLock);
    if (result.isEmpty()) {
        if (!message.isEmpty()) LastPictureError = message;
        return 0;
    }
    const WideText html = PictureParagraphHtml(result, panel.centre);
    PictureArrival arrival{paragraph, html};
    plat::SendWindowMessage(progress, PictureProgressMessage, ProgressPictureArrived,
                            reinterpret_cast<intptr_t>(&arrival));
    // A paragraph the user changed or removed meanwhile gets no picture: counted apart, so that
    // 成功 counts only what went into the article and the end says what did not.
    if (arrival.inserted == 0) {
        std::atomic_ref<int32_t>(changedParagraphCount_).fetch_add(1);
        return 0;
    }
    std::atomic_ref<int32_t>(InsertedPictureCount).fetch_add(1);
    plat::SendWindowMessage(progress, PictureProgressMessage, ProgressPictureInserted, 0);
    return 0;
}

WideText rg_ZhuChuangKouLei::RequestPicture(const WideText& text, const PicturePanelSnapshot& panel,
                                            WideText& message) {
    const ByteBuffer payload = BuildPictureRequestFields(text, panel).toPayload();
    WideText answer;
    RelayHolder.Connection.SendRequest(RelayPictureCommand, InstallationClientId(), &payload, RelayReplyText,
                                       {}, answer, message);
    // A device or a file elsewhere must never be read as a picture, by this program or the editor.
    if (!answer.isEmpty() && !IsUsablePictureAddress(answer)) {
        answer.clear();
        message = UnusableAddressMessage;
    }
    if (!answer.isEmpty() && panel.saveLocally)
        AiRecord.SavePicture(answer, ByteBuffer(), {}, {}, PictureEngineName(panel.engineIndex));
    return answer;
}

WideText rg_ZhuChuangKouLei::BuildPictureParagraphHtml(const WideText& address) {
    return PictureParagraphHtml(address, PicturePanel.CentreCheck.checked != 0);
}
