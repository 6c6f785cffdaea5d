/*
 * Gives each control a container window that holds a face and a surface of equal size, plus an
 * optional timer, and routes window notices to virtual hooks after checking which of its windows
 * sent them. Painting draws the face and copies it to the surface; it waits for the first shown
 * notice and is deferred while the surface is clipped away. The colour resolvers pick the colour
 * for a state, fall back to the normal colour and then a fixed default, and resolve the parent and
 * system markers last.
 */
#include "widgets/control_frame.h"

#include "platform/application.h"
#include "platform/deferred_paint.h"
#include "util/file_basics.h"

// The state number selects among normal, hover, pressed and disabled, in that order.
int32_t StateColours::pick(int32_t state) const {
    return PickByIndex(state, {normal, hover, pressed, disabled});
}

namespace {

// The parent colour is substituted before the -1 check, so a parent colour of -1 also ends up as
// the system button face colour.
int32_t finish(int32_t colour, int32_t parentColour) {
    if (colour == ColourFromParent) colour = parentColour;
    if (colour == -1) colour = static_cast<int32_t>(plat::SystemColour(plat::ColourButtonFace));
    return colour;
}

}  // namespace

int32_t ResolveTextColour(const StateColours& text, int32_t state, int32_t parentColour) {
    int32_t c = text.pick(state);
    // An unset state colour falls back to the normal one, then to 0 for text, or 0xECECEC for
    // backgrounds.
    if (c == ColourDefault) c = text.normal;
    if (c == ColourDefault) c = 0;
    return finish(c, parentColour);
}

int32_t ResolveBackColour(const StateColours& back, int32_t state, int32_t parentColour) {
    int32_t c = back.pick(state);
    if (c == ColourDefault) c = back.normal;
    if (c == ColourDefault) c = 0xECECEC;
    return finish(c, parentColour);
}

int32_t ResolveBorderColour(const StateColours& border, const StateColours& text, int32_t state,
                            int32_t parentColour) {
    int32_t c = border.pick(state);
    if (c == ColourDefault) c = border.normal;
    // An unset border follows the text colour for the same state.
    if (c == ColourDefault) return ResolveTextColour(text, state, parentColour);
    return finish(c, parentColour);
}

plat::Bitmap DeriveDisabledIcon(const plat::Bitmap& normal, uint32_t colourKey) {
    plat::Bitmap out = normal;
    // COLORREF order: blue is the most significant channel.
    const uint32_t key = ((colourKey & 0xFF) << 16) | (colourKey & 0xFF00) | ((colourKey >> 16) & 0xFF);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const uint32_t p = out.pixel(x, y);
            // A nonzero key leaves matching pixels untouched; every other pixel turns grey and
            // keeps its alpha.
            if (colourKey != 0 && (p & 0xFFFFFFu) == key) continue;
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Its brightness, lifted halfway to white.
            const uint32_t grey = 128 + (299 * r + 587 * g + 114 * b) / 2000;
            out.setPixel(x, y, (p & 0xFF000000u) | grey << 16 | grey << 8 | grey);
        }
    return out;
}

ControlFrame::ControlFrame(int designWidth, int designHeight, FrameLayout layout)
    : designWidth_(designWidth), designHeight_(designHeight), layout_(layout) {}

// Copies only the state, colours, tags, design size and layout; the new frame owns no windows
// until Create.
ControlFrame::ControlFrame(const ControlFrame& other)
    : Generated<ControlFrame>(),
      plat::WindowListener(),
      visualState(other.visualState),
      parentColour(other.parentColour),
      integerTag(other.integerTag),
      textTag(other.textTag),
      designWidth_(other.designWidth_),
      designHeight_(other.designHeight_),
      layout_(other.layout_) {}

ControlFrame& ControlFrame::operator=(const ControlFrame& other) {
    if (this != &other) allMembers() = other.allMembers();
    return *this;
}

ControlFrame::~ControlFrame() {
    events_.detach();
    Destroy();
}

int ControlFrame::DefaultWidth() const {
    return plat::DesignToPixels(designWidth_);
}
int ControlFrame::DefaultHeight() const {
    return plat::DesignToPixels(designHeight_);
}

bool ControlFrame::Create(const plat::Window& parent, int x, int y, int width, int height, int id) {
    // Any previous windows are torn down first; a negative width or height takes the design
    // default.
    Destroy();
    if (width < 0) width = DefaultWidth();
    if (height < 0) height = DefaultHeight();
    // Hidden until the children exist, so that the first shown notice finds a complete control.
    window_ =
        plat::Window::createChild(plat::WindowKind::Container, parent, x, y, width, height, id, 0, this);
    if (!window_.exists()) return false;
    plat::InitToolTips(0x008000, plat::DesignToPixels(3));
    const plat::Rect client = window_.clientRect();
    // Order: face, timer, surface, then OnCreated and layout; the Redraw inside layoutSurfaces
    // does nothing until the shown notice sets shownOnce_.
    face_.create(window_, 0, 0, client.width(), client.height(), layout_.faceId, 0, this, layout_.mode);
    if (layout_.timerId != 0) timer_.createOnFirstStart(window_, layout_.timerId, this);
    surface_.create(window_, 0, 0, client.width(), client.height(), layout_.surfaceId, plat::style::Visible,
                    this, layout_.mode);
    OnCreated();
    layoutSurfaces(client.width(), client.height());
    window_.show(true);
    return true;
}

