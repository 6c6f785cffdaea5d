/*
 * PlainControl keeps visibility, enabled state, tip and background in members and mirrors each
 * setter onto its window, so Create can build a window carrying the same state. Create destroys
 * any earlier window, calls MakeWindow, which the timer overrides to make a timer window, applies
 * the state, then calls OnCreated for the subclass's own setup. Window notifications reach the
 * control as a listener and are forwarded as its events. TextLabel and ShapeBox replay their
 * settings in OnCreated, HyperlinkLabel opens its target on click, PictureBox paints its bitmap
 * through a child surface, and rg_timer1 fires Tick.
 */
#include "widgets/plain_controls.h"

#include "platform/input_events.h"
#include "platform/system_helpers.h"

// The copy takes the settings but no window; it has none until Create.
PlainControl::PlainControl(const PlainControl& other)
    : Generated<PlainControl>(),
      plat::WindowListener(),
      integerTag(other.integerTag),
      textTag(other.textTag),
      visible_(other.visible_),
      enabled_(other.enabled_),
      tip_(other.tip_),
      background_(other.background_) {}

PlainControl& PlainControl::operator=(const PlainControl& other) {
    if (this == &other) return *this;
    // The settings are copied without being applied to an existing window.
    allMembers() = other.allMembers();
    visible_ = other.visible_;
    enabled_ = other.enabled_;
    tip_ = other.tip_;
    background_ = other.background_;
    return *this;
}

PlainControl::~PlainControl() {
    // The receiver is detached before the window is destroyed.
    events_.detach();
    Destroy();
}

plat::Window PlainControl::MakeWindow(const plat::Window& parent, int x, int y, int width, int height, int id,
                                      uint32_t styleBits) {
    // The control registers itself as the new window's listener.
    return plat::Window::createChild(Kind(), parent, x, y, width, height, id, styleBits, this);
}

bool PlainControl::Create(const plat::Window& parent, int x, int y, int width, int height, int id) {
    // Calling Create again replaces the earlier window.
    Destroy();
    uint32_t styleBits = ExtraStyle();
    if (visible_) styleBits |= plat::style::Visible;
    if (!enabled_) styleBits |= plat::style::Disabled;
    window_ = MakeWindow(parent, x, y, width, height, id, styleBits);
    // On failure OnCreated is not called and false is returned.
    if (!window_.exists()) return false;
    window_.setBackgroundColour(background_);
    if (!tip_.empty()) window_.setToolTip(tip_);
    OnCreated();
    return true;
}

void PlainControl::Destroy() {
    if (window_.exists()) window_.destroy();
    window_ = {};
}

void PlainControl::Show(bool visible) {
    visible_ = visible;
    window_.show(visible);
}

bool PlainControl::IsVisible() const {
    // Without a window, the stored setting is reported.
    return window_.exists() ? window_.isVisible() : visible_;
}

void PlainControl::Enable(bool enabled) {
    enabled_ = enabled;
    window_.enable(enabled);
}

void PlainControl::Move(int x, int y, int width, int height) {
    // The new position is not stored; a later Create uses its own arguments.
    window_.moveSize(x, y, width, height);
}

void PlainControl::SetTip(const WideText& tip) {
    tip_ = tip;
    window_.setToolTip(tip);
}

void PlainControl::SetBackColour(plat::ColourRef colour) {
    background_ = colour;
    window_.setBackgroundColour(colour);
}

bool PlainControl::onMouse(const plat::Window&, const plat::MouseEvent& event) {
    switch (event.action) {
        case plat::MouseAction::LeftUp:
            // A click counts on the left button's release; OnClicked runs before the Clicked
            // handlers.
            OnClicked();
            Clicked.fire(this, event.position.x, event.position.y);
            return true;
        case plat::MouseAction::RightUp:
            RightClicked.fire(this, event.position.x, event.position.y);
            return true;
        case plat::MouseAction::Move:
            MouseMoved.fire(this, event.position.x, event.position.y,
                            static_cast<int32_t>(event.buttonFlags));
            return true;
        default:
            return false;
    }
}

bool PlainControl::onKey(const plat::Window&, const plat::KeyEvent& event) {
    // Key releases are ignored; a press counts as handled when the handler returns non-zero.
    if (!event.down) return false;
    return KeyDown.fire(this, event.virtualKey, static_cast<int32_t>(event.keyFlags)) != 0;
}

