#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/browser/browser_window.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/wide_text.h"
#include "widgets/check_box.h"
#include "widgets/code_editor.h"

// The article editor: KindEditor's page in a browser, with a source view (the code editor) over the
// same rectangle and a check box switching between the two. HTML given before the page is usable
// is held back and handed on once the page is ready: tested when the browser reports the page
// loaded, then every 100 ms until the test passes. UI thread only.
//
// Reads tell a failure (no browser, a script error, no answer) from an empty article: a failed read
// gives no text at all.
//
// The component also keeps the article as the page holds it in this process: what it last put into
// the page, or what the page told since (the page tells its changes once the user paused). The save
// at close takes that copy when the page cannot answer, its process gone.
class rg_KorvaneWangYeBianJiQiLei : public ObjectBase, public plat::WindowListener {
public:
    static constexpr int DesignWidth = 788;
    static constexpr int DesignHeight = 416;
    static constexpr int SourceViewId = 101;
    static constexpr int BrowserId = 102;
    static constexpr int SourceSwitchId = 103;
    static constexpr int PollTimerId = 104;
    static constexpr int PollIntervalMs = 100;
    // Posted to the component's own window whenever the browser finished loading the page.
    static constexpr uint32_t PageLoadedMessage = 0x0400 + 103;
    // Posted to the component's own window when the page said that its editor was made.
    static constexpr uint32_t EditorCreatedMessage = 0x0400 + 104;
    // Waits of the page's work: a base plus a time per 1,000 code units of the article, generous
    // enough for a loaded machine.
    static constexpr int64_t PendingWriteBaseMs = 20'000;
    static constexpr int64_t SaveReadBaseMs = 20'000;
    static constexpr int64_t WaitMsPerThousandUnits = 20;
    static inline const WideText InitialHtml = u"<p>\r\nKindEditor\r\n</p>";
    static inline const WideText PageRelativePath = u"kindeditor/Korvane.html";

    rg_KorvaneWangYeBianJiQiLei();
    rg_KorvaneWangYeBianJiQiLei(const rg_KorvaneWangYeBianJiQiLei& other);
    rg_KorvaneWangYeBianJiQiLei& operator=(const rg_KorvaneWangYeBianJiQiLei& other);
    ~rg_KorvaneWangYeBianJiQiLei() override;

    // Creates the component's window and its children; a width or height below 0 takes the
    // default size (788 x 416 design pixels).
    bool Create(const plat::Window& parent, int x, int y, int width, int height, int id);
    void Destroy();
    [[nodiscard]] const plat::Window& window() const { return window_; }

    void SetHtml(const WideText& html);
    // Reads made while the page still applies an earlier SetHtml wait for it first; a read waits
    // for the page's answer the script wait plus a time that grows with the article's size.
    [[nodiscard]] std::optional<WideText> GetHtml();
    // GetHtml for the save at close: waits for the page's answer as long as it needs, within a
    // limit that grows with the article's size. A page that cannot answer gives the article as it
    // last held it, unless that is unknown or empty (nothing then: the stored article stays).
    [[nodiscard]] std::optional<WideText> GetHtmlForSave();
    // The article as the page last held it to this process's knowledge; nothing when unknown.
    [[nodiscard]] const std::optional<WideText>& PageArticle() const { return pageArticle_; }
    // The article as this process knows it without asking the page (which could keep the caller
    // waiting): the article held back for the page, the source view's text, or what the page last
    // told. Nothing when unknown or empty.
    [[nodiscard]] std::optional<WideText> KnownArticle();
    [[nodiscard]] std::optional<WideText> GetSelectedHtml();
    void InsertHtml(const WideText& html);
    // Puts `html` after the whole block that holds the selection's end or the caret (a picture for the
    // selection), the selection kept; in the source view after the selection. The keys go back to
    // the editor, the caret after `html`.
    void InsertAfterSelection(const WideText& html);
    // Puts `html` after every occurrence of `paragraph` (a line of the article as GetHtml gave it)
    // in the article as it is now: what changed since stays, and so do the caret and the scroll.
    // The number of occurrences; 0 when the paragraph is no longer there (nothing changes).
    int InsertAfterParagraph(const WideText& paragraph, const WideText& html);
    // Puts `html` at the end of the article as it is now, after a blank line (an empty paragraph or
    // line break left at the page's end stays after it): what changed since stays, and so do the
    // caret and the scroll. False when the page did not take it.
    bool AppendHtml(const WideText& html);
    void SetSourceMode(int32_t on);
    void CopyAsRichText(int32_t scaleFonts);
    void PasteClipboard(int32_t asWord);
    void PasteWord();

