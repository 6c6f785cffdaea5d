// The main window's hover effects and popup rows through the platform's input delivery: the boxes
// of the three tool buttons, the result tip, the selection picture box and the popups' clicks,
// keys and focus. Pointer positions go to the fake outside world as the real cursor would move;
// time is the virtual clock's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/main_window.h"
#include "app_test_support.h"
#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/timer.h"
#include "platform/ui_dump.h"
#include "support/time_factor.h"
#include "widgets/text_measure.h"
#include "widgets/window_helpers.h"
#include "windows/input_box_frame.h"

namespace {

QWidget* widgetOf(const plat::Window& w) {
    return static_cast<QWidget*>(w.nativeWidget());
}

// A move notice straight to the window; Qt itself drops a move to the position it already has.
void sendMove(QWidget* widget, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

class MainWindowHoverBase : public TempFolderTest {
protected:
    void open(double scale) {
        setenv("QUORELLA_DATA_DIR", root_.c_str(), 1);
        plat::SetDpiScaleForTesting(scale);
        ResetScaleByDpiForTesting();
        // Widths measured at another factor would lay out the tip box.
        GlobalTextMeasureCache() = TextMeasureCache{};
        InputBoxStandInHook() = [](const WideText&, const WideText&, uint32_t) -> std::optional<int> {
            return 1;
        };
        window = std::make_unique<rg_ZhuChuangKouLei>();
        ASSERT_TRUE(window->CreateForm());
        // The banner's news would be fetched from the maker's web host in the middle of a test.
        if (plat::Timer* news = window->BrandBanner.NewsTimer()) news->setInterval(0);
        // On a real X server the form is activated once it is exposed.
        QWidget* form = widgetOf(window->window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form, static_cast<int>(test_support::ScaledMs(5000))));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(widgetOf(window->window()),
                                                static_cast<int>(test_support::ScaledMs(5000))));
    }
    void TearDown() override {
        if (window) window->Destroy();
        window.reset();
        InputBoxStandInHook() = nullptr;
        plat::SetDpiScaleForTesting(0);
        ResetScaleByDpiForTesting();
        GlobalTextMeasureCache() = TextMeasureCache{};
        unsetenv("QUORELLA_DATA_DIR");
        TempFolderTest::TearDown();
    }

    // The pointer onto a point of a window, in its client coordinates.
    void moveOnto(const plat::Window& target, int x, int y) {
        world.cursor = target.toScreen({x, y});
        sendMove(widgetOf(target), QPoint(x, y));
    }
    void moveOnto(rg_KorvaneAnNiu1& button, int x = 5, int y = 5) {
        moveOnto(button.surface().window(), x, y);
    }
    void moveOnto(rg_KorvaneZuGeKuang1& box, int x = 20, int y = 5) {
        moveOnto(box.visibleSurface().window(), x, y);
    }
    // The pointer somewhere over the banner, away from every control these tests watch.
    void moveAway() { world.cursor = window->window().toScreen({3, 3}); }
    void click(const plat::Window& target, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        moveOnto(target, at.x(), at.y());
        QTest::mouseClick(widgetOf(target), button, Qt::NoModifier, at);
    }
    // A selection picture of the given size as a finished selection run leaves it.
    void givePicture(int width, int height) {
        rg_ZhuChuangKouLei& w = *window;
        plat::Bitmap picture(width, height, 0xC06030);
        w.SelectionPictureBitmap = picture;
        w.SelectionPictureBytes = picture.encode(plat::Bitmap::Format::Png);
        w.SelectionPictureText = u"春天的田野";
        w.PictureBox.SetPicture(picture);
        w.InsertPictureButton.window().show(true);
    }
    // The tool result the four result buttons stand for, as an editing tool leaves it.
    void giveResult() {
        rg_ZhuChuangKouLei& w = *window;
        w.ToolName = u"润色";
        w.ToolResultText = u"润色后的句子。";
        for (rg_KorvaneAnNiu1* b :
             {&w.ResultInsertButton, &w.ResultOverwriteButton, &w.ResultCopyButton, &w.ResultDiscardButton})
            b->window().show(true);
    }
    bool tipShown() { return window->TipBox.window().exists() && window->TipBox.window().isVisible(); }
    // The rectangle of a window in its parent.
    static plat::Rect placeOf(const plat::Window& w) {
        const plat::Point at = w.posInParent();
        const plat::Rect r = w.windowRect();
        return {at.x, at.y, at.x + r.width(), at.y + r.height()};
    }

