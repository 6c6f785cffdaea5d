// The main window at rest on a real X server: what it draws, counted per widget, and how its
// window reaches the screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "app/main_window.h"
#include "app_test_support.h"
#include "platform/application.h"
#include "platform/timer.h"
#include "support/native_input.h"
#include "support/wait_for.h"
#include "widgets/text_measure.h"
#include "widgets/window_helpers.h"
#include "windows/input_box_frame.h"

namespace {

using test_support::widgetOf;

// Counts the paint events each widget gets while it lives, and notes when the last one came that
// `watched` (every widget without it) cares about.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(std::function<bool(QWidget*)> watched = nullptr) : watched_(std::move(watched)) {
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Paint || !object->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(object);
        ++paints[widget];
        if (!watched_ || watched_(widget)) lastWatchedPaint = std::chrono::steady_clock::now();
        return false;
    }
    std::map<QWidget*, int> paints;
    std::chrono::steady_clock::time_point lastWatchedPaint = std::chrono::steady_clock::now();

private:
    std::function<bool(QWidget*)> watched_;
};

class IdleDrawing : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "how the window reaches the screen is seen on a real X server only";
        setenv("QUORELLA_DATA_DIR", root_.c_str(), 1);
        plat::SetDpiScaleForTesting(1);
        ResetScaleByDpiForTesting();
        GlobalTextMeasureCache() = TextMeasureCache{};
        InputBoxStandInHook() = [](const WideText&, const WideText&, uint32_t) -> std::optional<int> {
            return 1;
        };
        rg_KorvaneWangYeBianJiQiLei::SetPagePathForTesting(WorkbenchEditorPage);
        window = std::make_unique<rg_ZhuChuangKouLei>();
        ASSERT_TRUE(window->CreateForm());
        // The banner's news would be fetched from the maker's web host in the middle of a test.
        if (plat::Timer* news = window->BrandBanner.NewsTimer()) news->setInterval(0);
        form = widgetOf(window->window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form, static_cast<int>(test_support::ScaledMs(5000))));
        ASSERT_TRUE(PumpUntil([this] { return window->ArticleEditor.ReadyFlag == 1; }, 60'000));
    }
    void TearDown() override {
        if (window) window->Destroy();
        window.reset();
        InputBoxStandInHook() = nullptr;
        rg_KorvaneWangYeBianJiQiLei::SetPagePathForTesting({});
        plat::SetDpiScaleForTesting(0);
        ResetScaleByDpiForTesting();
        GlobalTextMeasureCache() = TextMeasureCache{};
        unsetenv("QUORELLA_DATA_DIR");
        TempFolderTest::TearDown();
    }

    // The widget's rectangle in the form's coordinates.
    QRect inForm(QWidget* widget) const { return QRect(widget->mapTo(form, QPoint(0, 0)), widget->size()); }

    // Pumps until no widget that `watched` cares about (every widget without it) has drawn for
    // `quietMs`: what is left to draw, such as the browser view's first frames after the page is
    // ready, has reached the screen. The span scales with the time factor, as a busy machine spreads
    // those frames further apart. False when the window never comes to rest.
    static bool pumpUntilQuiet(int quietMs, std::function<bool(QWidget*)> watched = nullptr) {
        const PaintCounter counter(std::move(watched));
        const auto quiet = std::chrono::milliseconds(test_support::ScaledMs(quietMs));
        return PumpUntil([&] { return std::chrono::steady_clock::now() - counter.lastWatchedPaint >= quiet; },
                         60'000);
    }

    std::unique_ptr<rg_ZhuChuangKouLei> window;
    QWidget* form = nullptr;
};

}  // namespace

// The marquee redraws its own strip of the banner and nothing else draws; the form stays a
// surface of plain pixels, so a step of the logo sends its own rectangle to the screen instead of
// compositing the whole window with the browser view. With the marquee stopped nothing draws at
// all. The browser view is on the screen all the while.
TEST_F(IdleDrawing, AtRestOnlyTheMarqueeDraws) {
    ASSERT_NE(form->windowHandle(), nullptr);
    EXPECT_EQ(form->windowHandle()->surfaceType(), QSurface::RasterSurface);

    QWidget* banner = widgetOf(window->BrandBanner.window());
    const QRect bannerRect = inForm(banner);
    // What the start left to draw; the marquee goes on meanwhile.
    ASSERT_TRUE(pumpUntilQuiet(1000, [&](QWidget* widget) { return !bannerRect.contains(inForm(widget)); }));
    const plat::Window logo = window->BrandBanner.LogoButton.window();
    {
        PaintCounter counter;
        const int start = logo.posInParent().x;
        // 40 steps of the marquee, whichever way it goes.
        ASSERT_TRUE(PumpUntil([&] { return std::abs(logo.posInParent().x - start) >= 40; }, 20'000));
        // The logo's pixels are moved; the banner draws the strip each step uncovers.
        int bannerPaints = 0;
        for (const auto& [widget, count] : counter.paints) {
            EXPECT_TRUE(bannerRect.contains(inForm(widget)))
                << widget->metaObject()->className() << " drew " << count << " times at rest";
            bannerPaints += count;
        }
        EXPECT_GT(bannerPaints, 0) << "the marquee draws";
    }

    QTest::mouseClick(widgetOf(window->BrandBanner.LogoButton.surface().window()), Qt::RightButton, {},
                      QPoint(5, 5));
    ASSERT_EQ(window->BrandBanner.MarqueeTimer()->interval(), 0);
    ASSERT_TRUE(pumpUntilQuiet(500));  // the marquee's last step
    {
        // Nothing is left that would draw: a span (scaled) in which anything that still did would.
        PaintCounter counter;
        PumpFor(static_cast<int>(test_support::ScaledMs(2000)));
        for (const auto& [widget, count] : counter.paints)
            ADD_FAILURE() << widget->metaObject()->className() << " drew " << count << " times at rest";
    }

    // The editor's page, as the X server shows it once the browser's frames reached it: its white
    // sheet, not a black or empty hole.
    QWidget* editor = widgetOf(window->ArticleEditor.window());
    const QRect onScreen(editor->mapToGlobal(QPoint(0, 0)), editor->size());
    int white = 0;
    int samples = 0;
    (void)PumpUntil(
        [&] {
            const QImage shot =
                form->screen()
                    ->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
                    .toImage();
            white = 0;
            samples = 0;
            for (int y = shot.height() / 4; y < shot.height() * 3 / 4; y += 7)
                for (int x = shot.width() / 4; x < shot.width() * 3 / 4; x += 7, ++samples)
                    if (shot.pixelColor(x, y) == Qt::white) ++white;
            return samples > 0 && white > samples / 2;
        },
        10'000);
    ASSERT_GT(samples, 0) << "nothing read from the screen";
    EXPECT_GT(white, samples / 2) << white << " of " << samples << " samples white";
}
