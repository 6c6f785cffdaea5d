// The combo box's drawing and its drop-down list: placement, rows, scrolling, opening and closing.
#include <algorithm>

#include "platform/application.h"
#include "platform/font.h"
#include "platform/outside_world.h"
#include "util/formatting.h"
#include "util/system_hooks.h"
#include "util/text_helpers.h"
#include "widgets/combo_box.h"
#include "widgets/text_measure.h"
#include "widgets/window_helpers.h"

namespace {

constexpr plat::ColourRef ListBorder = 0xC0C0C0;
constexpr plat::ColourRef ListBack = 0xFFFFFF;
constexpr plat::ColourRef SwatchBorder = 0x999999;
constexpr plat::ColourRef GreyText = 0x808080;
constexpr plat::ColourRef DisabledBorder = 0xC0C0C0;
constexpr plat::ColourRef HotText = 0x0000FF;
constexpr int32_t SystemFaceMarker = static_cast<int32_t>(0xFF000000u);

// The marker value stands for the system button face; any other value is used as a colour
// unchanged.
plat::ColourRef faceColour(int32_t colour) {
    if (colour == SystemFaceMarker) return plat::SystemColour(plat::ColourButtonFace);
    return static_cast<plat::ColourRef>(colour);
}

// Counts the digits of a non-negative value: 0 and 9 give 1, 10 gives 2, 123 gives 3. The result
// sets the zero-padding width of row numbers.
int32_t digitCount(int32_t value) {
    int32_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

}  // namespace

// ---- notices ----

void rg_KorvaneZuGeKuang1::OnResized(int /*width*/, int height) {
    // While the list is open the height includes the list, so only a closed box's height is the
    // face height.
    if (!ListOpen) FaceHeight = height;
}

void rg_KorvaneZuGeKuang1::OnShown(bool /*first*/) {
    shown = 1;
}

void rg_KorvaneZuGeKuang1::onResized(const plat::Window& w, int width, int height) {
    if (!(w == window())) return;
    if (width <= 0 || height <= 0) return;
    face().window().moveSize(0, 0, width, height);
    surface().window().moveSize(0, 0, width, height);
    if (!ListOpen) FaceHeight = face().window().clientRect().height();
    // moveSelf raises this guard around its own resize, so a resize the box makes itself is not
    // answered with another Refresh.
    if (selfResizeGuard) {
        selfResizeGuard = 0;
        return;
    }
    Refresh(0);
}

// ---- drawing ----

void rg_KorvaneZuGeKuang1::Refresh(int32_t /*unused*/) {
    if (!RedrawEnabled) return;
    Redraw();
}

// The edit part starts after the icon column (widest icon plus two paddings) and the caption plus
// one padding, or two paddings when no icons precede it. With padding 4, icons 16 and caption 40
// that is 24 + 44 = 68.
int32_t rg_KorvaneZuGeKuang1::editLeft() const {
    const int32_t p = PaddingPixels();
    int32_t x0 = icons.maxWidth > 0 ? icons.maxWidth + 2 * p : 0;
    if (captionWidth > 0) x0 += captionWidth + (icons.maxWidth > 0 ? p : 2 * p);
    return x0;
}

void rg_KorvaneZuGeKuang1::Paint(rg_painter& surface) {
    if (!RedrawEnabled) return;
    // Placement comes first because opening or closing may re-parent and move the window and sets
    // ListHeight and opensUpward, which the layout below uses.
    applyPlacement();
    const bool upward = ListOpen && opensUpward;
    if (editExists()) {
        if (Mode == 2) {
            edit_->window().show(false);
        } else {
            const int32_t x0 = editLeft();
            // When the list opens upward the face lies below it, so the edit's top is shifted by
            // ListHeight.
            const int32_t top = upward ? ListHeight : 0;
            edit_->window().moveSize(EditPartLeft(), top + 1,
                                     std::max(0, ButtonLeft() - FaceHeight / 8 - x0 - 1),
                                     std::max(0, FaceHeight - 2));
            edit_->window().show(true);
        }
    }
    // Open, the window spans face and list; closed, it shrinks back to the face height and the
    // scroll bar is hidden.
    if (ListOpen) {
        moveSelf(plat::KeepPosition, plat::KeepPosition, plat::KeepSize, FaceHeight + ListHeight);
        drawList(surface);
    } else {
        if (FaceHeight != surface.size().height)
            moveSelf(plat::KeepPosition, plat::KeepPosition, plat::KeepSize, FaceHeight);
        if (scrollBar.bar && scrollBar.bar->WindowExists()) scrollBar.bar->window().show(false);
    }
    drawFace(surface);
}

void rg_KorvaneZuGeKuang1::drawFace(rg_painter& s) {
    const int32_t top = (ListOpen && opensUpward) ? ListHeight : 0;
    const int32_t width = s.size().width;
    s.setPen(drawnDisabled() ? DisabledBorder : faceColour(hovered ? HoverBorderColour : BorderColour));
    s.setBrush(faceColour(BackColour));
    s.rectangle(0, top, width, top + FaceHeight);
    if (Mode != 2 && editExists()) {
        const int32_t x0 = editLeft();
        if (icons.maxWidth > 0 || captionWidth > 0) s.line(x0, top, x0, top + FaceHeight);
        const int32_t right = edit_->window().posInParent().x + edit_->window().windowRect().width();
        s.line(right, top, right, top + FaceHeight);
    }
    drawX = PaddingPixels();
    drawY = top;
    // With no selection, a default item is drawn with its text suppressed. Otherwise the face
    // draws the text itself only in mode 2; other modes leave it to the edit.
    const rg_KorvaneXiangMu* selected = items.at(SelectedIndex);
    if (!selected) {
        const rg_KorvaneXiangMu placeholder;
        drawRow(s, placeholder, FaceHeight, false, false, true, -1, true, 0);
    } else {
        const rg_KorvaneXiangMu item = *selected;
        drawRow(s, item, FaceHeight, false, false, Mode != 2, width - ButtonLeft(), true, 0);
    }
    // The button is three squares of side FaceHeight/4 with gaps of side/6, centred vertically.
    // FaceHeight 24 gives side 6, gap 1 and a block of 20 starting 2 below the top. A face under 4
    // pixels gets no button.
    if (NoButton) return;
    const int32_t side = FaceHeight / 4;
    if (side < 1) return;
    const int32_t gap = side / 6;
    if (overButton || ListOpen) {
        s.setPen(0xF9B7B7);
        s.setBrush(0x1981F4);
    } else {
        s.setPen(0xAD9EB1);
        s.setBrush(0xFFF2FA);
    }
    const int32_t x = ButtonLeft();
    int32_t y = top + (FaceHeight - 3 * side - 2 * gap) / 2;
    for (int i = 0; i < 3; ++i, y += side + gap) s.rectangle(x, y, x + side, y + side);
}

int32_t rg_KorvaneZuGeKuang1::visibleScrollBarWidth() const {
    const rg_KorvaneGunDongTiao1* bar = scrollBar.bar.get();
    // Returns zero unless the bar object exists, its window exists and is visible, so a hidden bar
    // reserves no room.
    if (!bar || !bar->WindowExists() || !bar->window().isVisible()) return 0;
    return bar->window().windowRect().width();
}

// drawX and drawY are a drawing cursor shared with drawFace and drawList. Callers set them to the
// row's corner, and each part drawn here advances drawX.
void rg_KorvaneZuGeKuang1::drawRow(rg_painter& s, const rg_KorvaneXiangMu& item, int32_t height, bool hot,
                                   bool selected, bool textSuppressed, int32_t rightReserve, bool faceRow,
                                   int32_t number) {
    const int32_t p = PaddingPixels();
    const int32_t width = s.size().width;
    const bool disabled = drawnDisabled();
    if (item.isSeparator()) {
        s.setPen(ListBorder);
        s.line(2 * p, drawY + height / 2, width - 2 * p - visibleScrollBarWidth(), drawY + height / 2);
        return;
    }
    const int32_t iconWidth = icons.maxWidth;
    // Once any icon exists, every row keeps the icon column so texts line up. The icon is centred
    // in the column and drawn greyed while disabled.
    if (iconWidth > 0) {
        const int32_t k = item.IconIndex;
        if (k >= 0 && k < icons.count() && !icons.bitmaps[k].empty()) {
            const int32_t w = icons.GetPictureWidth(k);
            const int32_t h = icons.GetPictureHeight(k);
            const auto key = static_cast<plat::ColourRef>(icons.transparency.get(k));
            s.drawBitmap(disabled ? DeriveDisabledIcon(icons.bitmaps[k], key) : icons.bitmaps[k],
                         drawX + (iconWidth - w) / 2 + 1, drawY + (height - h) / 2 + 1,
                         iconDrawWidth ? iconDrawWidth : icons.bitmaps[k].width(),
                         iconDrawHeight ? iconDrawHeight : icons.bitmaps[k].height(), key);
        }
        drawX += p + iconWidth;
    }
    // A copy of the box's font, so the selected row is drawn bold without changing the box's own
    // font.
    rg_KorvaneZiTiLei1 rowFont = font;
    rowFont.bold = selected ? 1 : 0;
    s.setFont(FontSpecFromDescription(rowFont.Format()));

    // The caption appears only on the face, one line per CRLF-separated part, centred as a block
    // using captionHeight when it is set.
    if (faceRow && captionWidth > 0) {
        s.setTextColour(drawnDisabled() ? GreyText : static_cast<plat::ColourRef>(CaptionColour));
        const int32_t ch = captionHeight ? captionHeight + 2 : LineHeight;
        TextArray lines;
        SplitText(Caption, lines, u"\r\n");
        int32_t lineY = drawY + (height - ch) / 2;
        for (const WideText& line : lines) {
            s.textOut(drawX, lineY, line);
            lineY += LineHeight;
        }
        drawX += p + captionWidth;
    }
    if (textSuppressed) return;

    // A text longer than its room ends with "…" a padding before the row's right edge (the face's
    // button, the list's scroll bar or border), as the heading labels cut theirs.
    WideText prefix;
    // Numbers are padded to the digit count of numberedCount, which drawList sets: with 12
    // numbered rows, row 3 reads "03.". The face passes 0 and shows no number.
    if (!ColourList && Numbered && number > 0)
        prefix =
            (ZeroPadNumbers ? ZeroPadNumber(number, digitCount(numberedCount)) : WideText::number(number)) +
            u".";
    // The face keeps rightReserve free for its button; list rows stop before a visible scroll bar.
    const int32_t rowRight = faceRow ? width - std::max(0, rightReserve) : width - visibleScrollBarWidth();
    const WideText shown =
        ColourList ? item.Text : plat::ElideText(s.font(), prefix + item.Text, rowRight - p - drawX);
    const bool cut = !ColourList && shown.size() != prefix.size() + item.Text.size();

    plat::ColourRef colour = 0;
    // A disabled box and State 1 draw grey, and a State of 2 or more is itself the text colour;
    // such rows clear the tip when hot.
    if (disabled || item.State == 1 || item.State >= 2) {
        colour = (disabled || item.State == 1) ? GreyText : static_cast<plat::ColourRef>(item.State);
        if (!savedTip.empty() && hot) applyTip({});
    } else if (hot) {
        colour = HotText;
        WideText key = fontText;
        const int32_t textWidth = MeasureTextWidth(s, item.Text, key);
        // The box's own tip comes back when the pointer leaves the rows, fitting or not.
        savedTip = TipText;
        if (cut || drawX + textWidth > width - visibleScrollBarWidth())
            applyTip(item.Text);
        else
            applyTip({});
    } else {
        // A normal row restores the saved tip once no row is hot, then clears the copy so this
        // happens once.
        if (!savedTip.empty() && HotRow == -1) {
            applyTip(savedTip);
            savedTip.clear();
        }
    }

    if (!ColourList) {
        // On the face, an ItemColour handler receives the colour chosen so far, and its return
        // value is drawn instead.
        if (faceRow && ItemColourEnabled && !disabled)
            colour = static_cast<plat::ColourRef>(ItemColour.fire(this, static_cast<int32_t>(colour)));
        s.setTextColour(colour);
        s.textOut(drawX, drawY + (height - LineHeight) / 2, shown);
        return;
    }
    plat::ColourRef fill = static_cast<plat::ColourRef>(item.Value);
    // Swatch fill: -2 is the custom colour, -1 is white, and anything else is a colour value with
    // the system-face marker resolved.
    if (item.Value == -2)
        fill = static_cast<plat::ColourRef>(CustomColour);
    else if (item.Value == -1)
        fill = 0xFFFFFF;
    else
        fill = faceColour(item.Value);
    const int32_t e = hot ? ScaleByDpi(3) : 0;
    const int32_t ty = drawY + (height - LineHeight) / 2;
    int32_t reserve = rightReserve;
    // List rows pass -1 and reserve the scroll bar's width whenever the bar object exists.
    if (reserve < 0) reserve = scrollBar.bar ? scrollBar.bar->window().windowRect().width() : 0;
    s.setPen(SwatchBorder);
    s.setBrush(fill);
    s.rectangle(drawX - e, ty - e, width - reserve - ScaleByDpi(5) + e, ty + LineHeight + e);
    const double luminance =
        0.299 * plat::RedOf(fill) + 0.587 * plat::GreenOf(fill) + 0.114 * plat::BlueOf(fill);
    s.setTextColour(luminance >= 128 ? 0 : 0xFFFFFF);
    s.textOut(drawX + ScaleByDpi(3), ty, item.Text);
}

void rg_KorvaneZuGeKuang1::drawList(rg_painter& s) {
    const int32_t p = PaddingPixels();
    const int32_t width = s.size().width;
    const int32_t height = s.size().height;
    const bool upward = opensUpward != 0;
    const int32_t count = items.count();
    const int32_t visible = VisibleRowCount();
    // The bar appears only when there are more rows than visible ones. Its positions start at 1,
    // so 20 rows with 8 visible give maximum 13, and position 13 makes row 12 the first shown.
    if (count - visible > 0) {
        rg_KorvaneGunDongTiao1& bar = GetScrollBar();
        bar.SetTotal(count);
        bar.SetMaximum(count - visible + 1);
        if (bar.WindowExists()) {
            const int32_t barWidth = bar.window().windowRect().width();
            // The bar fills the list's height at its right edge, below the face, or above it when
            // opening upward.
            bar.window().moveSize(width - 1 - barWidth, upward ? 0 : FaceHeight, plat::KeepSize,
                                  std::max(0, height - FaceHeight));
            bar.window().show(true);
        }
    } else if (scrollBar.bar && scrollBar.bar->WindowExists()) {
        scrollBar.bar->window().show(false);
    }
    s.setPen(ListBorder);
    s.setBrush(ListBack);
    if (upward)
        s.rectangle(0, 0, width, height - FaceHeight);
    else
        s.rectangle(0, FaceHeight, width, height);

    int32_t running = 0;
    // numberedCount feeds the padding width. running starts at the number of non-separator rows
    // above the first visible one, so numbering continues across scrolling.
    if (Numbered) {
        numberedCount = 0;
        for (int i = 0; i < count; ++i)
            if (!items.at(i)->isSeparator()) {
                ++numberedCount;
                if (i < FirstVisibleRow) ++running;
            }
    }
    drawY = upward ? p : FaceHeight + p;
    const int32_t row = RowHeight();
    // One row more than VisibleRowCount is drawn, for the partly visible row at the list's end;
    // rows with no item are skipped.
    for (int32_t i = FirstVisibleRow; i <= FirstVisibleRow + visible; ++i) {
        const rg_KorvaneXiangMu* item = items.at(i);
        if (!item) continue;
        drawX = p;
        if (Numbered && !item->isSeparator()) ++running;
        drawRow(s, *item, row, i == HotRow, i == SelectedIndex, false, -1, false, Numbered ? running : 0);
        drawY += row;
    }
    // The row cut by the list's end stops at the list's border: it never runs on under the face (or
    // out of the window), where it would look like a list that goes on beneath what lies there.
    s.setPen(ListBorder);
    s.setNullBrush();
    if (upward)
        s.rectangle(0, 0, width, height - FaceHeight);
    else
        s.rectangle(0, FaceHeight, width, height);
}

// ---- placement ----

void rg_KorvaneZuGeKuang1::moveSelf(int x, int y, int width, int height) {
    // The guard is cleared again afterwards, so it also ends when no resize notice arrives; the
    // height never goes below 0.
    selfResizeGuard = 1;
    window().moveSize(x, y, width, std::max(0, height));
    selfResizeGuard = 0;
}

// Opens downward at full height when that fits; else downward up to the parent's bottom when top
// plus face height is less than the room below top; else upward, at most top high. With parent
// 400, face 24 and 204 wanted, top 100 opens down and top 300 opens up 204.
void rg_KorvaneZuGeKuang1::computeListHeight(int32_t top, int32_t parentHeight) {
    const int32_t wanted = items.count() * RowHeight() + PaddingPixels();
    if (parentHeight - top >= wanted + FaceHeight) {
        ListHeight = wanted;
        opensUpward = 0;
    } else if (top + FaceHeight < parentHeight - top) {
        ListHeight = parentHeight - FaceHeight - top;
        opensUpward = 0;
    } else {
        ListHeight = std::min(wanted, top);
        opensUpward = 1;
    }
    ListHeight = std::max(ListHeight, 0);
}

void rg_KorvaneZuGeKuang1::applyPlacement() {
    // Acts only when ListOpen differs from the state last applied. With a top-level window and a
    // home parent, the open box is re-parented to the top level at the mapped position, so its
    // list can reach past the home parent; closing moves it back to savedPosition.
    const bool viaTopLevel = topLevelWindow.window.exists() && homeParent.window.exists();
    if (ListOpen != appliedOpenState) {
        // Ended before the window moves home: the move itself hides and shows it.
        if (!ListOpen) listWatch_.stop();
        const plat::Point at = window().posInParent();
        const int32_t width = window().windowRect().width();
        if (viaTopLevel) {
            const plat::Window& top = topLevelWindow.window;
            if (ListOpen) {
                savedPosition.left = at.x;
                savedPosition.top = at.y;
                savedPosition.right = at.x + width;
                savedPosition.bottom = at.y + window().windowRect().height();
                window().setParent(top);
                const plat::Point offset = plat::Window::mapPoint(homeParent.window, top, plat::Point{0, 0});
                const int32_t t = savedPosition.top + offset.y;
                computeListHeight(t, top.clientRect().height());
                moveSelf(savedPosition.left + offset.x, opensUpward ? t - ListHeight : t, plat::KeepSize,
                         FaceHeight + ListHeight);
            } else {
                window().setParent(homeParent.window);
                moveSelf(savedPosition.left, savedPosition.top, plat::KeepSize, FaceHeight);
                // Closing through the top level fires DropDownClosed and returns before the watch
                // could be restarted.
                appliedOpenState = ListOpen;
                DropDownClosed.fire(this);
                return;
            }
        } else {
            // Without re-parenting the box grows in place: opening upward moves it up by
            // ListHeight, and closing moves it back down.
            const plat::Window parent = window().parent();
            if (ListOpen) {
                computeListHeight(at.y, parent.exists() ? parent.clientRect().height() : 0);
                if (opensUpward) moveSelf(at.x, at.y - ListHeight, plat::KeepSize, FaceHeight + ListHeight);
            } else if (opensUpward) {
                moveSelf(at.x, at.y + ListHeight, plat::KeepSize, FaceHeight);
            }
        }
        appliedOpenState = ListOpen;
        if (ListOpen) {
            const plat::Window home = viaTopLevel ? homeParent.window : window().parent();
            // While the list is open, listWatch_ closes it without a choice through this callback.
            listWatch_.start(window(), home, [this] { closeListWithoutChoice(); });
        }
    }
    if (!viaTopLevel && ListOpen) window().raiseNoActivate();
}

// ---- scroll bar ----

rg_KorvaneGunDongTiao1& rg_KorvaneZuGeKuang1::GetScrollBar() {
    // The bar object is made once, and its window only when the box's window exists. The creation
    // geometry is provisional, since drawList moves and sizes the bar, and the bar starts hidden.
    if (scrollBar.bar && scrollBar.bar->WindowExists()) return *scrollBar.bar;
    if (!scrollBar.bar) scrollBar.bar = std::make_unique<rg_KorvaneGunDongTiao1>();
    rg_KorvaneGunDongTiao1& bar = *scrollBar.bar;
    bar.Vertical = 1;
    bar.MeasureTrack();
    bar.Refresh(0, 0, 0);
    if (WindowExists()) {
        bar.Create(window(), ScaleByDpi(326), ScaleByDpi(32), ScaleByDpi(19), ScaleByDpi(166), ScrollBarId);
        bar.window().show(false);
        bar.PositionChanged.bind(&rg_KorvaneZuGeKuang1::onScrollPosition, receiver());
        bar.MouseDown.bind(&rg_KorvaneZuGeKuang1::onScrollMouseDown, receiver());
        bar.MouseUp.bind(&rg_KorvaneZuGeKuang1::onScrollMouseUp, receiver());
        bar.window().raiseNoActivate();
    }
    return bar;
}

int32_t rg_KorvaneZuGeKuang1::onScrollPosition(ObjectBase* /*sender*/, int32_t /*extra*/, int32_t position) {
    // Bar positions are 1-based and rows 0-based.
    FirstVisibleRow = position - 1;
    if (visibleScrollBarWidth() > 0) Refresh(0);
    return 0;
}

int32_t rg_KorvaneZuGeKuang1::onScrollMouseDown(ObjectBase* /*sender*/, int32_t /*extra*/, int32_t /*x*/,
                                                int32_t /*y*/, uint32_t /*flags*/) {
    ownPress = 1;
    return 0;
}

int32_t rg_KorvaneZuGeKuang1::onScrollMouseUp(ObjectBase* /*sender*/, int32_t /*extra*/, int32_t /*x*/,
                                              int32_t /*y*/, uint32_t /*flags*/) {
    ownPress = 0;
    return 0;
}

void rg_KorvaneZuGeKuang1::scrollTo(int32_t position) {
    rg_KorvaneGunDongTiao1& bar = GetScrollBar();
    bar.SetPosition(position);
    // The first row is read back from the bar's Position, not from the argument.
    FirstVisibleRow = bar.Position - 1;
}

// ---- opening and closing ----

void rg_KorvaneZuGeKuang1::ToggleDropDown() {
    // ListOpen flips first, so DropDownOpening and openList see the new state. A non-zero handler
    // result ends the call before openList and the redraw.
    ListOpen = ListOpen ? 0 : 1;
    if (ListOpen) {
        if (DropDownOpening.fire(this) != 0) return;
        openList();
    } else {
        takeFocusFromScrollBar();
        closeList();
    }
    Refresh(0);
    if (faceFocused && !ListOpen) returnFocus();
}

void rg_KorvaneZuGeKuang1::openList() {
    const bool ctrl = plat::Outside().asyncKeyDown(plat::vk::Control);
    // On a colour list, holding Ctrl locates the current colour; on other lists, OpenScroll 1
    // locates the current text.
    const bool locate = ColourList ? ctrl : OpenScroll == 1;
    if (locate) {
        if (Mode != 2 && items.count() > 0) {
            const WideText text = GetText();
            for (int i = 0; i < items.count(); ++i)
                if (items.at(i)->Text == text) {
                    if (i != SelectedIndex) SelectItem(i);
                    break;
                }
        }
        if (GetSelectedIndex() < 0) return;
        // Placement runs first so VisibleRowCount uses the new ListHeight. With 8 visible,
        // selection 15 and first row 0, position 15 - 8 + 2 = 9 makes row 8 first and row 15 the
        // last whole row.
        applyPlacement();
        const int32_t visible = VisibleRowCount();
        if (SelectedIndex < FirstVisibleRow) {
            scrollTo(SelectedIndex + 1);
        } else if (SelectedIndex > FirstVisibleRow + visible - 1) {
            const int32_t position = SelectedIndex - visible + 2;
            if (position != FirstVisibleRow + 1 && SelectedIndex - visible + 1 != -1) scrollTo(position);
        }
        return;
    }
    // Otherwise a colour list without Ctrl, or a list with OpenScroll 2, starts at the top.
    if ((ColourList && !ctrl) || (!ColourList && OpenScroll == 2)) {
        if (scrollBar.bar)
            scrollTo(1);
        else
            FirstVisibleRow = 0;
    }
}

void rg_KorvaneZuGeKuang1::closeListWithoutChoice() {
    if (WindowExists()) pollTimer().setInterval(0);
    takeFocusFromScrollBar();
    ListOpen = 0;
    // The window goes home now, also while its owner holds the redraws back; the focus follows
    // once it is there, so that it never lands where the box no longer is.
    applyPlacement();
    if (faceFocused) returnFocus();
    // Without redraws the box is still shrunk to its face, unless it opened upward, where
    // applyPlacement already moved it back at face height.
    if (RedrawEnabled)
        Refresh(0);
    else if (WindowExists() && !opensUpward)
        moveSelf(plat::KeepPosition, plat::KeepPosition, plat::KeepSize, FaceHeight);
}

void rg_KorvaneZuGeKuang1::closeList() {
    // Only a hot row that exists, is no separator and has State 0 can be chosen, and ItemChoosing
    // may veto it with a non-zero result.
    const int32_t h = HotRow;
    const rg_KorvaneXiangMu* hotItem = items.at(h);
    if (!hotItem || hotItem->isSeparator() || hotItem->State != 0) return;
    if (ItemChoosing.fire(this, h) != 0) return;
    SelectItem(h);
    if (ColourList) {
        // On a colour list, every row but 0 makes its value CustomColour. Row 0 asks the colour
        // chooser hook, and a result of -1, also given when no hook is set, restores the previous
        // colour.
        if (h != 0) {
            CustomColour = GetItemValue(h);
            ProcessPendingMessages();
            ColourChosen.fire(this);
            return;
        }
        const int32_t oldColour = CustomColour;
        const ComboColourChooser& chooser = ComboColourChooserHook();
        const int32_t chosen = chooser ? chooser(window(), GetColour()) : -1;
        if (chosen != -1) {
            SetColour(chosen);
            ProcessPendingMessages();
            ColourChosen.fire(this);
        } else {
            SetColour(oldColour);
        }
        return;
    }
    // Mode 1 fires ItemChosen instead of SelectionChanged, after selecting the caret's segment
    // when the entry edits dates.
    if (Mode == 1) {
        if (DateTimeEntry) EditDateTimeSegment(-1);
        ItemChosen.fire(this);
        return;
    }
    ProcessPendingMessages();
    SelectionChanged.fire(this);
}