    plat::FakeOutsideWorld world;
    plat::VirtualClock clock;
    std::unique_ptr<rg_ZhuChuangKouLei> window;
};

class MainWindowHover : public MainWindowHoverBase {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        open(1.0);
    }
};

// "翻译" opens the language list once the pointer rests on it; the list stays while the pointer
// goes over to it or back, and closes when the pointer leaves both.
TEST_F(MainWindowHover, TranslateButtonOpensTheLanguageBox) {
    rg_ZhuChuangKouLei& w = *window;
    ASSERT_FALSE(w.LanguageBox.window().isVisible());
    moveOnto(w.TranslateButton, 10, 10);
    moveOnto(w.TranslateButton, 10, 10);
    EXPECT_FALSE(w.LanguageBox.window().isVisible());  // the button waits for a resting pointer
    clock.advance(350);
    ASSERT_TRUE(w.LanguageBox.window().isVisible());

    // Over to the box: the button's leave keeps it open.
    moveOnto(w.LanguageBox, 120, 8);
    clock.advance(200);
    EXPECT_TRUE(w.LanguageBox.window().isVisible());
    // Back to the button: the box's leave keeps it open too.
    moveOnto(w.TranslateButton, 12, 12);
    clock.advance(200);
    EXPECT_TRUE(w.LanguageBox.window().isVisible());
    // Away from both.
    moveAway();
    clock.advance(200);
    EXPECT_FALSE(w.LanguageBox.window().isVisible());

    // Straight away from the button: closed by the button's leave.
    moveOnto(w.TranslateButton, 20, 10);
    moveOnto(w.TranslateButton, 20, 10);
    clock.advance(350);
    ASSERT_TRUE(w.LanguageBox.window().isVisible());
    moveAway();
    clock.advance(200);
    EXPECT_FALSE(w.LanguageBox.window().isVisible());
}

// The keyword button opens its list at once; a keyword chosen with the mouse goes into the
// requirements and closes the list; leaving the box closes it too.
TEST_F(MainWindowHover, KeywordButtonOpensTheKeywordBox) {
    rg_ZhuChuangKouLei& w = *window;
    ASSERT_FALSE(w.KeywordBox.window().isVisible());
    moveOnto(w.KeywordButton);
    ASSERT_TRUE(w.KeywordBox.window().isVisible());
    moveOnto(w.KeywordBox, 40, 8);
    moveAway();
    clock.advance(200);
    EXPECT_FALSE(w.KeywordBox.window().isVisible());

    w.RequirementsBox.SetText(u"ab");
    w.RequirementsBox.editPart().setSelection(1, 0);
    moveOnto(w.KeywordButton, 6, 6);
    ASSERT_TRUE(w.KeywordBox.window().isVisible());
    rg_KorvaneZuGeKuang1& box = w.KeywordBox;
    const plat::Window surface = box.visibleSurface().window();
    click(surface, QPoint(20, box.FaceHeight / 2));
    ASSERT_EQ(box.ListOpen, 1);
    // The list holds the pointer: leaving the face for the list keeps the box.
    const int row = 3;
    const int top = box.opensUpward ? 0 : box.FaceHeight;
    const int y =
        top + box.PaddingPixels() / 2 + (row - box.FirstVisibleRow) * box.RowHeight() + box.RowHeight() / 2;
    click(surface, QPoint(20, y));
    const WideText keyword = box.GetItemText(row);
    EXPECT_EQ(box.GetSelectedIndex(), row);
    EXPECT_EQ(w.RequirementsBox.editPart().text(), u"a，" + keyword + u"，b");
    EXPECT_FALSE(box.window().isVisible());
}

