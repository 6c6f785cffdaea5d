#include "editor/web_page_editor.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "editor/editor_page_script.h"
#include "platform/application.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "platform/window_order.h"
#include "util/data_folder_names.h"
#include "util/file_basics.h"
#include "util/process_clock.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"
#include "util/text_helpers.h"

namespace {

// Scrolls the source view so that a range of text shows (not among the editor's own names).
constexpr unsigned SciScrollRange = 2569;

std::function<WideText()>& pagePathOverride() {
    static std::function<WideText()> provider;
    return provider;
}

// Where each occurrence of `part` in `text` ends, occurrences not overlapping.
std::vector<size_t> TextEndsOf(const WideText& text, const WideText& part) {
    std::vector<size_t> ends;
    for (size_t at = text.find(part); at != WideText::npos; at = text.find(part, at + part.size()))
        ends.push_back(at + part.size());
    return ends;
}

// The paragraph and what goes after it with the line breaks of `text`: an article given with bare
// line feeds holds them where the lines read from it have CR LF.
void MatchLineBreaks(const WideText& text, WideText& paragraph, WideText& html) {
    if (text.contains(paragraph)) return;
    paragraph.replaceText(u"\r\n", u"\n");
    html.replaceText(u"\r\n", u"\n");
}

// `html` after every occurrence of `paragraph` in an article held as text; the number of them.
int InsertAfterText(WideText& article, WideText paragraph, WideText html) {
    MatchLineBreaks(article, paragraph, html);
    return article.replaceText(paragraph, paragraph + html);
}

// What goes at the end of an article held as text to append `html`: a blank line first when the
// article holds more than blanks.
WideText AppendedText(const WideText& article, const WideText& html) {
    const bool content = std::any_of(article.begin(), article.end(), [](char16_t c) {
        return c != u' ' && c != u'\t' && c != u'\r' && c != u'\n';
    });
    return content ? u"\r\n\r\n" + html : html;
}

}  // namespace

rg_KorvaneWangYeBianJiQiLei::rg_KorvaneWangYeBianJiQiLei() = default;

rg_KorvaneWangYeBianJiQiLei::rg_KorvaneWangYeBianJiQiLei(const rg_KorvaneWangYeBianJiQiLei& other)
    : ObjectBase(), plat::WindowListener() {
    *this = other;
}

// A copy carries the values, never the windows or the event binding.
rg_KorvaneWangYeBianJiQiLei& rg_KorvaneWangYeBianJiQiLei::operator=(
    const rg_KorvaneWangYeBianJiQiLei& other) {
    if (this == &other) return *this;
    SourceView.assignFrom(other.SourceView);
    SourceSwitchBox.assignFrom(other.SourceSwitchBox);
    PagePath = other.PagePath;
    HeldBackHtml = other.HeldBackHtml;
    SourceModeRequest = other.SourceModeRequest;
    ReadyFlag = other.ReadyFlag;
    BrowserCreatedFlag = other.BrowserCreatedFlag;
    return *this;
}

rg_KorvaneWangYeBianJiQiLei::~rg_KorvaneWangYeBianJiQiLei() {
    OwnReceiver.detach();
    Destroy();
}

