#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/window.h"
#include "util/wide_text.h"

namespace plat {

namespace detail {
struct BrowserCore;
}

// A child window that shows web pages in Qt WebEngine. Its profile keeps nothing on disk; page
// scripts may use the clipboard. A page loads its own files (its folder), pictures from http(s) and
// data addresses and from the local picture folder, and nothing else (DecideRequest); no sub-frame
// loads anything. The browser exists as soon as create() returned.
class BrowserWindow {
public:
    BrowserWindow();
    ~BrowserWindow();
    BrowserWindow(const BrowserWindow&) = delete;
    BrowserWindow& operator=(const BrowserWindow&) = delete;

    bool create(const Window& parent, int x, int y, int width, int height, int id, uint32_t styleBits,
                WindowListener* listener);
    [[nodiscard]] Window& window() { return window_; }
    [[nodiscard]] const Window& window() const { return window_; }

    // Loads a local file given by its full path; its folder holds the page's own files.
    void navigateToFile(const WideText& path);
    // The one local folder besides the page's own whose pictures a page may show (empty: none).
    void setLocalPictureFolder(const WideText& folder);
    [[nodiscard]] WideText address() const;

    // Runs a script in the page's own world and waits at most `waitMs` of real time for its
    // value, dispatching window messages meanwhile. The value comes back as JSON text: "null" for
    // undefined or null, empty after an error, without an answer in time, or without a browser.
    [[nodiscard]] WideText runScript(const WideText& script, int waitMs = ScriptWaitMs);
    static constexpr int ScriptWaitMs = 500;
    // Whether the page still works on a script whose caller stopped waiting for it. Scripts run
    // one after the other, so a script run now starts only after those.
    [[nodiscard]] bool scriptsPending() const;
    // Dispatches window messages until no script is pending, the renderer is gone or `limitMs` of
    // real time passed; true when none is pending.
    bool waitForPendingScripts(int64_t limitMs);

    // Called (on the UI thread, from the browser's own notice) whenever a load of the main frame
    // ended: true when it succeeded.
    void setLoadFinishedHandler(std::function<void(bool ok)> handler);

    // Keyboard focus to the page; the browser's own paste from the system clipboard.
    void focus();
    void paste();

    // Called (on the UI thread) with the text of every information message a script of the page
    // logs (console.info or console.log): how a page of ours tells the program that something
    // happened before the page as a whole has loaded.
    void setPageNoticeHandler(std::function<void(const WideText&)> handler);

    // For tests: sees every script before it runs, and every console message of the page.
    void setScriptObserver(std::function<void(const WideText&)> observer);
    void setConsoleObserver(std::function<void(const WideText&)> observer);
    // For tests: hears every request and sub-frame navigation the window decided, with its address.
    void setRequestObserver(std::function<void(const WideText& address, bool allowed)> observer);
    // For tests: the process id of the page's renderer, 0 when none runs.
    [[nodiscard]] int64_t renderProcessId() const;
    // For tests on a busy machine: every wait for the page (runScript's and
    // waitForPendingScripts' limits) lasts `factor` times as long; 1 unless a test sets it.
    static void SetScriptWaitScaleForTesting(double factor);

private:
    void applyFolders();

    Window window_;
    std::shared_ptr<detail::BrowserCore> core_;
};

// HTML with its plain text on the system clipboard, and read back (empty when the clipboard holds none).
void SetClipboardHtml(const WideText& html, const WideText& plainText);
[[nodiscard]] WideText ClipboardHtml();
[[nodiscard]] WideText ClipboardPlainText();

}  // namespace plat
