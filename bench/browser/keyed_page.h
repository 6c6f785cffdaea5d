#pragma once
// Typing into the article editor's page as benchmarks do: message pumping, articles of a given
// size, and a page that takes keys and says when it painted each. Shared by the editor's benchmarks
// and the main window's.
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editor/web_page_editor.h"
#include "platform/browser/browser_window.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"

namespace editor_bench {

using Clock = std::chrono::steady_clock;

inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        ProcessPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Paragraphs of CJK text up to about `units` code units.
inline WideText Article(size_t units) {
    WideText html;
    for (int paragraph = 0; html.size() < units; ++paragraph)
        html += u"<p>第" + WideText::number(paragraph) + u"段" + WideText(180, u'文') + u"</p>";
    return html;
}

constexpr size_t TwoHundredParagraphs = 200 * 185;
constexpr size_t OneMegabyte = 1024 * 1024;
inline const WideText PaintedNotice = u"korvane-bench-painted";

// Each keydown of `doc` says so in the console once the frame after it was painted (a task queued
// from the frame's animation callback runs after that frame's rendering).
inline WideText WatchPaints(const WideText& doc, const WideText& win) {
    return u"(function (doc, win) { doc.addEventListener('keydown', function () {"
           u" win.requestAnimationFrame(function () { var channel = new win.MessageChannel();"
           u" channel.port1.onmessage = function () { console.info('" +
           PaintedNotice + u"'); }; channel.port2.postMessage(0); }); }, true); return true; })(" + doc +
           u", " + win + u");";
}

// A page that takes keys: its input widget, and the times of the keys it has not yet painted.
struct KeyedPage {
    plat::BrowserWindow* browser = nullptr;
    QWidget* input = nullptr;
    std::deque<Clock::time_point> unpainted;
    std::vector<double> keyToPaintMs;
    // When each painted key was painted, in the order of the keys.
    std::vector<Clock::time_point> paintedAt;

    void watch(plat::BrowserWindow& b) {
        browser = &b;
        for (QWidget* child : static_cast<QWidget*>(b.window().nativeWidget())->findChildren<QWidget*>())
            if (child->inherits("QWebEngineView")) input = child->focusProxy() ? child->focusProxy() : child;
        b.setConsoleObserver([this](const WideText& message) {
            if (message != PaintedNotice || unpainted.empty()) return;
            paintedAt.push_back(Clock::now());
            keyToPaintMs.push_back(
                std::chrono::duration<double, std::milli>(paintedAt.back() - unpainted.front()).count());
            unpainted.pop_front();
        });
    }
    // The page's own focus, without Qt's: the page that takes keys next takes it from the other.
    void focus(bool in) {
        QFocusEvent event(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(input, &event);
    }
    // A click at the point the page gave as "\"XxY\"".
    void clickIn(const WideText& json) {
        const std::string at = ToUtf8(json);
        const size_t x = at.find('x');
        if (at.size() < 5 || x == std::string::npos) return;
        const QPointF point(std::stoi(at.substr(1, x - 1)), std::stoi(at.substr(x + 1)));
        const QPointF global = input->mapToGlobal(point);
        QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(input, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(input, &release);
        ProcessPendingMessages();
    }
    void key() {
        unpainted.push_back(Clock::now());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(input, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(input, &release);
    }
};

// The editor's page takes keys as after a click in its article, with the caret at the article's end.
// The click reaches the page on its own time (late on a loaded machine) and puts the caret where it
// landed: the caret goes to the end only after the page has handled it, and until the page says
// that it is in the last paragraph, which is where the typed keys are counted.
inline bool CaretToTheEnd(rg_KorvaneWangYeBianJiQiLei& editor, KeyedPage& page) {
    page.focus(true);
    (void)editor.Browser.runScript(
        u"window.korvaneBenchClicked = false; editor.edit.doc.addEventListener('mouseup', function () {"
        u" window.korvaneBenchClicked = true; }, {once: true}); true;");
    page.clickIn(editor.Browser.runScript(
        u"var r = document.querySelector('.ke-edit-iframe').getBoundingClientRect(); "
        u"Math.round(r.left + r.width / 2) + 'x' + Math.round(r.top + r.height / 2);"));
    pumpUntil(
        [&editor] { return editor.Browser.runScript(u"window.korvaneBenchClicked;", 60000) == u"true"; },
        60000);
    return pumpUntil(
        [&editor] {
            return editor.Browser.runScript(
                       u"editor.focus(); var last = editor.edit.doc.body.lastElementChild; "
                       u"editor.cmd.range.selectNodeContents(last).collapse(false); editor.cmd.select(); "
                       u"var s = editor.edit.win.getSelection(); "
                       u"s.rangeCount > 0 && last.contains(s.getRangeAt(0).startContainer);",
                       60000) == u"true";
        },
        60000);
}

}  // namespace editor_bench
