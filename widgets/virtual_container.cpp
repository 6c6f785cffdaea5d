/*
 * Groups existing controls without being a window. AddChild records each control's rectangle and
 * grows the bounds, ResetLayout makes those bounds the reference, ScrollTo shifts the group
 * vertically, and Relayout rescales left edges and widths from the records when Proportional is
 * set. After each of these, placeHost keeps the host over the bounds, adjusted by the host offsets
 * and extras. Every move goes through placeControl, where Unset or -1 keeps the current value, so
 * a caller can change one coordinate alone.
 */
#include "widgets/virtual_container.h"

#include <cmath>

#include "platform/application.h"
#include "widgets/font_description.h"

namespace {

constexpr int32_t Unset = rg_KorvaneXuNiRongQiLei::Unset;

// Moves and sizes a control; Unset positions and -1 sizes keep the current value, a computed
// size below 0 counts as 0, and an unchanged rectangle is left alone.
void placeControl(plat::Window control, int64_t x, int64_t y, int64_t width, int64_t height) {
    if (!control.exists()) return;
    const plat::Point at = control.posInParent();
    const plat::Rect now = control.windowRect();
    const int newX = x == Unset ? at.x : static_cast<int>(x);
    const int newY = y == Unset ? at.y : static_cast<int>(y);
    // -1 is checked before clamping, so only -1 means keep; any other negative width, such as -5,
    // becomes 0.
    const int newWidth = width == -1 ? now.width() : static_cast<int>(std::max<int64_t>(0, width));
    const int newHeight = height == -1 ? now.height() : static_cast<int>(std::max<int64_t>(0, height));
    // An unchanged rectangle is not moved again, so a relayout that ends where it started leaves
    // the control untouched.
    if (newX == at.x && newY == at.y && newWidth == now.width() && newHeight == now.height()) return;
    control.moveSize(newX, newY, newWidth, newHeight);
}

}  // namespace

WideText DescribeFont(const plat::FontSpec& font) {
    if (font.face.empty()) return {};
    rg_KorvaneZiTiLei1 description;
    description.face = font.face;
    // Converts pixels to points at the current display factor: pixelHeight 16 at factor 1.0 gives
    // 16 * 72 / 96 = 12, and 24 at factor 1.5 also gives 12.
    description.size = static_cast<int32_t>(std::lround(font.pixelHeight * 72.0 / (96.0 * plat::DpiScale())));
    // Weight 600 or more counts as bold, so 700 gives 1 and 400 gives 0.
    description.bold = font.weight >= 600 ? 1 : 0;
    description.italic = font.italic ? 1 : 0;
    description.underline = font.underline ? 1 : 0;
    description.strikeOut = font.strikeOut ? 1 : 0;
    return description.Format();
}

bool rg_KorvaneXuNiRongQiLei::assignFrom(const ObjectBase& other) {
    const auto* source = dynamic_cast<const rg_KorvaneXuNiRongQiLei*>(&other);
    // A source of another type is refused before anything is copied, and the base members are
    // copied before the window references.
    if (!source || !Generated::assignFrom(other)) return false;
    children = source->children;
    Host = source->Host;
    return true;
}

bool rg_KorvaneXuNiRongQiLei::equals(const ObjectBase& other) const {
    const auto* same = dynamic_cast<const rg_KorvaneXuNiRongQiLei*>(&other);
    return same && Generated::equals(other) && children == same->children && Host == same->Host;
}

void rg_KorvaneXuNiRongQiLei::resetToDefault() {
    Generated::resetToDefault();
    children.clear();
    Host = {};
}

void rg_KorvaneXuNiRongQiLei::Construct() {
    bounds.width = bounds.height = -1;
    referenceBounds.width = referenceBounds.height = -1;
    Clear();
}

void rg_KorvaneXuNiRongQiLei::Clear() {
    children.clear();
    childRecords.clear();
    fontTexts.clear();
    // All four fields start Unset, so the first AddChild takes its own rectangle as the bounds.
    bounds = rg_KorvaneZuJianWeiZhiLei(Unset, Unset, Unset, Unset);
    referenceBounds = bounds;
    rightEdge = bottomEdge = Unset;
}