bool rg_KorvaneWangYeBianJiQiLei::Create(const plat::Window& parent, int x, int y, int width, int height,
                                         int id) {
    Destroy();
    if (width < 0) width = plat::DesignToPixels(DesignWidth);
    if (height < 0) height = plat::DesignToPixels(DesignHeight);
    window_ = plat::Window::createChild(plat::WindowKind::Container, parent, x, y, width, height, id,
                                        plat::style::Visible, this);
    if (!window_.exists()) return false;
    const auto px = [](int length) { return plat::DesignToPixels(length); };

    SourceView.Create(window_, 0, 0, px(365), px(357), SourceViewId);
    if (SourceView.WindowExists()) SourceView.Send(sci::SetWrapMode, sci::WrapChar);
    Browser.create(window_, 0, 0, px(774), px(371), BrowserId, plat::style::Visible, nullptr);
    // Locally saved pictures live in the data folder's "配图/"; the page shows no other local file.
    Browser.setLocalPictureFolder(GetDataFolder() + SavedPicturesFolderName);
    // Tested outside the browser's notice: the test waits for a script answer.
    Browser.setLoadFinishedHandler(
        [this](bool) { plat::PostWindowMessage(window_, PageLoadedMessage, 0, 0); });
    // The page says so itself as soon as its editor exists, before the rest of the page (its
    // styles and pictures) has loaded: no test needs to ask it.
    Browser.setPageNoticeHandler([this](const WideText& notice) {
        if (notice == EditorPageScript::EditorCreatedNotice)
            plat::PostWindowMessage(window_, EditorCreatedMessage, 0, 0);
        else if (notice.startsWith(EditorPageScript::ArticleNotice))
            takePageArticle(notice);
    });
    SourceSwitchBox.SetText(u"源代码");
    if (SourceSwitchBox.checked) {
        SourceSwitchBox.checked = 0;
        SourceSwitchBox.Redraw();
    }
    SourceSwitchBox.BindClicked(&rg_KorvaneWangYeBianJiQiLei::onSwitchClicked, OwnReceiver.get(this));
    SourceSwitchBox.Create(window_, px(6), px(378), px(77), px(30), SourceSwitchId);
    SourceSwitchBox.SetTip(u"在源代码和可视化之间切换");
    PollTimer.create(window_, PollTimerId, this);
    plat::Window timerWindow = PollTimer.window();  // a handle to the same window
    timerWindow.moveSize(px(344), px(386), px(21), px(21));

    OnCreated();
    OnResized();
    // The browser exists as soon as it was created: the page starts loading at once, so that its
    // renderer starts while the rest of the window is being built.
    OnBrowserReady(Browser.window());
    return true;
}

void rg_KorvaneWangYeBianJiQiLei::Destroy() {
    PollTimer.setInterval(0);
    window_.destroy();
}

void rg_KorvaneWangYeBianJiQiLei::SetPagePathForTesting(std::function<WideText()> pagePath) {
    pagePathOverride() = std::move(pagePath);
}

void rg_KorvaneWangYeBianJiQiLei::OnCreated() {
    PagePath = pagePathOverride() ? pagePathOverride()() : GetProgramFolder() + PageRelativePath;
    if (SourceModeRequest != SourceSwitchBox.checked) {
        SourceSwitchBox.checked = SourceModeRequest;
        SourceSwitchBox.Redraw();
    }
    placeSourceView();
    if (!HeldBackHtml.isEmpty() && sourceMode()) {
        SourceView.SetText(HeldBackHtml);
        HeldBackHtml.clear();
    }
}

void rg_KorvaneWangYeBianJiQiLei::OnResized() {
    if (!window_.exists()) return;
    const plat::Rect client = window_.clientRect();
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    plat::Window box = SourceSwitchBox.window();
    const plat::Rect boxRect = box.exists() ? box.clientRect() : plat::Rect{};
    const int boxWidth = boxRect.right - boxRect.left;
    const int boxHeight = boxRect.bottom - boxRect.top;
    Browser.window().moveSize(0, 0, width, std::max(0, height - boxHeight));
    SourceView.window().moveSize(0, 0, width, std::max(0, height - boxHeight));
    if (box.exists()) box.moveSize(width - boxWidth, height - boxHeight, plat::KeepSize, plat::KeepSize);
}

void rg_KorvaneWangYeBianJiQiLei::OnBrowserReady(const plat::Window& sender) {
    if (!(sender == Browser.window())) return;
    // Ready when the page says its editor was made (EditorCreatedMessage), or when the readiness
    // test passes once the page reports itself loaded (PageLoadedMessage).
    if (PathExists(PagePath)) Browser.navigateToFile(PagePath);
    BrowserCreatedFlag = 1;
}

void rg_KorvaneWangYeBianJiQiLei::PollReady(const plat::Window& sender) {
    if (!(sender == PollTimer.window())) return;
    // Stopped first: the test pumps messages, and ticks must not pile up meanwhile.
    PollTimer.setInterval(0);
    const WideText answer = Browser.runScript(EditorPageScript::ReadinessTest);
    if (!answer.contains(u"table")) {
        PollTimer.setInterval(PollIntervalMs);
        return;
    }
    becomeReady();
}

void rg_KorvaneWangYeBianJiQiLei::becomeReady() {
    const bool firstTime = ReadyFlag == 0;
    ReadyFlag = 1;
    // Ready from here on, also while the held-back article is being set below (which dispatches
    // messages, a UI dump among them).
    if (firstTime) readyAtMs_ = MsSinceProcessStart();
    if (!HeldBackHtml.isEmpty() && !sourceMode()) {
        SetHtmlByScript(HeldBackHtml);
        HeldBackHtml.clear();
    }
    if (firstTime && readyObserver_) readyObserver_();
}

