/*
 * A clickable label that keeps its text, tip, font, colours and visibility as members and pushes
 * them to its child window whenever that window exists, so the setters work before Create and
 * Create replays them. A left press followed by a left release on the label opens address through
 * the shell and, on success, marks the link visited and reapplies its look. LeftPressed and
 * RightPressed fire on the presses.
 */
#include "windows/banner_link.h"

#include "platform/system_helpers.h"
#include "widgets/font_description.h"

BannerLink::BannerLink(const BannerLink& other) : Generated(other), plat::WindowListener() {
    allMembers() = other.allMembers();
}

BannerLink& BannerLink::operator=(const BannerLink& other) {
    if (this != &other) allMembers() = other.allMembers();
    return *this;
}

BannerLink::~BannerLink() {
    Destroy();
}

bool BannerLink::Create(const plat::Window& parent, int x, int y, int width, int height, int id) {
    // Any earlier window is destroyed first, so one object holds at most one window.
    Destroy();
    window_ = plat::Window::createChild(plat::WindowKind::Label, parent, x, y, width, height, id,
                                        visible ? plat::style::Visible : 0, this);
    if (!window_.exists()) return false;
    window_.setCursorShape(plat::CursorShape::Hand);
    window_.setTextCentred(true);
    // Replays the stored look, so settings made before Create take effect.
    applyLook();
    window_.setText(text);
    window_.setToolTip(tip);
    return true;
}

void BannerLink::Destroy() {
    if (!window_.exists()) return;
    // The listener is cleared before the window is destroyed.
    window_.setListener(nullptr);
    window_.destroy();
    window_ = {};
}

void BannerLink::SetText(const WideText& caption) {
    text = caption;
    if (window_.exists()) window_.setText(caption);
}

void BannerLink::SetTip(const WideText& tipText) {
    tip = tipText;
    if (window_.exists()) window_.setToolTip(tipText);
}

void BannerLink::SetFont(const WideText& description) {
    font = description;
    applyLook();
}

void BannerLink::SetColours(int32_t normal, int32_t visitedLook, int32_t hover) {
    normalColour = normal;
    visitedColour = visitedLook;
    hoverColour = hover;
    applyLook();
}

void BannerLink::SetBackColour(int32_t colour) {
    backColour = colour;
    applyLook();
}

void BannerLink::Show(bool show) {
    visible = show ? 1 : 0;
    // visible is stored so that a later Create starts with it.
    if (window_.exists()) window_.show(show);
}

void BannerLink::Move(int x, int y, int width, int height) {
    // Without a window the move is dropped, not stored.
    if (window_.exists()) window_.moveSize(x, y, width, height);
}

void BannerLink::applyLook() {
    if (!window_.exists()) return;
    window_.setFont(FontSpecFromDescription(font));
    window_.setBackgroundColour(static_cast<plat::ColourRef>(backColour));
    window_.setTextColour(GetTextColour());
    window_.setHoverTextColour(static_cast<plat::ColourRef>(hoverColour));
}

bool BannerLink::onMouse(const plat::Window& window, const plat::MouseEvent& event) {
    if (window != window_) return false;
    switch (event.action) {
        case plat::MouseAction::LeftDown:
            // The press is remembered so that only a press and release pair on the label counts as
            // a click.
            pressedInside_ = true;
            LeftPressed.fire(this);
            return true;
        case plat::MouseAction::LeftUp: {
            const bool click = pressedInside_;
            pressedInside_ = false;
            // A release with no press before it, or with no address, is still consumed but opens
            // nothing.
            if (!click || address.isEmpty()) return true;
            // A handler of the press may have destroyed the window; the click still opens.
            if (OpenWithShell(address)) {
                // visited is set only when the shell reports success.
                visited = 1;
                applyLook();
            }
            return true;
        }
        case plat::MouseAction::RightDown:
            RightPressed.fire(this);
            return true;
        default:
            return false;
    }
}