void rg_KorvaneXuNiRongQiLei::AddChild(const plat::Window& control, const WideText& fontText) {
    children.push_back(control);
    if (!fontText.empty())
        fontTexts.add(fontText);
    else
        fontTexts.add(control.exists() ? DescribeFont(control.font()) : WideText());

    const plat::Point at = control.posInParent();
    const plat::Rect rect = control.windowRect();
    const int32_t left = at.x, top = at.y;
    // A missing window adds no width or height to the bounds.
    const int32_t width = control.exists() ? rect.width() : 0;
    const int32_t height = control.exists() ? rect.height() : 0;
    if (bounds.x == Unset || left < bounds.x) bounds.x = left;
    // Worked case: controls at x 10 (width 50) and x 100 (width 20) give bounds.x 10, rightEdge
    // 120 and bounds.width 110.
    if (rightEdge == Unset || left + width > rightEdge) rightEdge = left + width;
    if (bounds.width == Unset || rightEdge - bounds.x > bounds.width) bounds.width = rightEdge - bounds.x;
    if (bounds.y == Unset || top < bounds.y) bounds.y = top;
    if (bottomEdge == Unset || top + height > bottomEdge) bottomEdge = top + height;
    if (bounds.height == Unset || bottomEdge - bounds.y > bounds.height)
        bounds.height = bottomEdge - bounds.y;
    // Records stay index for index with children, because ScrollTo and Relayout pair them by
    // index.
    childRecords.add(rg_KorvaneZuJianWeiZhiLei(left, top, width, height));
}

void rg_KorvaneXuNiRongQiLei::ResetLayout() {
    referenceBounds = bounds;
    placeHost();
}

void rg_KorvaneXuNiRongQiLei::Rescan() {
    // Copied first because Clear empties children.
    const std::vector<plat::Window> recorded = children;
    Clear();
    for (const plat::Window& control : recorded) AddChild(control, {});
    ResetLayout();
}

void rg_KorvaneXuNiRongQiLei::ScrollTo(int32_t /*left*/, int32_t top, int32_t width) {
    if (top == Unset) {
        if (width != -1) Relayout(width);
        return;
    }
    // Host top minus the offset gives the group top: top 200 with hostOffsetY 10 sets bounds.y to
    // 190, and placeHost puts the host back at 200.
    const int32_t y = top - hostOffsetY;
    if (bounds.y == Unset) {
        // Nothing recorded yet: there is no current top to move from.
        bounds.y = referenceBounds.y = y;
        return;
    }
    const int32_t delta = y - bounds.y;
    // The reference top moves along with the group, and each record below moves by delta, so the
    // records keep matching the controls.
    bounds.y = referenceBounds.y = y;
    for (size_t i = 0; i < children.size(); ++i) {
        if (delta == 0) continue;
        if (i < childRecords.size()) childRecords[i].y += delta;
        // Each control moves by delta from where it is now; its x and size stay as they are.
        placeControl(children[i], Unset, static_cast<int64_t>(children[i].posInParent().y) + delta, -1, -1);
    }
    if (width == -1)
        placeHost();
    else
        Relayout(width);
}

void rg_KorvaneXuNiRongQiLei::Relayout(int32_t width) {
    // bounds.width is the host width less its extras: width 500, hostOffsetX 10 and hostExtraWidth
    // 20 give 490, and placeHost adds the 10 back to make the host 500 wide.
    if (width != -1) bounds.width = width + hostOffsetX - hostExtraWidth;
    placeHost();
    // Without a reference width there is no factor: the controls stay where they are.
    const bool hasReference = referenceBounds.width != Unset && referenceBounds.width != 0;
    if (width != -1 && Proportional != 0 && hasReference) {
        // Worked case: reference x 10 and width 200 with a new width of 300 give factor 1.5, so a
        // record at x 50 with width 40 goes to x 70 with width 60.
        const double factor = static_cast<double>(bounds.width) / referenceBounds.width;
        for (size_t i = 0; i < children.size() && i < childRecords.size(); ++i) {
            const rg_KorvaneZuJianWeiZhiLei& record = childRecords[i];
            const auto left =
                static_cast<int64_t>((record.x - referenceBounds.x) * factor + referenceBounds.x);
            const auto newWidth = static_cast<int64_t>(record.width * factor);
            placeControl(children[i], left, Unset, newWidth, -1);
        }
    }
    // Clearing the flag here suppresses exactly one LaidOut; a call with width -1 still fires it.
    if (skipNextLaidOut != 0) {
        skipNextLaidOut = 0;
        return;
    }
    LaidOut.fire(this);
}

void rg_KorvaneXuNiRongQiLei::placeHost() {
    if (!Host.exists()) return;
    // Unset bounds fields keep the host's current value.
    const auto edge = [](int32_t value, int32_t add) -> int64_t {
        // Unset passes through unchanged, so placeControl keeps the host's current value for that
        // field.
        return value == Unset ? Unset : static_cast<int64_t>(value) + add;
    };
    const auto length = [](int32_t value, int32_t add) -> int64_t {
        return value == Unset ? -1 : std::max<int64_t>(0, static_cast<int64_t>(value) + add);
    };
    placeControl(Host, edge(bounds.x, hostOffsetX), edge(bounds.y, hostOffsetY),
                 length(bounds.width, hostExtraWidth - hostOffsetX),
                 length(bounds.height, hostExtraHeight - hostOffsetY));
}
