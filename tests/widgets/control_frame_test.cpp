#include "widgets/control_frame.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "platform/application.h"
#include "platform/deferred_paint.h"
#include "platform/timer.h"
#include "support/native_input.h"

// Reserved colours resolve per state: default falls back to the normal state, then black, 0xECECEC
// or the text colour; "from parent" takes the parent colour, whose default -1 is the button face.
TEST(ControlColours, ReservedValuesResolve) {
    const int32_t face = static_cast<int32_t>(plat::SystemColour(plat::ColourButtonFace));
    struct Case {
        StateColours colours;
        int32_t state;
        int32_t parent;
        int32_t text, back;
    };
    const Case cases[] = {
        {{ColourDefault, ColourDefault, ColourDefault, ColourDefault}, StateHover, -1, 0, 0xECECEC},
        {{0x112233, ColourDefault, 0x445566, ColourDefault}, StateHover, -1, 0x112233, 0x112233},
        {{0x112233, ColourDefault, 0x445566, ColourDefault}, StatePressed, -1, 0x445566, 0x445566},
        {{ColourFromParent, 0, 0, 0}, StateNormal, -1, face, face},
        {{ColourFromParent, 0, 0, 0}, StateNormal, 0x00AA00, 0x00AA00, 0x00AA00},
        {{ColourFromParent, ColourDefault, 0, 0}, StateHover, 0x0000AA, 0x0000AA, 0x0000AA},
        {{ColourButtonFace, 0, 0, 0}, StateNormal, 0x123456, face, face},
        {{0x010101, 0x020202, 0x030303, 0x040404}, 9, -1, 0x040404, 0x040404},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveTextColour(c.colours, c.state, c.parent), c.text) << c.colours.debugText();
        EXPECT_EQ(ResolveBackColour(c.colours, c.state, c.parent), c.back) << c.colours.debugText();
    }
    StateColours border;
    border.setAll(ColourDefault);
    const StateColours text(0x0000FF, 0x00FF00, ColourDefault, ColourDefault);
    EXPECT_EQ(ResolveBorderColour(border, text, StateHover, -1), 0x00FF00);
    EXPECT_EQ(ResolveBorderColour(border, text, StatePressed, -1), 0x0000FF);
    border.normal = ColourFromParent;
    EXPECT_EQ(ResolveBorderColour(border, text, StateHover, 0x777777), 0x777777);
}

namespace {

using test_support::widgetOf;

// Paints its resolved background; records what the frame hands it.
class SwatchControl : public Generated<SwatchControl, ControlFrame> {
public:
    StateColours back{0x3050A0, 0x30A050, 0xA05030, 0x808080};
    QUORELLA_OBJECT_DERIVED(SwatchControl, ControlFrame, back)

    SwatchControl() : Generated(120, 40) {}
    ~SwatchControl() override { detachEvents(); }

    int paints = 0;
    int created = 0;
    int ticks = 0;
    std::vector<plat::MouseAction> mouse;
    plat::Size lastResize;

protected:
    void Paint(rg_painter& face) override {
        ++paints;
        face.setBackground(static_cast<plat::ColourRef>(ResolveBackColour(back, visualState, parentColour)));
        face.clear();
    }
    void OnCreated() override {
        ++created;
        EXPECT_TRUE(face().window().exists());
        EXPECT_TRUE(surface().window().exists());
    }
    void OnResized(int w, int h) override { lastResize = {w, h}; }
    bool OnSurfaceMouse(const plat::MouseEvent& e) override {
        mouse.push_back(e.action);
        return true;
    }
    void OnTimerTick() override { ++ticks; }
};

}  // namespace