// "提问" opens the question box with the focus in its text, all of it selected; Enter there asks.
TEST_F(MainWindowHover, AskButtonOpensTheQuestionBoxReadyToType) {
    rg_ZhuChuangKouLei& w = *window;
    moveOnto(w.AskButton, 10, 10);
    moveOnto(w.AskButton, 10, 10);
    clock.advance(350);
    ASSERT_TRUE(w.QuestionBox.window().isVisible());
    plat::EditBox& edit = w.QuestionBox.editPart();
    EXPECT_TRUE(edit.window().hasFocus());
    const WideText question = edit.text();
    ASSERT_FALSE(question.empty());
    EXPECT_EQ(edit.selection(), (std::pair<int, int>{0, static_cast<int>(question.size())}));

    // Typing replaces the selected question.
    QWidget* editor = widgetOf(edit.window());
    QTest::keyClicks(editor->focusProxy() ? editor->focusProxy() : editor, "hi");
    EXPECT_EQ(edit.text(), u"hi");

    moveOnto(w.QuestionBox, 60, 8);
    clock.advance(200);
    EXPECT_TRUE(w.QuestionBox.window().isVisible());
    moveAway();
    clock.advance(200);
    EXPECT_FALSE(w.QuestionBox.window().isVisible());
}

// The question box also closes on Esc and when the focus leaves its text for a control outside it
// (a click elsewhere), although the pointer never left it.
TEST_F(MainWindowHover, QuestionBoxClosesOnEscAndOnFocusLoss) {
    rg_ZhuChuangKouLei& w = *window;
    const auto openBox = [&] {
        moveOnto(w.AskButton, 10, 10);
        moveOnto(w.AskButton, 10, 10);
        clock.advance(350);
        ASSERT_TRUE(w.QuestionBox.window().isVisible());
        moveOnto(w.QuestionBox, 60, 8);
        clock.advance(200);
        ASSERT_TRUE(w.QuestionBox.window().isVisible());
        ASSERT_TRUE(w.QuestionBox.editPart().window().hasFocus());
    };
    openBox();
    QWidget* editor = widgetOf(w.QuestionBox.editPart().window());
    QTest::keyClick(editor->focusProxy() ? editor->focusProxy() : editor, Qt::Key_Escape);
    EXPECT_FALSE(w.QuestionBox.window().isVisible());

    openBox();
    // A press on the box's own face keeps it open.
    QTest::mouseClick(widgetOf(w.QuestionBox.visibleSurface().window()), Qt::LeftButton, Qt::NoModifier,
                      QPoint(20, 5));
    QApplication::processEvents();
    EXPECT_TRUE(w.QuestionBox.window().isVisible());
    w.QuestionBox.editPart().window().setFocus();

    QTest::mouseClick(widgetOf(w.KeywordButton.surface().window()), Qt::LeftButton, Qt::NoModifier,
                      QPoint(3, 3));
    QApplication::processEvents();
    EXPECT_FALSE(w.QuestionBox.window().isVisible());
}

// The other buttons and check boxes open nothing when hovered.
TEST_F(MainWindowHover, OtherButtonsOpenNothing) {
    rg_ZhuChuangKouLei& w = *window;
    for (rg_KorvaneAnNiu1* b :
         {&w.PolishButton, &w.CopyButton, static_cast<rg_KorvaneAnNiu1*>(&w.UseOutlineCheck)}) {
        moveOnto(*b, 4, 4);
        clock.advance(400);
    }
    EXPECT_FALSE(w.KeywordBox.window().isVisible());
    EXPECT_FALSE(w.QuestionBox.window().isVisible());
    EXPECT_FALSE(w.LanguageBox.window().isVisible());
    EXPECT_FALSE(tipShown());
    EXPECT_FALSE(w.PictureBox.IsVisible());
}

// The result tip shows the tool's result under the title "<tool>结果" and stays open while the
// pointer is on any result button, long past its reading time; it closes once the pointer left.
TEST_F(MainWindowHover, ResultTipStaysWhileThePointerIsOnAResultButton) {
    rg_ZhuChuangKouLei& w = *window;
    giveResult();
    moveOnto(w.ResultInsertButton);
    ASSERT_TRUE(tipShown());
    EXPECT_EQ(w.TipBox.title.GetText(), u"润色结果");
    EXPECT_EQ(w.TipBox.shownText(), w.ToolResultText);
    // Above the button, inside the main window.
    const plat::Rect tip = w.TipBox.window().windowRect();
    const plat::Rect button = w.ResultInsertButton.window().windowRect();
    EXPECT_LE(tip.bottom, button.top);

    clock.advance(5000);
    EXPECT_TRUE(tipShown());
    moveOnto(w.ResultDiscardButton, 30, 10);
    clock.advance(3000);
    EXPECT_TRUE(tipShown());

    moveAway();
    clock.advance(1500);
    EXPECT_FALSE(tipShown());

    // Other buttons never show it.
    moveOnto(w.ContinueButton);
    clock.advance(100);
    EXPECT_FALSE(tipShown());

    // A long result shows its start only, as the tool showed it.
    w.ToolResultText = WideText(20000, u'字');
    moveOnto(w.ResultCopyButton);
    ASSERT_TRUE(tipShown());
    EXPECT_LT(w.TipBox.shownText().length(), 4000);
    EXPECT_NE(w.TipBox.shownText().str().find(u"……"), std::u16string::npos);
}

