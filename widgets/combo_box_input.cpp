/*
 * Turns mouse, wheel, key, focus and timer notices into the combo box's behaviour: toggling its
 * list, hover and hot-row tracking, wheel selection, clipboard and address actions, and date and
 * time editing in the edit part. Notices aimed at the edit part are handled here before the
 * ControlFrame routing. ownPress ties a press to the control, so the outside-press poll in
 * OnTimerTick closes the open list only for presses made elsewhere.
 */
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "util/system_hooks.h"
#include "util/text_helpers.h"
#include "widgets/combo_box.h"

namespace {

// A wheel notch away from the user with no key or button held; every other wheel message steps down.
constexpr uint32_t PlainUpwardNotch = 0x00780000;

// The date and time entry's view of the edit part.
class EditPartText : public SegmentedText {
public:
    explicit EditPartText(plat::EditBox& box) : box_(box) {}
    [[nodiscard]] int selectionStart() const override { return box_.selection().first; }
    [[nodiscard]] WideText text() const override { return box_.text(); }
    void select(int start, int length) override {
        // A negative length selects from start to the end: with a 10-unit text, select(3, -1)
        // selects 10 - 3 = 7 units.
        box_.setSelection(start, length < 0 ? box_.text().length() - start : length);
    }
    void replaceSelection(const WideText& replacement) override { box_.replaceSelection(replacement); }
    void scrollCaret() override { box_.scrollCaret(); }

private:
    plat::EditBox& box_;
};

}  // namespace

// ---- the visible surface ----

bool rg_KorvaneZuGeKuang1::OnSurfaceMouse(const plat::MouseEvent& event) {
    if (Disabled) return false;
    switch (event.action) {
        case plat::MouseAction::LeftDown:
            // clickArmed lets leftUp act only on a release that follows a press here; ownPress
            // keeps the outside-press poll from closing the list for this press.
            MouseDown.fire(this, event.position.x, event.position.y, static_cast<int32_t>(event.keyFlags));
            ownPress = 1;
            clickArmed = 1;
            break;
        case plat::MouseAction::LeftUp:
            leftUp(event);
            break;
        case plat::MouseAction::LeftDouble:
            if (ListOpen) ToggleDropDown();
            DoubleClicked.fire(this);
            break;
        case plat::MouseAction::RightUp:
            rightUp();
            break;
        case plat::MouseAction::Move:
            mouseMove(event);
            break;
        default:
            break;
    }
    return false;
}

void rg_KorvaneZuGeKuang1::leftUp(const plat::MouseEvent& event) {
    ownPress = 0;
    if (!clickArmed) return;
    clickArmed = 0;
    if (ListOpen) {
        ToggleDropDown();
        return;
    }
    // Left of the button, less the padding, a Clicking result of 1 cancels, and an empty list
    // without OpenWhenEmpty stays shut, optionally selecting the item that matches the clipboard
    // text.
    if (event.position.x < ButtonLeft() - PaddingPixels()) {
        if (Clicking.fire(this) == 1) return;
        if (items.count() == 0 && OpenWhenEmpty == 0) {
            if (PasteWhenEmpty) SelectItemByText(GetClipboardText());
            return;
        }
    }
    ToggleDropDown();
}

void rg_KorvaneZuGeKuang1::rightUp() {
    if (ListOpen) ToggleDropDown();
    // Mode 2 opens the selected item's address when UrlMode is nonzero; every other mode selects
    // the item matching the clipboard text.
    if (Mode == 2) {
        if (GetSelectedIndex() >= 0 && UrlMode != 0) openSelectedAddress();
    } else {
        SelectItemByText(GetClipboardText());
    }
    RightClicked.fire(this);
}

// "label address" or a lone address; without a scheme it gets "http://" (and "www." in mode 2).
void rg_KorvaneZuGeKuang1::openSelectedAddress() {
    TextArray parts;
    SplitText(items.at(SelectedIndex)->Text, parts, u" ", true, true);
    WideText address;
    // Only one or two space-separated parts yield an address; any other count leaves it empty and
    // nothing opens.
    if (parts.count() == 2)
        address = parts[1];
    else if (parts.count() == 1)
        address = parts[0];
    if (address.empty()) return;
    if (address.left(4).toLowerAscii() != u"http") {
        if (UrlMode == 2 && !address.contains(u"www.", true)) address = u"www." + address;
        address = u"http://" + address;
    }
    OpenTarget(address, {});
}

void rg_KorvaneZuGeKuang1::OnSurfaceFocus(bool gained) {
    if (gained) {
        faceFocused = 1;
        FocusGained.fire(this);
        return;
    }
    faceFocused = 0;
    ListOpen = 0;
    Refresh(0);
    FocusLost.fire(this);
}

