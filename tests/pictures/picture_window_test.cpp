#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "pictures/picture_display_window.h"
#include "pictures/selection_picture_tools.h"
#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/picture_form.h"
#include "platform/system_helpers.h"
#include "platform/timer.h"
#include "widgets/button.h"

namespace {

constexpr uint32_t Red = 0xFFFF0000;

plat::Bitmap Filled(int width, int height, plat::ColourRef colour = 0x0000FF) {
    return plat::Bitmap(width, height, colour);
}

QWidget* widgetOf(const plat::Window& w) {
    return static_cast<QWidget*>(w.nativeWidget());
}

// The bounding box of the red pixels of a capture (right and bottom inclusive).
struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;
    friend bool operator==(const Box&, const Box&) = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}
Box RedBox(const plat::Bitmap& shot) {
    Box box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) != Red) continue;
            if (box.left < 0 || x < box.left) box.left = x;
            if (x > box.right) box.right = x;
            if (box.top < 0) box.top = y;
            box.bottom = y;
        }
    return box;
}

struct DisplayWindowFixture : ::testing::Test {
    plat::FakeOutsideWorld world;
    rg_XianShiTuPianChuangKouLei window;
    void TearDown() override { window.Destroy(); }
    plat::Bitmap shot() {
        QApplication::processEvents();
        return window.window().capture();
    }
};

}  // namespace

TEST(FitPictureTest, OwnSizeWhenItFitsElseShrunk) {
    const struct {
        int cw, ch, pw, ph;
        plat::Rect place;
    } cases[] = {
        {766, 456, 200, 100, {283, 178, 483, 278}},
        {766, 456, 2000, 1000, {0, 36, 766, 419}},
        {766, 456, 766, 456, {0, 0, 766, 456}},
        {766, 456, 1, 20000, {383, 0, 383, 456}},  // shrunk to nothing wide
        {767, 457, 2, 2, {382, 227, 384, 229}},
        {0, 456, 10, 10, {}},
        {766, 456, 0, 10, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::FitPictureCentred(c.cw, c.ch, c.pw, c.ph), c.place) << c.pw << "x" << c.ph;
}

// The window opens at 766 x 456, shows a large picture shrunk and centred, a small one at its own
// size, and a large one at its own size once the window is big enough.
TEST_F(DisplayWindowFixture, DrawsThePictureCentredAndNeverEnlarged) {
    EXPECT_EQ(window.DefaultWidth(), 766);
    EXPECT_EQ(window.DefaultHeight(), 456);
    window.SetPicture(Filled(2000, 1000, 0x0000FF));
    ASSERT_TRUE(window.Create());
    ASSERT_EQ(window.window().clientRect(), (plat::Rect{0, 0, 766, 456}));
    EXPECT_TRUE(window.window().children().empty());
    EXPECT_EQ(RedBox(shot()), (Box{0, 36, 765, 418}));

    window.SetPicture(Filled(200, 100, 0x0000FF));
    EXPECT_EQ(RedBox(shot()), (Box{283, 178, 482, 277}));

    window.SetPicture(Filled(2000, 1000, 0x0000FF));
    plat::Window handle = window.window();
    handle.moveSize(plat::KeepPosition, plat::KeepPosition, 2200, 1200);
    const plat::Bitmap big = shot();
    ASSERT_EQ(big.width(), 2200);
    EXPECT_EQ(RedBox(big), (Box{100, 100, 2099, 1099}));
}

// Pictures without area, undecodable bytes and a 1 x 20,000 picture draw nothing harmful.
TEST_F(DisplayWindowFixture, OddPicturesAreHarmless) {
    ASSERT_TRUE(window.Create());
    window.SetPicture(Filled(1, 20000, 0x0000FF));
    EXPECT_EQ(RedBox(shot()), Box{});
    window.SetPicture(ByteBuffer(std::string_view("not a picture")));
    EXPECT_TRUE(window.GetPicture().empty());
    EXPECT_EQ(RedBox(shot()), Box{});
    window.SetPicture(ByteBuffer());
    EXPECT_EQ(shot().pixel(383, 228), 0xFFF0F0F0);
}

// Closing destroys the window, not the object; the caption and picture stay for the next window.
TEST_F(DisplayWindowFixture, ClosingKeepsTheObject) {
    window.SetCaption(u"文生图");
    window.SetPicture(Filled(100, 100));
    ASSERT_TRUE(window.Create());
    EXPECT_EQ(window.window().text(), WideText(u"文生图"));
    QWidget* native = widgetOf(window.window());
    const Qt::WindowFlags flags = native->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::FramelessWindowHint);
    EXPECT_EQ(native->parentWidget(), nullptr);
    native->close();
    QApplication::processEvents();
    EXPECT_FALSE(window.WindowExists());
    ASSERT_TRUE(window.Create());
    EXPECT_EQ(window.window().text(), WideText(u"文生图"));
    EXPECT_EQ(RedBox(shot()), (Box{333, 178, 432, 277}));
}