// The children stand at their ids, the face hidden and the surface visible; nothing is drawn before
// the first show; afterwards the surface shows the face's picture in the state's colour.
TEST(ControlFrame, CreatesChildrenAndDrawsAfterFirstShow) {
    plat::Window form = plat::Window::createForm(300, 200, nullptr);
    SwatchControl control;
    control.integerTag = 4;
    control.textTag = u"tag";
    ASSERT_TRUE(control.Create(form, 10, 20, -1, -1, 77));
    EXPECT_EQ(control.created, 1);
    EXPECT_EQ(control.window().id(), 77);
    EXPECT_EQ(control.window().clientRect().width(), control.DefaultWidth());
    EXPECT_EQ(control.window().findChild(ControlFrame::FaceId), control.face().window());
    EXPECT_EQ(control.window().findChild(ControlFrame::SurfaceId), control.surface().window());
    // The timer's window waits for the timer's first start.
    EXPECT_FALSE(control.window().findChild(ControlFrame::TimerId).exists());
    EXPECT_FALSE(control.face().window().isVisible());
    EXPECT_TRUE(control.surface().window().isVisible());
    EXPECT_EQ(control.paints, 0);

    form.show(true);
    EXPECT_TRUE(control.ShownOnce());
    EXPECT_EQ(control.surface().capture().colourAt(5, 5), 0x3050A0u);
    EXPECT_EQ(control.paints, 1);

    control.visualState = StatePressed;
    control.Redraw();
    EXPECT_EQ(control.surface().capture().colourAt(60, 30), 0xA05030u);

    // A resize lays both surfaces over the whole client area and redraws.
    const int paintsBefore = control.paints;
    control.window().moveSize(plat::KeepPosition, plat::KeepPosition, 200, 50);
    EXPECT_EQ(control.lastResize, (plat::Size{200, 50}));
    EXPECT_EQ(control.surface().size(), (plat::Size{200, 50}));
    EXPECT_EQ(control.face().size(), (plat::Size{200, 50}));
    EXPECT_GT(control.paints, paintsBefore);
    EXPECT_EQ(control.surface().capture().colourAt(190, 45), 0xA05030u);

    // Copies carry the values, not the windows.
    const SwatchControl copy(control);
    EXPECT_FALSE(copy.WindowExists());
    EXPECT_EQ(copy.integerTag, 4);
    EXPECT_EQ(copy.textTag, WideText(u"tag"));
    EXPECT_EQ(copy.visualState, StatePressed);
    form.destroy();
    EXPECT_FALSE(control.WindowExists());
    control.Redraw();
}

// Shown with its form, a control draws when it first paints on screen, once, however often it was
// asked to draw before; what shows is its last state.
TEST(ControlFrame, DrawsOnceAtItsFirstPaintAfterTheShow) {
    plat::Window form = plat::Window::createForm(300, 200, nullptr);
    SwatchControl control;
    ASSERT_TRUE(control.Create(form, 10, 20, 100, 30, 5));
    form.show(true);
    EXPECT_EQ(control.paints, 0);
    for (const int state : {StateHover, StatePressed, StateHover}) {
        control.visualState = state;
        control.RedrawBeforeNextPaint();
    }
    EXPECT_EQ(control.paints, 0);
    const plat::Bitmap shown = form.capture();
    EXPECT_EQ(control.paints, 1);
    EXPECT_EQ(shown.colourAt(15, 25), 0x30A050u);
    form.destroy();
}