void rg_KorvaneZuGeKuang1::returnFocus() {
    if (!WindowExists()) return;
    // An editable box takes typed keys in its edit part, the others on their face.
    const bool editable = Mode == 1 && editExists() && edit_->window().isVisible();
    listWatch_.returnFocus(window(), editable ? edit_->window() : visibleSurface().window());
}

void rg_KorvaneZuGeKuang1::takeFocusFromScrollBar() {
    const rg_KorvaneGunDongTiao1* bar = scrollBar.bar.get();
    if (faceFocused || !bar || !bar->WindowExists()) return;
    // Walks from the focused window up through its parents; if any is the bar, focus moves to the
    // surface, so it is not left inside the bar when the list closes.
    for (plat::Window w = plat::Window::focusWindow(); w.exists(); w = w.parent())
        if (w == bar->window()) {
            plat::Window face = surface().window();
            face.setFocus();
            return;
        }
}

// ---- pointer, hover and wheel ----

int32_t rg_KorvaneZuGeKuang1::hotRowAt(int32_t y) const {
    // Rows start at the top of an upward list, otherwise below the face. Example with the list not
    // opened upward: FaceHeight 24, padding 4, row height 20, FirstVisibleRow 3 and y 70 give f =
    // 70 - 2 - 24 = 44 and row 44 / 20 + 3 = 5.
    const int32_t d = (ListOpen && opensUpward) ? 0 : FaceHeight;
    const int32_t f = y - PaddingPixels() / 2 - d;
    const int32_t row = RowHeight();
    if (f < 0 || row <= 0) return -1;
    if (ListOpen && opensUpward && f > ListHeight) return -1;
    return f / row + FirstVisibleRow;
}

void rg_KorvaneZuGeKuang1::mouseMove(const plat::MouseEvent& event) {
    const int32_t x = event.position.x;
    const int32_t y = event.position.y;
    bool entered = false;
    if (!pointerInside) {
        pointerInside = 1;
        entered = true;
    }
    bool redraw = false;
    lastHotRow = HotRow;
    HotRow = hotRowAt(y);
    if (HotRow != lastHotRow) redraw = true;
    if (hoverDetector.Track(window(), x, y) == 1) {
        hovered = 1;
        pollTimer().setInterval(0);
        redraw = true;
    }
    const int32_t height = window().clientRect().height();
    // The button is hot right of ButtonLeft within the face band: the top FaceHeight pixels, or,
    // with an upward list, also the bottom FaceHeight pixels.
    const int32_t over =
        x >= ButtonLeft() && (y < FaceHeight || (ListOpen && opensUpward && y > height - FaceHeight)) ? 1 : 0;
    if (over != overButton) {
        overButton = over;
        Refresh(0);
    } else if (redraw) {
        Refresh(0);
    }
    if (entered) MouseEntered.fire(this);
    MouseMoved.fire(this, x, y, static_cast<int32_t>(event.keyFlags));
}

int32_t rg_KorvaneZuGeKuang1::onHoverLeft(ObjectBase* /*sender*/, int32_t /*extra*/, plat::Window /*control*/,
                                          plat::Window /*same*/, int32_t /*tag*/) {
    // Clears every hover state and redraws; with the list still open it restarts the outside-press
    // poll so that a click elsewhere can close it.
    pointerInside = 0;
    hovered = 0;
    overButton = 0;
    HotRow = -1;
    lastHotRow = -1;
    Refresh(0);
    if (ListOpen) pollTimer().setInterval(OutsidePressPollMs);
    MouseLeft.fire(this);
    return 0;
}

void rg_KorvaneZuGeKuang1::wheelStep(const plat::WheelEvent& event) {
    // step is subtracted below, so an upward notch lowers the scroll position or the selected
    // index.
    const int32_t step = event.packedWParam == PlainUpwardNotch ? 1 : -1;
    if (scrollBar.bar && scrollBar.bar->window().exists() && scrollBar.bar->window().isVisible()) {
        scrollBar.bar->SetPosition(scrollBar.bar->Position - step);
        return;
    }
    // The selection changes only while the pointer hovers, wrapping at both ends: with 5 items and
    // index 0, an upward notch gives -1, which wraps to 4.
    if (!hovered) return;
    const int32_t n = items.count();
    int32_t i = GetSelectedIndex() - step;
    if (i < 0) i = n - 1;
    if (i > n - 1) i = 0;
    if (i < n) {
        SelectItem(i);
        SelectionChanged.fire(this);
    }
}