void rg_KorvaneWangYeBianJiQiLei::SetHtml(const WideText& html) {
    if (!window_.exists()) {
        HeldBackHtml = html;
        return;
    }
    HeldBackHtml.clear();
    if (sourceMode())
        SourceView.SetText(html);
    else if (ReadyFlag)
        SetHtmlByScript(html);
    else
        HeldBackHtml = html;
}

std::optional<WideText> rg_KorvaneWangYeBianJiQiLei::GetHtml() {
    if (!HeldBackHtml.isEmpty()) return HeldBackHtml;
    if (sourceMode()) return SourceView.GetText();
    return GetHtmlByScript();
}

std::optional<WideText> rg_KorvaneWangYeBianJiQiLei::GetHtmlForSave() {
    if (!HeldBackHtml.isEmpty()) return HeldBackHtml;
    if (sourceMode()) return SourceView.GetText();
    if (std::optional<WideText> html = GetHtmlByScript(readWaitMs(SaveReadBaseMs))) return html;
    return keptPageArticle();
}

std::optional<WideText> rg_KorvaneWangYeBianJiQiLei::KnownArticle() {
    if (!HeldBackHtml.isEmpty()) return HeldBackHtml;
    if (sourceMode()) {
        WideText text = SourceView.GetText();
        if (text.isEmpty()) return std::nullopt;
        return text;
    }
    return keptPageArticle();
}

std::optional<WideText> rg_KorvaneWangYeBianJiQiLei::keptPageArticle() const {
    // An empty one is no article to save in place of the stored one.
    if (!pageArticle_ || pageArticle_->isEmpty()) return std::nullopt;
    return pageArticle_;
}

void rg_KorvaneWangYeBianJiQiLei::takePageArticle(const WideText& notice) {
    const size_t countAt = EditorPageScript::ArticleNotice.size();
    const size_t colon = notice.find(u':', countAt);
    if (colon == WideText::npos) return;
    // Told before the page took our latest replacement: that replacement is newer.
    if (WideText(notice.substr(countAt, colon - countAt)).toInt64() != replacements_) return;
    pageArticle_ = WideText(notice.substr(colon + 1));
    if (articleToldObserver_) articleToldObserver_();
}

std::optional<WideText> rg_KorvaneWangYeBianJiQiLei::GetSelectedHtml() {
    if (sourceMode()) return SourceView.GetSelectedText();
    return readPage(EditorPageScript::ReadSelection, readWaitMs(plat::BrowserWindow::ScriptWaitMs));
}

// KindEditor formats the whole article on every read: a long one takes the page seconds.
int rg_KorvaneWangYeBianJiQiLei::readWaitMs(int64_t baseMs) const {
    const int64_t waitMs = baseMs + static_cast<int64_t>(knownLength_ / 1000) * WaitMsPerThousandUnits;
    return static_cast<int>(std::min<int64_t>(waitMs, INT32_MAX));
}

void rg_KorvaneWangYeBianJiQiLei::InsertHtml(const WideText& html) {
    if (sourceMode()) {
        if (!SourceView.window().exists()) return;
        SourceView.SendText(sci::ReplaceSel, 0, ToUtf8(html).c_str());
        if (SourceView.window().exists()) SourceView.Send(sci::SetFocus, 1);
        ProcessPendingMessages();
        // Brings the caret into view.
        const intptr_t caret = SourceView.Send(sci::GetCurrentPos);
        const intptr_t caretAgain = SourceView.Send(sci::GetCurrentPos);
        if (SourceView.window().exists())
            SourceView.Send(SciScrollRange, static_cast<uintptr_t>(caret), caretAgain);
        return;
    }
    InsertHtmlByScript(html);
    focusPage();
}

void rg_KorvaneWangYeBianJiQiLei::InsertAfterSelection(const WideText& html) {
    if (sourceMode()) {
        const WideText selected = SourceView.GetSelectedText();
        InsertHtml(selected.isEmpty() ? html : selected + u"\r\n" + html);
        return;
    }
    (void)Browser.runScript(EditorPageScript::InsertAfterSelection(html));
    knownLength_ += html.size();
    focusPage();
}