// The picture box shows above "配图" while a selection picture exists: as wide as the row from
// "配图" to the menu button, in the picture's proportions (truncated), and closes 200 ms after the
// pointer left the buttons and the box, unless it came back in between.
TEST_F(MainWindowHover, SelectionPictureFollowsThePointer) {
    rg_ZhuChuangKouLei& w = *window;
    // No selection picture yet: the insert button is hidden and nothing shows.
    moveOnto(w.PictureButton);
    EXPECT_FALSE(w.PictureBox.IsVisible());
    EXPECT_EQ(w.PictureBoxState, 1);
    moveAway();
    clock.advance(400);
    EXPECT_EQ(w.PictureBoxState, 0);
    EXPECT_EQ(w.PictureButtonTimer.GetInterval(), 0);

    givePicture(300, 151);
    const plat::Rect button = placeOf(w.PictureButton.window());
    const plat::Rect menu = placeOf(w.PictureMenuButton.window());
    const int width = menu.right - button.left;
    const int height = static_cast<int>(151 / (300.0 / width));
    // The row stretched with the editor at 1320 x 720 (161 wide as built).
    ASSERT_EQ(width, 268);
    ASSERT_EQ(height, 134);  // 134.89 truncated

    moveOnto(w.PictureButton, 40, 10);
    ASSERT_TRUE(w.PictureBox.IsVisible());
    EXPECT_EQ(w.SelectionPictureWidth, width);
    EXPECT_EQ(w.SelectionPictureHeight, height);
    const plat::Rect box = placeOf(w.PictureBox.window());
    EXPECT_EQ(box.left, button.left);
    EXPECT_EQ(box.top, button.top - height);
    EXPECT_EQ(box.width(), width);
    EXPECT_EQ(box.height(), height);
    EXPECT_TRUE(w.PictureBox.window().hasFocus());
    EXPECT_EQ(w.PictureBox.window().capture().colourAt(width / 2, height / 2), 0xC06030u);

    // Up onto the box and resting there.
    moveOnto(w.PictureBox.window(), 30, 30);
    clock.advance(1000);
    EXPECT_TRUE(w.PictureBox.IsVisible());
    // Over to "插入" and resting there.
    moveOnto(w.InsertPictureButton, 10, 10);
    clock.advance(1000);
    EXPECT_TRUE(w.PictureBox.IsVisible());

    // Away: the leave is noticed within one 50 ms poll, the box goes 200 ms later.
    moveAway();
    clock.advance(100);
    EXPECT_TRUE(w.PictureBox.IsVisible());
    EXPECT_EQ(w.PictureBoxState, 0);
    clock.advance(200);
    EXPECT_FALSE(w.PictureBox.IsVisible());
    EXPECT_EQ(w.PictureButtonTimer.GetInterval(), 0);

    // Away and back within the 200 ms: the box stays.
    moveOnto(w.PictureButton, 40, 10);
    ASSERT_TRUE(w.PictureBox.IsVisible());
    moveAway();
    clock.advance(100);
    moveOnto(w.PictureButton, 41, 10);
    clock.advance(500);
    EXPECT_TRUE(w.PictureBox.IsVisible());
    EXPECT_EQ(w.PictureBoxState, 1);
    moveAway();
    clock.advance(400);
    EXPECT_FALSE(w.PictureBox.IsVisible());

    // While the picture popup is open the buttons do not track.
    w.DispatchClick(&w.PictureMenuButton, 0);
    ASSERT_TRUE(w.PicturePopup.IsVisible());
    moveOnto(w.PictureButton, 40, 10);
    EXPECT_FALSE(w.PictureBox.IsVisible());
}

