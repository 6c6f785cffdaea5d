#include "widgets/plain_controls.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/forms.h"
#include "widgets/form_window.h"

namespace {

// Receives the plain controls' events.
class Recorder : public Generated<Recorder> {
public:
    QUORELLA_OBJECT(Recorder)
    int32_t onClick(ObjectBase* sender, int32_t, int32_t x, int32_t y) {
        clicks.push_back({sender, x, y});
        return 0;
    }
    int32_t onTick(ObjectBase*, int32_t) { return ++ticks; }
    int32_t onMessage(ObjectBase*, int32_t, int32_t message, intptr_t wParam, intptr_t) {
        return message == 1991 ? static_cast<int32_t>(wParam) + 1 : 0;
    }
    struct Click {
        ObjectBase* sender;
        int32_t x, y;
    };
    std::vector<Click> clicks;
    int ticks = 0;
    EventReceiver* receiver() { return events.get(this); }
    OwnEventReceiver events;
};

class PlainControls : public ::testing::Test {
protected:
    void SetUp() override {
        form = plat::Window::createForm(300, 200, nullptr);
        form.show(true);
    }
    void TearDown() override { form.destroy(); }
    static QWidget* widget(const plat::Window& window) {
        return static_cast<QWidget*>(window.nativeWidget());
    }
    plat::Window form;
};

// A shape box fills its client with the fill colour and draws its 1-pixel line in the line colour;
// children sit inside the line.
TEST_F(PlainControls, ShapeBoxFillLineAndChildren) {
    ShapeBox box;
    box.SetFillColour(0xFFFFFF);
    box.SetLineColour(0x808080);
    ASSERT_TRUE(box.Create(form, 10, 10, 60, 40, 101));
    rg_ZuJianBuJuQi inner;
    inner.SetBackColour(0x00FF00);
    ASSERT_TRUE(inner.Create(box.window(), 0, 0, 10, 10, 102));
    const plat::Bitmap shot = box.window().capture();
    EXPECT_EQ(shot.colourAt(0, 0), 0x808080u);
    EXPECT_EQ(shot.colourAt(59, 39), 0x808080u);
    EXPECT_EQ(shot.colourAt(30, 20), 0xFFFFFFu);
    EXPECT_EQ(shot.colourAt(1, 1), 0x00FF00u);
    EXPECT_EQ(shot.colourAt(11, 11), 0xFFFFFFu);
    EXPECT_EQ(box.window().clientRect().width(), 58);
    // A later line colour reaches the window.
    box.SetLineColour(0x0000FF);
    EXPECT_EQ(box.window().capture().colourAt(0, 0), 0x0000FFu);
}

// Values set before the window exists are applied at creation: text, colours, visibility, state.
TEST_F(PlainControls, SettersBeforeCreationApply) {
    TextLabel label;
    label.SetText(u"提示文字");
    label.SetTextColour(0x0000C0);
    label.SetBackColour(0xF0F0F0);
    label.Show(false);
    label.Enable(false);
    label.SetTip(u"说明");
    ASSERT_TRUE(label.Create(form, 5, 5, 120, 30, 103));
    EXPECT_FALSE(label.IsVisible());
    EXPECT_FALSE(label.window().isEnabled());
    EXPECT_EQ(widget(label.window())->toolTip(), QString::fromUtf16(u"说明"));
    const plat::Bitmap shot = label.window().capture();
    EXPECT_EQ(shot.colourAt(119, 29), 0xF0F0F0u);
    int textPixels = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) textPixels += shot.colourAt(x, y) != 0xF0F0F0u;
    EXPECT_GT(textPixels, 20);
    // A copy carries the values, not the window.
    const TextLabel copy = label;
    EXPECT_EQ(copy.GetText(), u"提示文字");
    EXPECT_FALSE(copy.WindowExists());
}

// A hyperlink label is underlined with the hand cursor; a click opens its target and fires Clicked.
TEST_F(PlainControls, HyperlinkOpensItsTarget) {
    plat::FakeOutsideWorld world;
    Recorder recorder;
    HyperlinkLabel link;
    link.SetText(u"视频教程");
    link.SetTarget(u"http://127.0.0.1:1993/softhelp.htm?Quorella");
    link.Clicked.bind(&Recorder::onClick, recorder.receiver());
    ASSERT_TRUE(link.Create(form, 5, 50, 100, 24, 104));
    EXPECT_TRUE(link.GetFont().underline);
    EXPECT_EQ(widget(link.window())->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(widget(link.window()), Qt::LeftButton, {}, QPoint(10, 8));
    EXPECT_EQ(world.openedUrls, std::vector<WideText>{u"http://127.0.0.1:1993/softhelp.htm?Quorella"});
    ASSERT_EQ(recorder.clicks.size(), 1u);
    EXPECT_EQ(recorder.clicks[0].sender, &link);
    EXPECT_EQ(recorder.clicks[0].x, 10);
}

// A picture box stretches its picture inside a thin border and takes clicks on the picture.
TEST_F(PlainControls, PictureBoxStretchesItsPicture) {
    Recorder recorder;
    plat::Bitmap picture(2, 2, 0x0000FF);
    picture.setPixel(1, 1, 0xFF00FF00);
    PictureBox box;
    box.SetPicture(picture);
    box.Clicked.bind(&Recorder::onClick, recorder.receiver());
    ASSERT_TRUE(box.Create(form, 100, 10, 42, 42, 105));
    const plat::Bitmap shot = box.window().capture();
    EXPECT_EQ(shot.colourAt(0, 0), 0x000000u);
    EXPECT_EQ(shot.colourAt(5, 5), 0x0000FFu);
    EXPECT_EQ(shot.colourAt(35, 35), 0x00FF00u);
    EXPECT_EQ(widget(box.window())->cursor().shape(), Qt::PointingHandCursor);
    // Bigger: the picture follows.
    plat::Window handle = box.window();
    handle.moveSize(plat::KeepPosition, plat::KeepPosition, 82, 82);
    EXPECT_EQ(box.window().capture().colourAt(70, 70), 0x00FF00u);
    QWidget* face = widget(box.window())->childAt(20, 20);
    ASSERT_NE(face, nullptr);
    QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(3, 4));
    ASSERT_EQ(recorder.clicks.size(), 1u);
    EXPECT_EQ(recorder.clicks[0].sender, &box);
}