void PlainControl::onFocus(const plat::Window&, bool gained) {
    // Only losing the focus fires an event.
    if (!gained) FocusLost.fire(this);
}

intptr_t PlainControl::onMessage(const plat::Window&, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Every raw message goes to AnyMessage, and the handler's result is returned.
    return AnyMessage.fire(this, static_cast<int32_t>(message), static_cast<intptr_t>(wParam), lParam);
}

void rg_ZuJianBuJuQi::onResized(const plat::Window& window, int, int) {
    // Resizes of other windows the control listens to are ignored.
    if (window == this->window()) Resized.fire(this);
}

void ShapeBox::SetLineColour(plat::ColourRef colour) {
    line_ = colour;
    ownWindow().setBorderColour(colour);
}

void ShapeBox::OnCreated() {
    // The stored colour is replayed on each new window.
    ownWindow().setBorderColour(line_);
}

void TextLabel::SetText(const WideText& text) {
    text_ = text;
    ownWindow().setText(text);
}

void TextLabel::SetFont(const plat::FontSpec& font) {
    font_ = font;
    ownWindow().setFont(font);
}

void TextLabel::SetTextColour(plat::ColourRef colour) {
    textColour_ = colour;
    ownWindow().setTextColour(colour);
}

void TextLabel::OnCreated() {
    // The stored text, font and colour are replayed on each new window.
    ownWindow().setText(text_);
    ownWindow().setFont(font_);
    ownWindow().setTextColour(textColour_);
}

HyperlinkLabel::HyperlinkLabel() {
    // Set before any window exists; TextLabel::OnCreated applies them later.
    plat::FontSpec font;
    font.underline = true;
    SetFont(font);
    SetTextColour(0xFF0000);
}

void HyperlinkLabel::OnCreated() {
    TextLabel::OnCreated();
    ownWindow().setCursorShape(plat::CursorShape::Hand);
}

void HyperlinkLabel::OnClicked() {
    // Opens GetTarget's result with an empty second argument.
    OpenTarget(GetTarget(), {});
}

PictureBox& PictureBox::operator=(const PictureBox& other) {
    if (this == &other) return *this;
    PlainControl::operator=(other);
    picture_ = other.picture_;
    // Repaints so the existing surface shows the copied picture.
    paint();
    return *this;
}

void PictureBox::SetPicture(const plat::Bitmap& picture) {
    picture_ = picture;
    paint();
}

void PictureBox::OnCreated() {
    ownWindow().setCursorShape(plat::CursorShape::Hand);
    const plat::Rect client = ownWindow().clientRect();
    // The surface fills the client area, so the picture is stretched over the whole control.
    surface_.create(ownWindow(), 0, 0, client.width(), client.height(), 1, plat::style::Visible, this);
    surface_.window().setCursorShape(plat::CursorShape::Hand);
    paint();
}

void PictureBox::onResized(const plat::Window& window, int width, int height) {
    if (window == this->window()) {
        // The surface follows the control's size, then the picture is drawn again.
        surface_.window().moveSize(0, 0, width, height);
        paint();
    }
}

void PictureBox::paint() {
    // Before OnCreated there is no surface, so nothing is drawn.
    if (!surface_.window().exists()) return;
    surface_.setBackground(GetBackColour());
    surface_.clear();
    if (!picture_.empty()) surface_.stretchBitmap(picture_);
    surface_.present();
}

rg_timer1& rg_timer1::operator=(const rg_timer1& other) {
    if (this == &other) return *this;
    PlainControl::operator=(other);
    // Applies the copied interval to this timer's window if it exists.
    SetInterval(other.intervalMs_);
    return *this;
}

plat::Window rg_timer1::MakeWindow(const plat::Window& parent, int, int, int, int, int id, uint32_t) {
    // The timer's window stands in for a child window; position, size and style bits are ignored.
    if (!timer_.create(parent, id, this)) return {};
    return timer_.window();
}

void rg_timer1::OnCreated() {
    timer_.setInterval(intervalMs_);
}

void rg_timer1::SetInterval(int intervalMs) {
    // A negative interval is stored as 0: SetInterval(-5) keeps 0.
    intervalMs_ = std::max(0, intervalMs);
    if (window().exists()) timer_.setInterval(intervalMs_);
}

void rg_timer1::onTimer(const plat::Window&, int) {
    Tick.fire(this);
}
