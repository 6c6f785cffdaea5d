/*
 * Keeps a content window scrolled inside the box's window with two owner-drawn bars. Create makes
 * the window and both hidden bars, and binds each bar's PositionChanged to OnBarPositionChanged,
 * which moves the content's left or top edge by whole unit pixels. UpdateScrollBars compares the
 * content's size with the client area and passes each bar to applyBar, which sets the bar's Total
 * and Maximum and places and shows it, or hides it and resets it to position 1. Messages of the
 * box's window, wheel notches included, go to the owner through AnyMessage. UpdateScrollBars does
 * nothing until Create has made the window and the owner has set Container.
 */
#include "widgets/scroll_box.h"

#include <mutex>

#include "platform/application.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "widgets/window_helpers.h"

rg_KorvaneGunDongKuang::rg_KorvaneGunDongKuang() {
    // Set before any window exists; Create sets it again before measuring the track.
    verticalBar.Vertical = 1;
}

// Generated, window_ and events_ start default, so the copy owns no window and no bindings until
// it is created.
rg_KorvaneGunDongKuang::rg_KorvaneGunDongKuang(const rg_KorvaneGunDongKuang& other)
    : Generated(),
      Container(other.Container),
      horizontalBar(other.horizontalBar),
      verticalBar(other.verticalBar) {}

rg_KorvaneGunDongKuang& rg_KorvaneGunDongKuang::operator=(const rg_KorvaneGunDongKuang& other) {
    assignFrom(other);
    return *this;
}

// Returns false for an object of another type and leaves this box unchanged; self-assignment
// returns true without touching anything. Only the content reference and the bars' values are
// taken, so the box keeps its own window.
bool rg_KorvaneGunDongKuang::assignFrom(const ObjectBase& other) {
    const auto* source = dynamic_cast<const rg_KorvaneGunDongKuang*>(&other);
    if (!source) return false;
    if (source == this) return true;
    Container = source->Container;
    horizontalBar.assignFrom(source->horizontalBar);
    verticalBar.assignFrom(source->verticalBar);
    return true;
}

rg_KorvaneGunDongKuang::~rg_KorvaneGunDongKuang() {
    events_.detach();
    Destroy();
}

bool rg_KorvaneGunDongKuang::Create(const plat::Window& parent, int x, int y, int width, int height, int id) {
    Destroy();
    // Only a negative size selects the default; 0 is kept as given.
    if (width < 0) width = plat::DesignToPixels(600);
    if (height < 0) height = plat::DesignToPixels(420);
    window_ = plat::Window::createChild(plat::WindowKind::Container, parent, x, y, width, height, id,
                                        plat::style::Visible, this);
    if (!window_.exists()) return false;
    // The receiver comes from events_, which the destructor detaches before Destroy runs.
    EventReceiver* receiver = events_.get(this);
    horizontalBar.PositionChanged.bind(&rg_KorvaneGunDongKuang::OnBarPositionChanged, receiver);
    verticalBar.PositionChanged.bind(&rg_KorvaneGunDongKuang::OnBarPositionChanged, receiver);
    const auto px = [](double design) { return plat::DesignToPixels(design); };
    // UpdateScrollBars later moves each bar to its client edge and stretches it across the client
    // area, so the thickness is the only part of these sizes that lasts.
    horizontalBar.Create(window_, px(422), px(230), px(96), px(BarThickness), HorizontalBarId);
    horizontalBar.window().show(false);
    verticalBar.Create(window_, px(499), px(115), px(BarThickness), px(96), VerticalBarId);
    verticalBar.window().show(false);
    // Set again here, then MeasureTrack and a queued Refresh follow, because a bar's orientation
    // only takes effect through those two calls.
    verticalBar.Vertical = 1;
    verticalBar.MeasureTrack();
    verticalBar.Refresh(rg_KorvaneGunDongTiao1::PartNone, 0, 0);
    return true;
}

// Unbinds before destroying the bars so their teardown reports nothing to the box; the handle is
// reset so WindowExists and a later Create see no window.
void rg_KorvaneGunDongKuang::Destroy() {
    horizontalBar.PositionChanged.unbind();
    verticalBar.PositionChanged.unbind();
    horizontalBar.Destroy();
    verticalBar.Destroy();
    window_.setListener(nullptr);
    if (window_.exists()) window_.destroy();
    window_ = {};
}

plat::Window rg_KorvaneGunDongKuang::GetContainer() {
    if (!Container.exists()) {
        ShowMessageBox(u"容器指针为空", plat::message_box::Ok, u"信息!");
        return {};
    }
    return Container;
}

// Scales UnitSize by DPI and never returns less than 1, so the divisions in applyBar and the
// offsets in OnBarPositionChanged stay defined even for a UnitSize of 0.
int32_t rg_KorvaneGunDongKuang::unitPixels(const rg_KorvaneGunDongTiao1& bar) const {
    const int32_t u = ScaleByDpi(bar.UnitSize);
    return u > 0 ? u : 1;
}