int rg_KorvaneWangYeBianJiQiLei::InsertAfterParagraph(const WideText& paragraph, const WideText& html) {
    if (paragraph.isEmpty()) return 0;
    if (!window_.exists() || !HeldBackHtml.isEmpty() || (!sourceMode() && !ReadyFlag))
        return InsertAfterText(HeldBackHtml, paragraph, html);
    if (sourceMode()) return insertAfterParagraphInSource(paragraph, html);
    const std::optional<WideText> answer = readPage(EditorPageScript::InsertAfterParagraph(paragraph, html),
                                                    readWaitMs(plat::BrowserWindow::ScriptWaitMs));
    const int count = answer ? static_cast<int>(answer->toInt64()) : 0;
    knownLength_ += html.size() * static_cast<size_t>(std::max(count, 0));
    return std::max(count, 0);
}

// Inserted where the text is, so that the view's caret and scroll stay with the user's text.
int rg_KorvaneWangYeBianJiQiLei::insertAfterParagraphInSource(const WideText& paragraph,
                                                              const WideText& html) {
    const WideText text = SourceView.GetText();
    WideText line = paragraph;
    WideText inserted = html;
    MatchLineBreaks(text, line, inserted);
    const std::vector<size_t> ends = TextEndsOf(text, line);
    const std::string bytes = ToUtf8(inserted);
    // From the last to the first, so that the earlier positions stay valid.
    for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
        const size_t at = ToUtf8(text.mid(0, static_cast<int>(*end))).size();
        SourceView.SendText(sci::InsertText, at, bytes.c_str());
    }
    return static_cast<int>(ends.size());
}

bool rg_KorvaneWangYeBianJiQiLei::AppendHtml(const WideText& html) {
    if (html.isEmpty()) return true;
    if (!window_.exists() || !HeldBackHtml.isEmpty() || (!sourceMode() && !ReadyFlag)) {
        HeldBackHtml += AppendedText(HeldBackHtml, html);
        return true;
    }
    if (sourceMode()) {
        appendInSource(html);
        return true;
    }
    // The kept copy first: a telling that comes after the script already holds the part.
    if (pageArticle_) *pageArticle_ += AppendedText(*pageArticle_, html);
    const std::optional<WideText> answer =
        readPage(EditorPageScript::AppendAfterContent(html), readWaitMs(plat::BrowserWindow::ScriptWaitMs));
    knownLength_ += html.size();
    return answer && *answer == u"1";
}

// Inserted at the end, so that the view's caret and scroll stay with the user's text.
void rg_KorvaneWangYeBianJiQiLei::appendInSource(const WideText& html) {
    const WideText text = SourceView.GetText();
    SourceView.SendText(sci::InsertText, ToUtf8(text).size(), ToUtf8(AppendedText(text, html)).c_str());
}

void rg_KorvaneWangYeBianJiQiLei::SetSourceMode(int32_t on) {
    on = on ? 1 : 0;
    if (!window_.exists()) {
        // Compared with the request, so that a later change of mind before creation counts too.
        SourceModeRequest = on;
        return;
    }
    if (on == SourceSwitchBox.checked) return;
    SourceSwitchBox.checked = on;
    SourceSwitchBox.Redraw();
    SwitchView(&SourceSwitchBox);
}

void rg_KorvaneWangYeBianJiQiLei::placeSourceView() {
    plat::Window view = SourceView.window();
    if (sourceMode()) {
        view.setTakesFocus(true);
        view.raiseNoActivate();
        return;
    }
    // Covered by the page, the source view would swallow keys the user cannot see land: nothing
    // moves the focus there by itself, and a focus it held goes on to the page.
    const bool heldFocus = view.holdsFormFocus();
    view.setTakesFocus(false);
    plat::LowerToBottom(view);
    if (heldFocus && Browser.window().exists()) focusPage();
}

void rg_KorvaneWangYeBianJiQiLei::SwitchView(ObjectBase* sender) {
    if (sender != &SourceSwitchBox) return;
    placeSourceView();
    if (sourceMode()) {
        const WideText current = SourceView.GetText();
        std::optional<WideText> next;
        if (!HeldBackHtml.isEmpty()) {
            next = HeldBackHtml;
            HeldBackHtml.clear();
        } else {
            next = GetHtmlByScript();
        }
        // A page that cannot answer gives the article as it last held it; without that, the
        // source view's text stays.
        if (!next) next = keptPageArticle();
        if (next && next->compare(current) != 0) {
            const intptr_t caret = SourceView.Send(sci::GetCurrentPos);
            SourceView.SetText(*next);
            if (SourceView.window().exists()) SourceView.Send(sci::GotoPos, static_cast<uintptr_t>(caret));
        }
    } else {
        // A page that could not be read counts as empty: the source view's text goes in.
        const WideText current = GetHtmlByScript().value_or(WideText{});
        WideText next;
        if (!HeldBackHtml.isEmpty()) {
            next = HeldBackHtml;
            HeldBackHtml.clear();
        } else {
            next = SourceView.GetText();
        }
        if (!ReadyFlag)
            HeldBackHtml = next;  // the page takes it once ready
        else if (next.compare(current) != 0)
            SetHtmlByScript(next);
    }
    ViewSwitched.fire(this, &SourceSwitchBox);
}