// The caption has no blanks around the numbers.
TEST(SelectionPictureTest, CaptionForAPicture) {
    EXPECT_EQ(TextToImageCaption(1024, 768, u"春天"), WideText(u"文生图 (1024x768) ：春天"));
    EXPECT_EQ(TextToImageCaption(0, 0, {}), WideText(u"文生图 (0x0) ："));
}

// Opening creates the window with the picture and caption; opening again while it is minimised
// restores and raises the same window.
TEST_F(DisplayWindowFixture, OpeningCreatesOrRaisesTheWindow) {
    const ByteBuffer png = Filled(1024, 768).encode(plat::Bitmap::Format::Png);
    ShowSelectionPictureWindow(window, png, 1024, 768, u"春天");
    ASSERT_TRUE(window.WindowExists());
    EXPECT_EQ(window.window().text(), WideText(u"文生图 (1024x768) ：春天"));
    EXPECT_EQ(window.GetPicture().width(), 1024);
    const plat::Window first = window.window();
    QWidget* native = widgetOf(first);
    native->showMinimized();
    QApplication::processEvents();
    ShowSelectionPictureWindow(window, Filled(10, 20).encode(plat::Bitmap::Format::Png), 10, 20, u"夏天");
    QApplication::processEvents();
    EXPECT_TRUE(window.window() == first);
    EXPECT_FALSE(native->isMinimized());
    EXPECT_EQ(window.window().text(), WideText(u"文生图 (10x20) ：夏天"));
    EXPECT_EQ(window.GetPicture().height(), 20);
}

namespace {

// Notes the insert button's text while a copy waits.
class TextWatcher : public plat::WindowListener {
public:
    explicit TextWatcher(rg_KorvaneAnNiu1& button) : button_(button) {}
    intptr_t onMessage(const plat::Window&, uint32_t, uintptr_t, intptr_t) override {
        seen.push_back(button_.GetText());
        return 0;
    }
    std::vector<WideText> seen;

private:
    rg_KorvaneAnNiu1& button_;
};

}  // namespace

// A copy puts the image on the clipboard and shows "复制" for half a second; bytes that do not
// decode leave the clipboard empty.
TEST(SelectionPictureTest, CopyPutsTheImageOnTheClipboard) {
    plat::FakeOutsideWorld world;
    plat::VirtualClock clock;
    plat::Window form = plat::Window::createForm(300, 100, nullptr);
    rg_KorvaneAnNiu1 insert;
    insert.SetText(u"插入");
    ASSERT_TRUE(insert.Create(form, 10, 10, 80, 30, 5));
    TextWatcher watcher(insert);
    plat::Window probe =
        plat::Window::createChild(plat::WindowKind::Container, form, 0, 0, 1, 1, 9, 0, &watcher);

    plat::PostWindowMessage(probe, 0x8001, 0, 0);
    const int64_t start = clock.now();
    CopySelectionPictureToClipboard(Filled(1024, 768, 0x00FF00).encode(plat::Bitmap::Format::Png), insert);
    EXPECT_GE(clock.now() - start, 500);
    EXPECT_EQ(watcher.seen, std::vector<WideText>{u"复制"});
    EXPECT_EQ(insert.GetText(), WideText(u"插入"));
    ASSERT_EQ(world.clipboardBitmap.width(), 1024);
    EXPECT_EQ(world.clipboardBitmap.height(), 768);
    EXPECT_EQ(world.clipboardBitmap.colourAt(5, 5), 0x00FF00u);

    for (const ByteBuffer& bytes : {ByteBuffer(), ByteBuffer(std::string_view("<html>no</html>"))}) {
        world.clipboardBitmap = Filled(3, 3);
        CopySelectionPictureToClipboard(bytes, insert);
        EXPECT_TRUE(world.clipboardBitmap.empty());
        EXPECT_EQ(insert.GetText(), WideText(u"插入"));
    }
    insert.Destroy();
    form.destroy();
}

// The default size follows the display factor, rounded.
TEST(DisplayWindowScaleTest, DefaultSizeFollowsTheFactor) {
    plat::SetDpiScaleForTesting(1.5);
    rg_XianShiTuPianChuangKouLei window;
    EXPECT_EQ(window.DefaultWidth(), 1149);
    EXPECT_EQ(window.DefaultHeight(), 684);
    ASSERT_TRUE(window.Create());
    EXPECT_EQ(window.window().clientRect(), (plat::Rect{0, 0, 1149, 684}));
    window.Destroy();
    plat::SetDpiScaleForTesting(0);  // back to the measured factor
}