// A click on the picture box opens the picture enlarged, a right click copies it.
TEST_F(MainWindowHover, PictureBoxClicksOpenAndCopy) {
    rg_ZhuChuangKouLei& w = *window;
    givePicture(200, 100);
    moveOnto(w.PictureButton, 40, 10);
    ASSERT_TRUE(w.PictureBox.IsVisible());
    click(w.PictureBox.window(), QPoint(20, 20), Qt::RightButton);
    EXPECT_EQ(world.clipboardBitmap.width(), 200);
    EXPECT_EQ(world.clipboardBitmap.height(), 100);
    EXPECT_FALSE(w.PictureWindow.WindowExists());

    ASSERT_TRUE(w.PictureBox.IsVisible());
    click(w.PictureBox.window(), QPoint(20, 20));
    ASSERT_TRUE(w.PictureWindow.WindowExists());
    EXPECT_EQ(w.PictureWindow.GetCaption(), u"文生图 (200x100) ：春天的田野");
    plat::Window(w.PictureWindow.window()).destroy();
}

// A click on the picture panel's own background closes the picture popup; an option of the panel
// takes its own click.
TEST_F(MainWindowHover, PicturePanelBackgroundClickClosesThePopup) {
    rg_ZhuChuangKouLei& w = *window;
    // The panel's options, as the picture step builds them.
    if (!w.PicturePanel.Rate5Box.WindowExists()) w.PicturePanel.BuildControls();
    ASSERT_TRUE(w.PicturePanel.Rate5Box.WindowExists());
    click(w.PictureMenuButton.surface().window(), QPoint(5, 5));
    ASSERT_TRUE(w.PicturePopup.IsVisible());
    const plat::Window panel = w.PicturePanel.window();
    QWidget* panelWidget = widgetOf(panel);
    QPoint background(-1, -1);
    for (int y = 2; y < panelWidget->height() && background.x() < 0; y += 3)
        for (int x = 2; x < panelWidget->width(); x += 3)
            if (!panelWidget->childAt(x, y)) {
                background = QPoint(x, y);
                break;
            }
    ASSERT_GE(background.x(), 0);

    click(panel, background);
    EXPECT_FALSE(w.PicturePopup.IsVisible());
    // An option of the panel takes the click itself.
    click(w.PictureMenuButton.surface().window(), QPoint(5, 5));
    ASSERT_TRUE(w.PicturePopup.IsVisible());
    const int before = w.PicturePanel.Rate5Box.checked;
    click(w.PicturePanel.Rate5Box.surface().window(), QPoint(5, 5));
    EXPECT_NE(w.PicturePanel.Rate5Box.checked, before);

    // Another sender's click is not the picture panel's.
    if (!w.PicturePopup.IsVisible()) w.DispatchClick(&w.PictureMenuButton, 0);
    ASSERT_TRUE(w.PicturePopup.IsVisible());
    w.OnPicturePanelClicked(&w.PictureBox, 0, 1, 1);
    EXPECT_TRUE(w.PicturePopup.IsVisible());
}

// The menu button's popup through real input: a second click on the button closes it (the focus
// moving to the button leaves it open, so the click is what closes it); Esc, a click on the
// popup and the focus going elsewhere close it too.
TEST_F(MainWindowHover, PopupRowsThroughRealInput) {
    rg_ZhuChuangKouLei& w = *window;
    ShapeBox& popup = w.ArticleOptionsPopup;
    const plat::Window button = w.ArticleMenuButton.surface().window();

    click(button, QPoint(5, 5));
    ASSERT_TRUE(popup.IsVisible());
    EXPECT_TRUE(popup.window().hasFocus());
    click(button, QPoint(6, 6));
    EXPECT_FALSE(popup.IsVisible());

    click(button, QPoint(5, 5));
    ASSERT_TRUE(popup.IsVisible());
    QTest::keyClick(widgetOf(popup.window()), Qt::Key_A);
    EXPECT_TRUE(popup.IsVisible());
    QTest::keyClick(widgetOf(popup.window()), Qt::Key_Escape);
    EXPECT_FALSE(popup.IsVisible());

    click(button, QPoint(5, 5));
    ASSERT_TRUE(popup.IsVisible());
    QWidget* popupWidget = widgetOf(popup.window());
    const QPoint free(popupWidget->width() - 3, popupWidget->height() - 3);
    ASSERT_EQ(popupWidget->childAt(free), nullptr);
    click(popup.window(), free);
    EXPECT_FALSE(popup.IsVisible());

    // The focus going to another control (a click on the keyword button, which does nothing else).
    click(button, QPoint(5, 5));
    ASSERT_TRUE(popup.IsVisible());
    w.TopicTimer.SetInterval(1000);
    click(w.KeywordButton.surface().window(), QPoint(3, 3));
    EXPECT_FALSE(popup.IsVisible());
    EXPECT_EQ(w.TopicTimer.GetInterval(), 0);
    EXPECT_FALSE(w.ArticleMenuButton.surface().window().hasFocus());
}