void rg_KorvaneGunDongKuang::UpdateScrollBars() {
    // Without a content or a box window nothing changes, not even a bar's visibility.
    if (!Container.exists() || !window_.exists()) return;
    const plat::Rect client = window_.clientRect();
    const plat::Rect content = Container.windowRect();
    const int32_t clientW = client.width(), clientH = client.height();
    const int32_t contW = content.width(), contH = content.height();
    bool needH = false, needV = false;
    int32_t rangeH = 0, rangeV = 0;
    // Two passes: a bar needed only because the other one takes room is found in the second.
    for (int pass = 0; pass < 2; ++pass) {
        // Needs are never cleared between passes, and each range is the last one computed. Example
        // with client 400 x 300, content 500 x 290 and 19-pixel bars: pass 1 sets needH (400 <
        // 500, range 100), then needV (300 - 19 = 281 < 290, range 29); pass 2 sees the vertical
        // bar and sets rangeH to 500 - 400 + 19 = 119.
        const int32_t vbarW = needV ? verticalBar.window().windowRect().width() : 0;
        if (clientW - vbarW < contW) {
            needH = true;
            rangeH = contW - clientW + vbarW;
        }
        const int32_t hbarH = needH ? horizontalBar.window().windowRect().height() : 0;
        if (clientH - hbarH < contH) {
            needV = true;
            rangeV = contH - clientH + hbarH;
        }
    }
    applyBar(horizontalBar, needH, contW, rangeH, clientW, clientH);
    applyBar(verticalBar, needV, contH, rangeV, clientW, clientH);
}

void rg_KorvaneGunDongKuang::applyBar(rg_KorvaneGunDongTiao1& bar, bool needed, int32_t contentLength,
                                      int32_t range, int32_t clientW, int32_t clientH) {
    // The bar is told apart by its address, so any bar other than verticalBar is handled as
    // horizontal.
    const bool vertical = &bar == &verticalBar;
    plat::Window barWindow = bar.window();
    if (needed) {
        const int32_t u = unitPixels(bar);
        // Total is the content length and Maximum the overflow plus 2, both in units. Example:
        // overflow 119 px with 5-pixel units gives Maximum 119 / 5 + 2 = 25, and position 25 moves
        // the content by 5 x 24 = 120 px, at least the whole overflow.
        bar.SetTotal(contentLength / u);
        bar.SetMaximum(range / u + 2);
        const plat::Rect rect = barWindow.windowRect();
        // A vertical bar goes to the right client edge at full client height; a horizontal one
        // goes to the bottom edge at full client width.
        if (vertical)
            barWindow.moveSize(clientW - rect.width(), 0, plat::KeepSize, clientH);
        else
            barWindow.moveSize(0, clientH - rect.height(), clientW, plat::KeepSize);
        // Above the content, which the owner usually creates after the box.
        barWindow.raiseNoActivate();
        barWindow.show(true);
        return;
    }
    barWindow.show(false);
    // A hidden bar goes back to position 1, written under PositionLock like the bar's own position
    // writes, and a redraw is queued.
    if (bar.Position != 1) {
        {
            std::lock_guard g(bar.PositionLock);
            bar.Position = 1;
        }
        bar.Refresh(rg_KorvaneGunDongTiao1::PartNone, 0, 0);
    }
    if (!Container.exists()) return;
    // The content's offset along a hidden bar is reset to 0 right away, so content that now fits
    // does not stay scrolled.
    const plat::Point at = Container.posInParent();
    if (vertical && at.y != 0) Container.moveSize(plat::KeepPosition, 0, plat::KeepSize, plat::KeepSize);
    if (!vertical && at.x != 0) Container.moveSize(0, plat::KeepPosition, plat::KeepSize, plat::KeepSize);
}

int32_t rg_KorvaneGunDongKuang::OnBarPositionChanged(ObjectBase* sender, int32_t /*extra*/,
                                                     int32_t position) {
    if (!Container.exists()) return 0;
    if (sender == &verticalBar) {
        // Position p puts the edge at -(p - 1) unit pixels: 1 gives 0, and 3 with 5-pixel units
        // gives -10. The other coordinate is kept, and any other sender is ignored.
        const int32_t top = unitPixels(verticalBar) * (1 - position);
        Container.moveSize(plat::KeepPosition, top, plat::KeepSize, plat::KeepSize);
    } else if (sender == &horizontalBar) {
        const int32_t left = unitPixels(horizontalBar) * (1 - position);
        Container.moveSize(left, plat::KeepPosition, plat::KeepSize, plat::KeepSize);
    }
    return 0;
}

bool rg_KorvaneGunDongKuang::onWheel(const plat::Window& window, const plat::WheelEvent& event) {
    // Wheel events of other windows return false without firing anything.
    if (!(window == window_)) return false;
    // Packs the screen point the way Win32 packs an lParam point, with y in the high 16 bits and x
    // in the low ones, each cut to 16 bits through int16. For example, x = -3 becomes 0xFFFD.
    const auto packedPoint = static_cast<intptr_t>(
        (static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(event.screenPosition.y))) << 16) |
        static_cast<uint16_t>(static_cast<int16_t>(event.screenPosition.x)));
    // Returns true whatever the handler returns, so the notch counts as handled here.
    AnyMessage.fire(this, static_cast<int32_t>(WheelMessage), static_cast<intptr_t>(event.packedWParam),
                    packedPoint);
    return true;
}

// Messages of other windows get 0; for the box's own window the handler's result is returned as
// the message's result.
intptr_t rg_KorvaneGunDongKuang::onMessage(const plat::Window& window, uint32_t message, uintptr_t wParam,
                                           intptr_t lParam) {
    if (!(window == window_)) return 0;
    return AnyMessage.fire(this, static_cast<int32_t>(message), static_cast<intptr_t>(wParam), lParam);
}