// The outside-press poll while the list is open and the pointer is elsewhere.
void rg_KorvaneZuGeKuang1::OnTimerTick() {
    (void)plat::Outside().asyncKeyDown(plat::vk::LeftButton);
    // A released button clears ownPress; a press not begun on the control stops the poll and, with
    // the list open, closes it without ToggleDropDown, handing focus back when the face held it.
    const bool down = plat::Outside().asyncKeyDown(plat::vk::LeftButton);
    if (!down) {
        ownPress = 0;
        return;
    }
    if (ownPress) return;
    pollTimer().setInterval(0);
    if (!ListOpen) return;
    takeFocusFromScrollBar();
    ListOpen = 0;
    Refresh(0);
    if (faceFocused) returnFocus();
}

// ---- window notices: the edit part, the own window's wheel hook ----

bool rg_KorvaneZuGeKuang1::onMouse(const plat::Window& w, const plat::MouseEvent& event) {
    if (editExists() && w == edit_->window()) return editMouse(event);
    return ControlFrame::onMouse(w, event);
}

// A left press and release set and clear ownPress, so a press in the edit part does not close the
// list; in date and time entry a left release calls EditDateTimeSegment with -1 and a right press
// is swallowed.
bool rg_KorvaneZuGeKuang1::editMouse(const plat::MouseEvent& event) {
    switch (event.action) {
        case plat::MouseAction::LeftDown:
            ownPress = 1;
            return false;
        case plat::MouseAction::LeftUp:
            ownPress = 0;
            if (DateTimeEntry) EditDateTimeSegment(-1);
            return false;
        case plat::MouseAction::RightDown:
            return DateTimeEntry != 0;
        default:
            return false;
    }
}

bool rg_KorvaneZuGeKuang1::onWheel(const plat::Window& w, const plat::WheelEvent& event) {
    if (w == window()) {
        // The raw hook: seen, never consumed.
        wheelStep(event);
        return false;
    }
    if (editExists() && w == edit_->window()) {
        if (!DateTimeEntry) return false;
        // The wheel becomes a key code for the segment editor: a delta of at least 120 gives 38,
        // any other gives 40, and the notice is consumed.
        EditDateTimeSegment(event.delta / 120 >= 1 ? 38 : 40);
        return true;
    }
    return ControlFrame::onWheel(w, event);
}

bool rg_KorvaneZuGeKuang1::onKey(const plat::Window& w, const plat::KeyEvent& event) {
    // Esc closes an open list without a choice and goes no further: the box the combo box sits in
    // stays open.
    if (event.down && event.virtualKey == plat::vk::Escape && ListOpen) {
        closeListWithoutChoice();
        return true;
    }
    // Keys not aimed at the edit part go to the frame; for the edit part KeyUp and KeyDown fire
    // and pass on, except that in date and time entry a key-down is consumed when
    // EditDateTimeSegment returns nonzero.
    if (!(editExists() && w == edit_->window())) return ControlFrame::onKey(w, event);
    if (!event.down) {
        KeyUp.fire(this, event.virtualKey, static_cast<int32_t>(event.keyFlags));
        return false;
    }
    KeyDown.fire(this, event.virtualKey, static_cast<int32_t>(event.keyFlags));
    if (DateTimeEntry) return EditDateTimeSegment(event.virtualKey) != 0;
    return false;
}

bool rg_KorvaneZuGeKuang1::onChar(const plat::Window& w, char16_t unit, uint32_t keyFlags) {
    // In date and time entry every character typed into the edit part is swallowed, so only onKey
    // changes its text.
    if (editExists() && w == edit_->window()) return DateTimeEntry != 0;
    return ControlFrame::onChar(w, unit, keyFlags);
}

void rg_KorvaneZuGeKuang1::onFocus(const plat::Window& w, bool gained) {
    if (editExists() && w == edit_->window()) {
        if (Disabled) return;
        if (gained)
            EditFocusGained.fire(this, edit_->window());
        else
            EditFocusLost.fire(this, edit_->window());
        return;
    }
    ControlFrame::onFocus(w, gained);
}

void rg_KorvaneZuGeKuang1::onTextChanged(const plat::Window& w) {
    if (!(editExists() && w == edit_->window())) return;
    if (Mode == 1 && ColourList == 0) TextChanged.fire(this);
}

// Edits the edit part through EditPartText when it exists, else a copy of pendingEditText_ that is
// written back afterwards; typedDigits carries typed digits between calls, and the current local
// year is passed along.
int32_t rg_KorvaneZuGeKuang1::EditDateTimeSegment(int32_t key) {
    const int year = CurrentLocalYear();
    if (editExists()) {
        EditPartText target(*edit_);
        return EditDateTimeText(target, key, typedDigits, year);
    }
    TextWithSelection target;
    target.value = pendingEditText_;
    const int32_t result = EditDateTimeText(target, key, typedDigits, year);
    pendingEditText_ = target.value;
    return result;
}