// A control that lies outside its parent (a list row scrolled out of sight) has no buffers and is
// not painted until it comes into view, is captured or its recording read; in view it paints at
// once again. Its buffers follow its size and a resize out of sight drops them.
TEST(ControlFrame, OutOfSightPaintsWhenSeen) {
    plat::Window form = plat::Window::createForm(300, 200, nullptr);
    plat::Window list = plat::Window::createChild(plat::WindowKind::Container, form, 0, 0, 300, 100, 9,
                                                  plat::style::Visible, nullptr);
    form.show(true);
    SwatchControl below, recorded;
    ASSERT_TRUE(below.Create(list, 10, 150, 100, 30, 5));
    ASSERT_TRUE(recorded.Create(list, 10, -40, 100, 30, 6));
    ASSERT_TRUE(below.ShownOnce());
    EXPECT_EQ(below.paints, 0);
    EXPECT_FALSE(plat::HasBuffer(below.face()));
    EXPECT_FALSE(plat::HasBuffer(below.surface()));
    below.visualState = StateHover;
    below.Redraw();
    EXPECT_EQ(below.paints, 0);

    // Scrolled into view: Qt paints the surface, which paints the control first.
    below.window().moveSize(10, 50, plat::KeepSize, plat::KeepSize);
    const plat::Bitmap shown = form.capture();
    EXPECT_EQ(below.paints, 1);
    EXPECT_EQ(shown.colourAt(20, 60), 0x30A050u);
    EXPECT_EQ(below.surface().size(), (plat::Size{100, 30}));
    EXPECT_EQ(below.surface().capture().width(), 100);
    below.visualState = StatePressed;
    below.Redraw();
    EXPECT_EQ(below.paints, 2);
    EXPECT_EQ(below.surface().capture().colourAt(5, 5), 0xA05030u);

    // Resized out of sight: the buffers go, and come back at the new size when seen.
    below.window().moveSize(10, 300, 60, 20);
    EXPECT_EQ(below.paints, 2);
    EXPECT_FALSE(plat::HasBuffer(below.face()));
    EXPECT_FALSE(plat::HasBuffer(below.surface()));
    const plat::Bitmap captured = below.surface().capture();
    EXPECT_EQ(below.paints, 3);
    EXPECT_EQ(captured.width(), 60);
    EXPECT_EQ(captured.height(), 20);
    EXPECT_EQ(captured.colourAt(55, 15), 0xA05030u);

    // Reading what was drawn paints a control that waits.
    recorded.face().setRecording(true);
    recorded.Redraw();
    EXPECT_EQ(recorded.paints, 0);
    ASSERT_EQ(recorded.face().recording().size(), 1u);
    EXPECT_EQ(recorded.paints, 1);
    form.destroy();
}

// Mouse input on the visible surface (unless the control is disabled) and the timer child's ticks
// reach the control.
TEST(ControlFrame, RoutesSurfaceInputAndTimerTicks) {
    plat::VirtualClock time;
    plat::Window form = plat::Window::createForm(300, 200, nullptr);
    form.show(true);
    SwatchControl control;
    ASSERT_TRUE(control.Create(form, 0, 0, 100, 30, 5));
    QTest::mouseClick(widgetOf(control.surface().window()), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(control.mouse.size(), 2u);
    EXPECT_EQ(control.mouse[0], plat::MouseAction::LeftDown);
    EXPECT_EQ(control.mouse[1], plat::MouseAction::LeftUp);
    control.visualState = StateDisabled;
    QTest::mouseClick(widgetOf(control.surface().window()), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(control.mouse.size(), 2u);

    control.timer().setInterval(0);
    EXPECT_FALSE(control.window().findChild(ControlFrame::TimerId).exists());
    control.timer().setInterval(50);
    EXPECT_EQ(control.window().findChild(ControlFrame::TimerId), control.timer().window());
    time.advance(120);
    EXPECT_EQ(control.ticks, 2);
    control.timer().setInterval(0);
    // Stopped and started again, it ticks from the same window.
    control.timer().setInterval(50);
    time.advance(60);
    EXPECT_EQ(control.ticks, 3);
    control.timer().setInterval(0);
    form.destroy();
}

// The control object may be destroyed before or after its window.
TEST(ControlFrame, ObjectAndWindowEndInEitherOrder) {
    plat::Window form = plat::Window::createForm(300, 200, nullptr);
    form.show(true);
    {
        SwatchControl control;
        ASSERT_TRUE(control.Create(form, 0, 0, 100, 30, 5));
    }
    EXPECT_FALSE(form.findChild(5).exists());
    SwatchControl survivor;
    ASSERT_TRUE(survivor.Create(form, 0, 0, 100, 30, 6));
    form.destroy();
    EXPECT_FALSE(survivor.WindowExists());
}