    // Members, in declaration order.
    rg_KorvaneHuoHuaBianJiKuang1 SourceView;
    plat::BrowserWindow Browser;
    rg_KorvaneXuanZhongKuang9 SourceSwitchBox;
    plat::Timer PollTimer;
    WideText PagePath;
    WideText HeldBackHtml = InitialHtml;
    int32_t SourceModeRequest = 0;
    int32_t ReadyFlag = 0;
    // Fired after every switch between the views: (editor as sender, the source switch).
    EventSlot<ObjectBase*> ViewSwitched;
    int32_t BrowserCreatedFlag = 0;
    OwnEventReceiver OwnReceiver;

    // Handlers (public for the tests that drive them as the children's events would).
    void OnCreated();
    void OnResized();
    void OnBrowserReady(const plat::Window& sender);
    void PollReady(const plat::Window& sender);
    void SwitchView(ObjectBase* sender);

    // Called once, when the page has become ready.
    void SetReadyObserver(std::function<void()> observer) { readyObserver_ = std::move(observer); }
    // Called each time the editor kept a telling of the page's article (PageArticle changed); it
    // must not destroy the editor.
    void SetArticleToldObserver(std::function<void()> observer) {
        articleToldObserver_ = std::move(observer);
    }
    // When the page became ready, in ms since the process started; -1 before.
    [[nodiscard]] int64_t ReadyAtMs() const { return readyAtMs_; }

    // For tests: the page file looked for (default: the program folder's kindeditor/Korvane.html).
    static void SetPagePathForTesting(std::function<WideText()> pagePath);

    QUORELLA_HAND_WRITTEN_OBJECT(rg_KorvaneWangYeBianJiQiLei)

private:
    [[nodiscard]] bool sourceMode() const { return SourceSwitchBox.checked != 0; }
    void placeSourceView();
    void SetHtmlByScript(const WideText& html);
    // A telling of the page (EditorPageScript::ArticleNotice): kept unless a later replacement of
    // ours was on its way when the page told it.
    void takePageArticle(const WideText& notice);
    // The kept article when it holds something.
    [[nodiscard]] std::optional<WideText> keptPageArticle() const;
    void InsertHtmlByScript(const WideText& html);
    [[nodiscard]] int insertAfterParagraphInSource(const WideText& paragraph, const WideText& html);
    void appendInSource(const WideText& html);
    // A wait below 0 is the wait of an ordinary read.
    [[nodiscard]] std::optional<WideText> GetHtmlByScript(int waitMs = -1);
    [[nodiscard]] int readWaitMs(int64_t baseMs) const;
    [[nodiscard]] std::optional<WideText> readPage(const WideText& script, int waitMs);
    void awaitPendingWrite();
    void focusPage();
    // The page's editor can be used from now on: the held-back article goes in, the observer hears it.
    void becomeReady();

    int32_t onSwitchClicked(ObjectBase* sender, int32_t extra);
    void onResized(const plat::Window& window, int width, int height) override;
    void onTimer(const plat::Window& window, int timerId) override;
    intptr_t onMessage(const plat::Window& window, uint32_t message, uintptr_t wParam,
                       intptr_t lParam) override;

    plat::Window window_;
    std::function<void()> readyObserver_;
    std::function<void()> articleToldObserver_;
    int64_t readyAtMs_ = -1;
    // The page's article as far as we know its size, and the HTML given to the page whose
    // answer had not come when SetHtml returned.
    size_t knownLength_ = 0;
    bool writePending_ = false;
    size_t pendingWriteLength_ = 0;
    // See PageArticle(); and how many replacements of the whole article the page was given.
    std::optional<WideText> pageArticle_;
    int64_t replacements_ = 0;
};