void rg_KorvaneWangYeBianJiQiLei::CopyAsRichText(int32_t scaleFonts) {
    if (sourceMode()) SetHtmlByScript(SourceView.GetText());
    const std::optional<WideText> kept = GetHtmlByScript();
    // Without the article in hand the page is not rewritten: it could not be put back.
    const bool scale = scaleFonts == 1 && plat::DpiScale() != 0 && kept.has_value();
    if (scale) {
        SetHtmlByScript(ScaleArticleFontSizes(*kept));
        // The scaled copy is the page's only for the moment of the copy: the article is the kept one.
        pageArticle_ = kept;
    }
    (void)Browser.runScript(EditorPageScript::CopyAsRichText);
    ProcessPendingMessages();
    if (scale) SetHtmlByScript(*kept);
}

void rg_KorvaneWangYeBianJiQiLei::PasteClipboard(int32_t asWord) {
    if (asWord == 1) {
        PasteWord();
        return;
    }
    SetHtmlByScript(u"");
    focusPage();
    Browser.paste();
}

void rg_KorvaneWangYeBianJiQiLei::PasteWord() {
    if (!window_.exists()) {
        SourceModeRequest = 0;
    } else if (sourceMode()) {
        // Back to the page first, so that the source text reaches it.
        SourceSwitchBox.checked = 0;
        SourceSwitchBox.Redraw();
        SwitchView(&SourceSwitchBox);
    }
    ProcessPendingMessages();
    SetHtmlByScript(u"");
    ProcessPendingMessages();
    (void)Browser.runScript(EditorPageScript::OpenWordPasteDialog);
    ProcessPendingMessages();
    TextArray pieces;
    SplitTextAtAnyChar(RunScriptForText(Browser, EditorPageScript::LocatePasteArea), pieces, u"x", true,
                       true);
    if (pieces.count() != 2) {
        ShowMessageBox(u"粘贴Word文章失败！请去编辑器的工具栏中找到word选项手动粘贴。",
                       plat::message_box::IconInformation, InformationCaption);
        return;
    }
    Browser.focus();
    (void)Browser.runScript(EditorPageScript::FocusPasteArea);
    Browser.paste();
    const bool neverStop = false;
    WaitPumpingMessages(neverStop, 100);
    ProcessPendingMessages();
    (void)Browser.runScript(EditorPageScript::ConfirmWordPasteDialog);
}

void rg_KorvaneWangYeBianJiQiLei::SetHtmlByScript(const WideText& html) {
    // Before the page's editor exists the script replaces nothing, and the page counts nothing.
    if (ReadyFlag) {
        ++replacements_;
        pageArticle_ = html;
    }
    (void)Browser.runScript(EditorPageScript::ReplaceArticle(html));
    knownLength_ = html.size();
    // A large article takes the page longer than the script wait; reads wait for it.
    if (Browser.scriptsPending()) {
        pendingWriteLength_ = (writePending_ ? pendingWriteLength_ : 0) + html.size();
        writePending_ = true;
    }
}

void rg_KorvaneWangYeBianJiQiLei::InsertHtmlByScript(const WideText& html) {
    (void)Browser.runScript(EditorPageScript::InsertAtCaret(html));
    knownLength_ += html.size();
}

std::optional<WideText> rg_KorvaneWangYeBianJiQiLei::GetHtmlByScript(int waitMs) {
    if (waitMs < 0) waitMs = readWaitMs(plat::BrowserWindow::ScriptWaitMs);
    std::optional<WideText> html = readPage(EditorPageScript::ReadArticle, waitMs);
    if (html) knownLength_ = html->size();
    return html;
}