// The picture box closes when it loses the focus.
TEST_F(MainWindowHover, PictureBoxClosesOnFocusLoss) {
    rg_ZhuChuangKouLei& w = *window;
    givePicture(200, 100);
    moveOnto(w.PictureButton, 40, 10);
    ASSERT_TRUE(w.PictureBox.IsVisible());
    ASSERT_TRUE(w.PictureBox.window().hasFocus());
    click(w.KeywordButton.surface().window(), QPoint(3, 3));
    EXPECT_FALSE(w.PictureBox.IsVisible());
}

// The three hover states drawn at 1x and 1.5x: the result tip in its green, the language box over
// the toolbar, the picture box above "配图". With QUORELLA_UI_DUMP=prefix each state is also written
// as prefix-<state>@<factor>.png and .json for looking at.
class MainWindowHoverLook : public MainWindowHoverBase, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        open(GetParam());
    }
    void dump(const std::string& state) {
        const char* prefix = std::getenv(plat::UiDumpVariable);
        if (!prefix || !*prefix) return;
        const std::string name = std::string(prefix) + "-" + state + (GetParam() == 1.0 ? "@1x" : "@1.5x");
        EXPECT_TRUE(plat::WriteUiDump(FromUtf8(name), window->window(), window->UiDumpEntries()));
    }
    plat::ColourRef pixelAt(const plat::Window& w, int x, int y) {
        const plat::Point inForm = plat::Window::mapPoint(w, window->window(), {x, y});
        return window->window().capture().colourAt(inForm.x, inForm.y);
    }
};

TEST_P(MainWindowHoverLook, HoverStatesAreDrawn) {
    rg_ZhuChuangKouLei& w = *window;
    giveResult();
    w.ToolResultText = u"春风拂过田野，新绿一点点漫上枝头。\r\n第二行结果。";
    moveOnto(w.ResultOverwriteButton);
    ASSERT_TRUE(tipShown());
    const plat::Rect tip = w.TipBox.window().clientRect();
    EXPECT_EQ(pixelAt(w.TipBox.window(), tip.width() - 4, tip.height() - 4),
              rg_KorvaneDiShiKuang::BackColour);
    dump("tip");
    w.DispatchClick(&w.ResultDiscardButton, 0);
    ASSERT_FALSE(tipShown());

    moveOnto(w.TranslateButton, 10, 10);
    moveOnto(w.TranslateButton, 10, 10);
    clock.advance(350);
    ASSERT_TRUE(w.LanguageBox.window().isVisible());
    const plat::Window language = w.LanguageBox.visibleSurface().window();
    EXPECT_EQ(pixelAt(language, language.clientRect().width() / 2, 3), 0xEAFFEAu);
    dump("language");
    moveAway();
    clock.advance(300);
    ASSERT_FALSE(w.LanguageBox.window().isVisible());

    givePicture(640, 400);
    moveOnto(w.PictureButton, 40, 10);
    ASSERT_TRUE(w.PictureBox.IsVisible());
    EXPECT_EQ(w.SelectionPictureHeight, static_cast<int>(400 / (640.0 / w.SelectionPictureWidth)));
    const plat::Rect box = w.PictureBox.window().clientRect();
    EXPECT_EQ(pixelAt(w.PictureBox.window(), box.width() / 2, box.height() / 2), 0xC06030u);
    dump("picture");
}

