/*
 * Window helpers: a cached display factor for drawn lengths, edits to the title text, rectangle
 * and frame measurements, and cursor conversion into form coordinates. The frame sizes come from
 * the difference between a window's outer and client rectangles. Title notes build on a title
 * saved the first time a note is shown.
 */
#include "widgets/window_helpers.h"

#include <cstdlib>

#include "platform/application.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "util/text_codec.h"

namespace {

// 0 means the factor has not been read yet; once read it is at least 1, so 0 never stands for a
// real factor.
double g_cachedScale = 0;

}  // namespace

int32_t ScaleByDpi(double length) {
    if (g_cachedScale == 0) {
        g_cachedScale = plat::DpiScale();
        if (g_cachedScale < 1.0) g_cachedScale = 1.0;
    }
    // The result is truncated: at factor 1.25, a length of 15 gives 18.75 and returns 18.
    return static_cast<int32_t>(length * g_cachedScale);
}

void ResetScaleByDpiForTesting() {
    g_cachedScale = 0;
}

WideText GetWindowTextOf(const plat::Window& window) {
    return window.text();
}

void SetWindowTitleVersion(const plat::Window& window) {
    WideText title = window.text();
    if (!title.contains(u"[版本名称]")) return;
    title.replaceText(u"[版本名称]", ProgramVersionText);
    const_cast<plat::Window&>(window).setText(title);
}

plat::Rect GetWindowRectangle(const plat::Window& window, int32_t windowArea, int32_t relative) {
    const auto rectOf = [windowArea](const plat::Window& w) {
        if (windowArea == 1) return w.windowRect();
        const plat::Rect client = w.clientRect();
        const plat::Point origin = w.toScreen({0, 0});
        // Client origin mapped to the screen and sized by the client rectangle.
        return plat::Rect{origin.x, origin.y, origin.x + client.width(), origin.y + client.height()};
    };
    plat::Rect r = rectOf(window);
    const plat::Window parent = window.parent();
    if (relative && parent.exists()) {
        const plat::Rect p = rectOf(parent);
        // Both rectangles are of the same kind, so a client rectangle becomes relative to the
        // parent's client origin.
        r.left -= p.left;
        r.right -= p.left;
        r.top -= p.top;
        r.bottom -= p.top;
    }
    return r;
}

int32_t GetBorderWidth(const plat::Window& form) {
    // Takes the left and right frames as equal: an outer width of 816 and a client width of 800
    // give 8.
    return (form.windowRect().width() - form.clientRect().width()) / 2;
}

int32_t GetCaptionHeight(const plat::Window& form) {
    const plat::Rect w = form.windowRect();
    const plat::Rect c = form.clientRect();
    // Takes the bottom frame as one border width: an outer 816 by 639 with a client 800 by 600
    // gives 639 - 8 - 600 = 31.
    return w.height() - (w.width() - c.width()) / 2 - c.height();
}

int32_t GetCursorXInForm(const plat::Window& form) {
    const int32_t left = form.parent().exists() ? form.posInParent().x : form.windowRect().left;
    return plat::Outside().cursorPos().x - left - GetBorderWidth(form);
}

int32_t GetCursorYInForm(const plat::Window& form) {
    const int32_t top = form.parent().exists() ? form.posInParent().y : form.windowRect().top;
    return plat::Outside().cursorPos().y - top - GetCaptionHeight(form);
}

void BringWindowToFront(const plat::Window& window) {
    if (!window.exists() || !window.isVisible()) return;
    plat::Window w = window;
    w.bringToFront();
}

void SetTitleNote(const WideText& note, const WideText& secondsText) {
    if (!TitleNoteForm.exists()) {
        ShowMessageBox(u"还没有设置主窗口指针，无法设置标题提示", plat::message_box::IconInformation,
                       InformationCaption);
        return;
    }
    // Only the first note saves the title, so later notes replace the earlier note instead of
    // piling onto it.
    if (SavedWindowTitle.isEmpty()) SavedWindowTitle = TitleNoteForm.text();
    if (note.isEmpty()) {
        if (!SavedWindowTitle.isEmpty()) TitleNoteForm.setText(SavedWindowTitle);
        return;
    }
    // Text that does not parse reads as 0, so no waiting phrase is added.
    const double seconds = std::strtod(ToUtf8(secondsText.trimmed()).c_str(), nullptr);
    WideText title = SavedWindowTitle + u" - ";
    if (seconds > 0) title += WideText(u"等待 ") + secondsText + u" 秒后，";
    TitleNoteForm.setText(title + note);
}