void ControlFrame::Destroy() {
    // Listeners are removed first, so destroying the windows sends no notices back to this frame.
    for (plat::Window* w : {&surface_.window(), &face_.window(), &window_}) {
        if (w->exists()) w->setListener(nullptr);
    }
    if (timer_.window().exists()) {
        timer_.setInterval(0);
        plat::Window timerWindow = timer_.window();
        timerWindow.setListener(nullptr);
    }
    plat::DeferPaint(face_, {});
    plat::DeferPaint(surface_, {});
    if (window_.exists()) window_.destroy();
    window_ = {};
    // Cleared so that nothing paints until the control is shown again.
    shownOnce_ = false;
}

void ControlFrame::paintNow() {
    // Pending deferred paints are cancelled first, so a paint still waiting on either window does
    // not repeat this one.
    plat::DeferPaint(face_, {});
    plat::DeferPaint(surface_, {});
    if (!shownOnce_ || !window_.exists()) return;
    Paint(face_);
    face_.copyTo(surface_);
}

void ControlFrame::deferPaint() {
    // Whichever of the two windows needs it first does the painting; paintNow then cancels both,
    // so it runs once.
    plat::DeferPaint(face_, [this] { paintNow(); });
    plat::DeferPaint(surface_, [this] { paintNow(); });
}

void ControlFrame::Redraw() {
    if (!shownOnce_ || !window_.exists()) return;
    // Out of sight (a row scrolled away) the painting waits until the surface is painted on screen,
    // captured or read: long lists then cost neither drawing nor buffers for the hidden rows.
    if (plat::IsClippedAway(surface_.window())) {
        deferPaint();
        return;
    }
    paintNow();
}

void ControlFrame::RedrawBeforeNextPaint() {
    if (!shownOnce_ || !window_.exists()) return;
    deferPaint();
    // Out of sight (a row scrolled away) it paints when it comes into view; no request for it.
    if (!plat::IsClippedAway(surface_.window())) surface_.window().invalidate();
}

int32_t ControlFrame::DrawnState() const {
    // A disabled window overrides visualState with StateDisabled.
    return window_.exists() && !window_.isEnabled() ? static_cast<int32_t>(StateDisabled) : visualState;
}

void ControlFrame::layoutSurfaces(int width, int height) {
    // A zero or negative size leaves the last layout in place.
    if (width <= 0 || height <= 0) return;
    face_.window().moveSize(0, 0, width, height);
    surface_.window().moveSize(0, 0, width, height);
    OnResized(width, height);
    Redraw();
}

void ControlFrame::onResized(const plat::Window& window, int width, int height) {
    // Only the container's size drives the layout; the face and surface follow it.
    if (window == window_) layoutSurfaces(width, height);
}

void ControlFrame::onShown(const plat::Window& window, bool first) {
    if (window != window_) return;
    shownOnce_ = true;
    OnShown(first);
    // Drawn when it first paints: a form showing all its controls at once draws each once, after
    // its owner has placed everything, not once now and again for every later change.
    RedrawBeforeNextPaint();
}

bool ControlFrame::onMouse(const plat::Window& window, const plat::MouseEvent& event) {
    // Only the surface's mouse notices reach OnSurfaceMouse; the others pass on unhandled.
    if (window != surface_.window()) return false;
    // A disabled control ignores the mouse: no state change, no event.
    if (visualState == StateDisabled) return true;
    return OnSurfaceMouse(event);
}

bool ControlFrame::onWheel(const plat::Window& window, const plat::WheelEvent& event) {
    return isSurface(window) && OnSurfaceWheel(event);
}

bool ControlFrame::onKey(const plat::Window& window, const plat::KeyEvent& event) {
    return window == surface_.window() && OnSurfaceKey(event);
}

bool ControlFrame::onChar(const plat::Window& window, char16_t unit, uint32_t keyFlags) {
    return window == surface_.window() && OnSurfaceChar(unit, keyFlags);
}

void ControlFrame::onFocus(const plat::Window& window, bool gained) {
    if (window == surface_.window()) OnSurfaceFocus(gained);
}

void ControlFrame::onFilesDropped(const plat::Window& window, const std::vector<WideText>& paths) {
    if (window == surface_.window()) OnFilesDropped(paths);
}

void ControlFrame::onTimer(const plat::Window& window, int /*timerId*/) {
    if (window == timer_.window()) OnTimerTick();
}

void ControlFrame::onEnabledChanged(const plat::Window& window) {
    // The face and the surface hear it too, with the container: drawn once.
    if (window == window_) OnEnabledChanged();
}