std::optional<WideText> rg_KorvaneWangYeBianJiQiLei::readPage(const WideText& script, int waitMs) {
    awaitPendingWrite();
    bool failed = false;
    WideText text = RunScriptForText(Browser, script, &failed, waitMs);
    if (failed) return std::nullopt;
    return text;
}

void rg_KorvaneWangYeBianJiQiLei::awaitPendingWrite() {
    if (!writePending_) return;
    const int64_t limitMs =
        PendingWriteBaseMs + static_cast<int64_t>(pendingWriteLength_ / 1000) * WaitMsPerThousandUnits;
    writePending_ = false;
    pendingWriteLength_ = 0;
    // Past the limit the read runs all the same and fails as any late read does.
    (void)Browser.waitForPendingScripts(limitMs);
}

void rg_KorvaneWangYeBianJiQiLei::focusPage() {
    Browser.focus();
    (void)Browser.runScript(EditorPageScript::FocusEditor);
    ProcessPendingMessages();
}

// The box has toggled its tick before it tells about the click.
int32_t rg_KorvaneWangYeBianJiQiLei::onSwitchClicked(ObjectBase* sender, int32_t) {
    SwitchView(sender);
    return 0;
}

void rg_KorvaneWangYeBianJiQiLei::onResized(const plat::Window& window, int, int) {
    if (window == window_) OnResized();
}

void rg_KorvaneWangYeBianJiQiLei::onTimer(const plat::Window& window, int) {
    PollReady(window);
}

intptr_t rg_KorvaneWangYeBianJiQiLei::onMessage(const plat::Window& window, uint32_t message, uintptr_t,
                                                intptr_t) {
    if (!(window == window_)) return 0;
    // Once ready the page stays ready: a later load (the renderer restarted) needs no test.
    if (message == PageLoadedMessage && ReadyFlag == 0) PollReady(PollTimer.window());
    if (message == EditorCreatedMessage && ReadyFlag == 0) {
        PollTimer.setInterval(0);
        becomeReady();
    }
    return 0;
}

bool rg_KorvaneWangYeBianJiQiLei::equals(const ObjectBase& other) const {
    const auto* same = dynamic_cast<const rg_KorvaneWangYeBianJiQiLei*>(&other);
    return same && &other.classDescriptor() == &descriptor() && SourceView.equals(same->SourceView) &&
           SourceSwitchBox.equals(same->SourceSwitchBox) && PagePath == same->PagePath &&
           HeldBackHtml == same->HeldBackHtml && SourceModeRequest == same->SourceModeRequest &&
           ReadyFlag == same->ReadyFlag && BrowserCreatedFlag == same->BrowserCreatedFlag;
}

std::unique_ptr<ObjectBase> rg_KorvaneWangYeBianJiQiLei::clone() const {
    return std::make_unique<rg_KorvaneWangYeBianJiQiLei>(*this);
}

bool rg_KorvaneWangYeBianJiQiLei::assignFrom(const ObjectBase& other) {
    const auto* same = dynamic_cast<const rg_KorvaneWangYeBianJiQiLei*>(&other);
    if (!same) return false;
    *this = *same;
    return true;
}

void rg_KorvaneWangYeBianJiQiLei::resetToDefault() {
    *this = rg_KorvaneWangYeBianJiQiLei();
}

std::string rg_KorvaneWangYeBianJiQiLei::debugText() const {
    return std::string(className()) + "{source=" + std::to_string(SourceSwitchBox.checked) +
           ", ready=" + std::to_string(ReadyFlag) + ", browserCreated=" + std::to_string(BrowserCreatedFlag) +
           ", heldBack=" + std::to_string(HeldBackHtml.length()) + "}";
}

void rg_KorvaneWangYeBianJiQiLei::save(ObjectStream& stream) const {
    SourceView.save(stream);
    SourceSwitchBox.save(stream);
    object_detail::saveValue(stream, PagePath);
    object_detail::saveValue(stream, HeldBackHtml);
    stream.writeInt32(SourceModeRequest);
    stream.writeInt32(ReadyFlag);
    stream.writeInt32(BrowserCreatedFlag);
}

void rg_KorvaneWangYeBianJiQiLei::load(ObjectStream& stream) {
    SourceView.load(stream);
    SourceSwitchBox.load(stream);
    object_detail::loadValue(stream, PagePath);
    object_detail::loadValue(stream, HeldBackHtml);
    SourceModeRequest = stream.readInt32();
    ReadyFlag = stream.readInt32();
    BrowserCreatedFlag = stream.readInt32();
}