INSTANTIATE_TEST_SUITE_P(Factors, MainWindowHoverLook, ::testing::Values(1.0, 1.5));

}  // namespace

// The boxes a rest of the pointer shows give the keys back as they hide: typed into the title, then
// into the box (the picture box takes them as it shows, the others when clicked), the keys typed
// once the pointer left and the box went are the title's again, not those of a window out of sight
// or of whatever lies where the box was.
TEST_F(MainWindowHover, HoverBoxesGiveTheKeysBackWhenTheyHide) {
    rg_ZhuChuangKouLei& w = *window;
    givePicture(200, 100);
    struct Case {
        const char* name;
        std::function<void()> show;
        plat::Window box;
        plat::Window face;  // where a click gives the box the keys
    };
    const Case cases[] = {
        {"keyword box", [&] { moveOnto(w.KeywordButton, 6, 6); }, w.KeywordBox.window(),
         w.KeywordBox.visibleSurface().window()},
        {"language box",
         [&] {
             moveOnto(w.TranslateButton, 10, 10);
             moveOnto(w.TranslateButton, 10, 10);
             clock.advance(350);
         },
         w.LanguageBox.window(), w.LanguageBox.visibleSurface().window()},
        {"picture box", [&] { moveOnto(w.PictureButton, 40, 10); }, w.PictureBox.window(),
         w.PictureBox.window()},
    };
    plat::EditBox& title = w.MainTitleBox.editPart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        title.setText(u"");
        title.window().setFocus();
        QTest::keyClicks(QApplication::focusWidget(), "ab");
        ASSERT_EQ(title.text(), u"ab");
        c.show();
        ASSERT_TRUE(c.box.isVisible());
        // Onto the box; the keys to it as a click on its face gives them (without opening a list).
        moveOnto(c.face, 20, 5);
        if (!c.box.holdsFormFocus()) plat::Window(c.face).setFocus();
        ASSERT_TRUE(c.box.holdsFormFocus());
        moveAway();
        clock.advance(400);
        ASSERT_FALSE(c.box.isVisible());
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, "cd");
        EXPECT_EQ(title.text(), u"abcd");
    }
}

// A box shows for a hover the user makes. "翻译" and "提问" clicked as soon as the pointer reached
// them, the pointer left there while the tool waited with the article's part of the window disabled
// (the platform goes on reporting the resting pointer) and after it is enabled again: no box shows.
// The pointer off the button and back, resting: the box shows, unless an answer's result row shows,
// which neither box may cover.
TEST_F(MainWindowHover, ABoxShowsOnlyForAHoverTheUserMakes) {
    rg_ZhuChuangKouLei& w = *window;
    struct Case {
        const char* name;
        rg_KorvaneAnNiu1& button;
        rg_KorvaneZuGeKuang1& box;
    };
    const Case cases[] = {{"翻译", w.TranslateButton, w.LanguageBox}, {"提问", w.AskButton, w.QuestionBox}};
    const plat::Window article = w.ArticleEditor.window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        moveOnto(c.button, 10, 10);
        click(c.button.surface().window(), QPoint(10, 10));
        plat::Window(article).enable(false);
        clock.advance(1000);
        plat::Window(article).enable(true);
        clock.advance(1000);
        EXPECT_FALSE(c.box.window().isVisible()) << "the box showed under the pointer left after the click";

        // A hover the user makes: off the button, back, resting.
        moveAway();
        clock.advance(200);
        moveOnto(c.button, 12, 10);
        clock.advance(1000);
        EXPECT_TRUE(c.box.window().isVisible()) << "a real hover showed nothing";
        moveAway();
        clock.advance(400);
        if (c.box.window().isVisible()) w.HideQuestionBox();
        ASSERT_FALSE(c.box.window().isVisible());

        giveResult();
        moveOnto(c.button, 10, 10);
        clock.advance(1000);
        EXPECT_FALSE(c.box.window().isVisible()) << "the box covers the result row";
        for (rg_KorvaneAnNiu1* b :
             {&w.ResultInsertButton, &w.ResultOverwriteButton, &w.ResultCopyButton, &w.ResultDiscardButton})
            b->window().show(false);
        moveAway();
        clock.advance(400);
    }
}