// The timer control keeps an interval set before creation, ticks on the UI thread and stops at 0.
TEST_F(PlainControls, TimerTicksUntilStopped) {
    plat::VirtualClock time;
    Recorder recorder;
    rg_timer1 timer;
    timer.Tick.bind(&Recorder::onTick, recorder.receiver());
    timer.SetInterval(100);
    ASSERT_TRUE(timer.Create(form, 0, 0, 0, 0, 106));
    time.advance(350);
    EXPECT_EQ(recorder.ticks, 3);
    timer.SetInterval(0);
    time.advance(500);
    EXPECT_EQ(recorder.ticks, 3);
    EXPECT_FALSE(timer.window().isVisible());
}

// Any window message reaches AnyMessage, whose result goes back to the sender.
TEST_F(PlainControls, MessagesReachAnyMessage) {
    Recorder recorder;
    rg_ZuJianBuJuQi container;
    container.AnyMessage.bind(&Recorder::onMessage, recorder.receiver());
    ASSERT_TRUE(container.Create(form, 0, 0, 50, 50, 107));
    EXPECT_EQ(plat::SendWindowMessage(container.window(), 1991, 41, 0), 42);
}

// The layout container tells its owner when its window's size changes, and only then.
TEST_F(PlainControls, ContainerResizedNotice) {
    Recorder recorder;
    rg_ZuJianBuJuQi container;
    container.Resized.bind(&Recorder::onTick, recorder.receiver());
    ASSERT_TRUE(container.Create(form, 0, 0, 50, 50, 108));
    const int before = recorder.ticks;
    container.Move(plat::KeepPosition, plat::KeepPosition, 80, 60);
    EXPECT_EQ(recorder.ticks, before + 1);
    container.Move(10, 10, plat::KeepSize, plat::KeepSize);
    EXPECT_EQ(recorder.ticks, before + 1);
}

// A small form: counts its events and resizes itself while it builds.
class TestForm : public FormWindow {
public:
    QUORELLA_HAND_WRITTEN_OBJECT(TestForm)
    ~TestForm() override { detachEvents(); }
    int DefaultWidth() const override { return 200; }
    int DefaultHeight() const override { return 120; }
    int32_t onCreated(ObjectBase*, int32_t) {
        order.push_back("created");
        // A size notice before the created handler returned does not reach the layout.
        plat::Window handle = window();
        handle.moveSize(plat::KeepPosition, plat::KeepPosition, 220, 130);
        return 0;
    }
    int32_t onResized(ObjectBase*, int32_t, int32_t width, int32_t height) {
        order.push_back("resized " + std::to_string(width) + "x" + std::to_string(height));
        return 0;
    }
    int32_t onFirst(ObjectBase*, int32_t) {
        order.push_back(window().isVisible() ? "first activation, shown" : "first activation, hidden");
        return 0;
    }
    int32_t onDestroyed(ObjectBase*, int32_t) {
        order.push_back("destroyed");
        return 0;
    }
    std::vector<std::string> order;

protected:
    void BindEvents() override {
        order.push_back("bind");
        Created.bind(&TestForm::onCreated, formReceiver());
        Resized.bind(&TestForm::onResized, formReceiver());
        FirstActivated.bind(&TestForm::onFirst, formReceiver());
        Destroyed.bind(&TestForm::onDestroyed, formReceiver());
    }
    void BuildControls() override {
        order.push_back(window().isVisible() ? "build, shown" : "build, hidden");
    }
};

bool TestForm::equals(const ObjectBase& other) const {
    return &other == this;
}
std::unique_ptr<ObjectBase> TestForm::clone() const {
    return nullptr;
}
bool TestForm::assignFrom(const ObjectBase& other) {
    return &other == this;
}
void TestForm::resetToDefault() {}
std::string TestForm::debugText() const {
    return "TestForm";
}
void TestForm::save(ObjectStream&) const {}
void TestForm::load(ObjectStream&) {}

// Creation order: bind, build (hidden), created, shown, first activation once; resizes count from
// then on; Esc closes only when asked to.
TEST(FormWindowTest, CreationOrderAndEsc) {
    for (const bool closeOnEsc : {false, true}) {
        TestForm form;
        form.SetTitle(u"标题");
        form.SetCloseOnEsc(closeOnEsc);
        ASSERT_TRUE(form.CreateForm());
        EXPECT_EQ(form.window().text(), u"标题");
        const std::vector<std::string> expected = {"bind", "build, hidden", "created",
                                                   "first activation, shown"};
        EXPECT_EQ(form.order, expected);
        plat::Window handle = form.window();
        handle.moveSize(plat::KeepPosition, plat::KeepPosition, 300, 200);
        EXPECT_EQ(form.order.back(), "resized 300x200");
        auto* widget = static_cast<QWidget*>(form.window().nativeWidget());
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(form.WindowExists(), !closeOnEsc);
        EXPECT_EQ(form.order.back() == "destroyed", closeOnEsc);
    }
}

}  // namespace
