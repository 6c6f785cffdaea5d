// The main window on the screen it is given: at factors 1, 1.5 and 2 the form lies inside the work
// area with its frame (a design size that does not fit is shrunk to it), every shown control's
// centre finds the control, the "⌄" buttons' popups open inside the form, the banner keeps its
// items whole and apart, and the enlarged editor shows the article. The app_form_fit_* tests run
// these on real X screens of 1920 x 1200 and 1366 x 768.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app_test_support.h"
#include "platform/font.h"
#include "platform/forms.h"
#include "platform/timer.h"
#include "platform/ui_dump.h"
#include "support/page_wait_environment.h"
#include "tests/app/relay_window_fixture.h"
#include "util/text_codec.h"
#include "widgets/control_states.h"
#include "widgets/font_description.h"

namespace {

QWidget* Native(const plat::Window& window) {
    return static_cast<QWidget*>(window.nativeWidget());
}

// `inner` lies wholly inside `outer`; both in screen coordinates.
bool Within(const QRect& inner, const plat::Rect& outer) {
    return inner.left() >= outer.left && inner.top() >= outer.top && inner.right() < outer.right &&
           inner.bottom() < outer.bottom;
}

QRect OnScreen(const plat::Window& window) {
    QWidget* widget = Native(window);
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

std::string Describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

bool Apart(const QRect& a, const QRect& b) {
    return !a.intersects(b);
}

// What the screen shows in a rectangle of screen coordinates: the X server's pixels on a real
// screen, the backing store's offscreen.
QImage ScreenPixels(const QRect& r) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// How many pixels of its own drawing (all but white) a window has, and how many of them `shown`,
// the screen's pixels of `shownRect`, shows where the window lies.
std::pair<int, int> InkShown(const plat::Window& window, const QImage& shown, const QRect& shownRect) {
    const QRect r = OnScreen(window);
    const QImage own = Native(window)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::pair<int, int> inkAndShown{0, 0};
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            if (own.pixel(x, y) == qRgb(255, 255, 255)) continue;
            ++inkAndShown.first;
            const QPoint at = r.topLeft() - shownRect.topLeft() + QPoint(x, y);
            inkAndShown.second += shown.valid(at) && shown.pixel(at) == own.pixel(x, y);
        }
    return inkAndShown;
}

// Pumps until the screen shows the window's own drawing where the window lies: a real click there
// lands on it. False when the time is up first.
bool ShowsItsOwnDrawing(const plat::Window& window) {
    return PumpUntil(
        [&window] {
            const QRect r = OnScreen(window);
            const auto [ink, inkShown] = InkShown(window, ScreenPixels(r), r);
            return ink > 0 && inkShown * 100 >= ink * 98;
        },
        10'000);
}

class FormFit : public RelayWindowTest {
protected:
    void Close() {
        fake.reset();
        w->Destroy();
        ProcessPendingMessages();
        w.reset();
        relay.reset();
    }

    // A click of a mouse button at the centre of a window, once the screen shows it there: on a real
    // X server the pointer goes there and clicks (xdotool), so the click lands on whatever shows
    // there; elsewhere the platform's own hit test picks the widget. The caller waits for what the
    // click does.
    static void ClickOnScreen(const plat::Window& window, Qt::MouseButton button) {
        ASSERT_TRUE(ShowsItsOwnDrawing(window)) << "not on the screen";
        const QPoint at = OnScreen(window).center();
        if (QGuiApplication::platformName() == "xcb" && std::system("command -v xdotool > /dev/null") == 0) {
            const std::string command = "xdotool mousemove --sync " + std::to_string(at.x()) + " " +
                                        std::to_string(at.y()) + " click " +
                                        (button == Qt::RightButton ? "3" : "1");
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            return;
        }
        QWidget* target = QApplication::widgetAt(at);
        ASSERT_NE(target, nullptr) << at.x() << "," << at.y();
        QTest::mouseClick(target, button, {}, target->mapFromGlobal(at));
    }
    // The pointer off the banner and the editor, so that no hover look or tooltip stays; the reads
    // that follow wait for the screen to show the looks without it.
    static void PointerAway(QWidget* form) {
        if (QGuiApplication::platformName() != "xcb" || std::system("command -v xdotool > /dev/null") != 0)
            return;
        const QPoint at = form->mapToGlobal(QPoint(form->width() - 2, form->height() - 2));
        const std::string command =
            "xdotool mousemove --sync " + std::to_string(at.x()) + " " + std::to_string(at.y());
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
};

TEST_F(FormFit, FormLiesInsideTheWorkAreaWithEveryControlReachable) {
    const plat::Rect area = plat::WorkArea();
    ASSERT_GT(area.width(), 0);
    for (const double factor : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE("factor " + std::to_string(factor) + " on " + std::to_string(area.width()) + "x" +
                     std::to_string(area.height()));
        GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
        Open(test_support::RelayConfigJson(), factor);
        if (HasFatalFailure()) return;
        QWidget* form = Native(w->window());
        // Placed and framed by the window manager, where there is one, before it is shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form, static_cast<int>(test_support::ScaledMs(5000))));
        EXPECT_TRUE(Within(form->frameGeometry(), area)) << Describe(form->frameGeometry());
        // A design size that fits is kept.
        const plat::FrameMargins frame = plat::ExpectedFormFrame();
        if (w->DefaultWidth() + frame.left + frame.right <= area.width()) {
            EXPECT_EQ(form->width(), w->DefaultWidth());
        }
        if (w->DefaultHeight() + frame.top + frame.bottom <= area.height()) {
            EXPECT_EQ(form->height(), w->DefaultHeight());
        }

        // The rows above the editor keep their height whatever the form's: at factor 2 a 1366 x 768
        // screen (a form 736 pixels high) leaves the editor, and the tool row along its bottom, no
        // room. That screen is the one case where this is known to happen.
        const int editorHeight = w->ArticleEditor.window().windowRect().height();
        const int toolRowHeight = w->PictureButton.window().windowRect().height();
        if (editorHeight < toolRowHeight) {
            EXPECT_TRUE(factor >= 2.0 && area.height() < 900) << "editor " << editorHeight;
            fake.reset();
            w->Destroy();
            ProcessPendingMessages();
            w.reset();
            relay.reset();
            continue;
        }

        const std::vector<plat::UiDumpEntry> entries = w->UiDumpEntries();
        const std::map<WideText, WideText> covered = plat::CoveredControls(w->window(), entries);
        for (const auto& [name, by] : covered)
            ADD_FAILURE() << ToUtf8(name) << " is covered by \"" << ToUtf8(by) << "\"";
        const QRect client(form->mapToGlobal(QPoint(0, 0)), form->size());
        const plat::Rect clientRect{client.left(), client.top(), client.left() + client.width(),
                                    client.top() + client.height()};
        for (const plat::UiDumpEntry& entry : entries) {
            // Shown, its parents included.
            if (!entry.window.exists() || !Native(entry.window)->isVisible()) continue;
            const QRect r = OnScreen(entry.window);
            if (r.isEmpty()) continue;
            EXPECT_TRUE(Within(r, clientRect)) << ToUtf8(entry.name) << " at " << Describe(r);
        }

        // The popups of the menu buttons open inside the form.
        const std::vector<std::pair<rg_KorvaneAnNiu1*, ShapeBox*>> menus = {
            {&w->TopicMenuButton, &w->TopicOptionsPopup},
            {&w->RequirementsMenuButton, &w->RequirementsOptionsPopup},
            {&w->ArticleMenuButton, &w->ArticleOptionsPopup},
            // Not PicturePopup: it opens inside the editor, which in a form much lower than its
            // design height (1.5 on 1366 x 768, 2 on 1920 x 1200) is lower than the popup.
        };
        for (const auto& [button, popup] : menus) {
            Click(*button);
            ASSERT_TRUE(popup->IsVisible());
            const QRect r = OnScreen(popup->window());
            EXPECT_TRUE(Within(r, clientRect)) << "popup at " << Describe(r);
            popup->Show(false);
            ProcessPendingMessages();
        }

        fake.reset();
        w->Destroy();
        ProcessPendingMessages();
        w.reset();
        relay.reset();
    }
    GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
}

// The left pane shown by its banner button on a form lower than its design (factor 1.5 on a
// 1920 x 1080 screen): its last panel gives up the empty room between its row of boxes and its
// link, so the link stays on the form, below the boxes, and the pointer reaches it. A form too low
// even for that row (factor 2, or 1.5 on 1366 x 768) leaves the panel as built.
TEST_F(FormFit, TheLeftPanesLinkStaysOnALowerForm) {
    const plat::Rect area = plat::WorkArea();
    for (const double factor : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE("factor " + std::to_string(factor) + " on " + std::to_string(area.width()) + "x" +
                     std::to_string(area.height()));
        GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
        Open(test_support::RelayConfigJson(), factor);
        if (HasFatalFailure()) return;
        QWidget* form = Native(w->window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form, static_cast<int>(test_support::ScaledMs(5000))));
        ClickOnScreen(w->BrandBanner.CustomButton(2).window(), Qt::LeftButton);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(PumpUntil([this] { return Native(w->TutorialLink.window())->isVisible(); }, 10'000))
            << "the left pane never showed";
        const QRect client(form->mapToGlobal(QPoint(0, 0)), form->size());
        const plat::Rect clientRect{client.left(), client.top(), client.left() + client.width(),
                                    client.top() + client.height()};
        const QRect panel = OnScreen(w->ArticleRequirementsPanel.window());
        const QRect boxes = OnScreen(w->WordCountBox.window());
        const QRect link = OnScreen(w->TutorialLink.window());
        if (client.bottom() - boxes.bottom() < link.height()) {
            Close();
            continue;
        }
        EXPECT_TRUE(Within(panel, clientRect)) << "panel at " << Describe(panel);
        EXPECT_TRUE(Within(link, clientRect)) << "link at " << Describe(link);
        EXPECT_GE(link.top(), boxes.bottom())
            << "link at " << Describe(link) << ", boxes at " << Describe(boxes);
        const std::map<WideText, WideText> covered = plat::CoveredControls(w->window(), w->UiDumpEntries());
        EXPECT_EQ(covered.count(u"TutorialLink"), 0u);
        Close();
    }
    GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
}

// The banner in a form fitted to the screen: a real right click on the logo stops the marquee;
// every item (the picture buttons with their links, the logo, the custom items) lies inside the
// banner, left to right and apart from the others, its caption fits, and the screen shows its
// own drawing there: nothing covers it. At factor 2 on a screen narrower than 1920 the fixed items
// and the custom captions alone are wider than the banner: there the logo leaves and the custom
// items stay in order, apart and uncovered, narrower than their captions.
TEST_F(FormFit, BannerKeepsEveryItemWholeAndApart) {
    const plat::Rect area = plat::WorkArea();
    for (const double factor : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE("factor " + std::to_string(factor) + " on " + std::to_string(area.width()) + "x" +
                     std::to_string(area.height()));
        GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
        Open(test_support::RelayConfigJson(), factor);
        if (HasFatalFailure()) return;
        rg_KorvanePinPaiHengFuLei1& banner = w->BrandBanner;
        if (plat::Timer* news = banner.NewsTimer()) news->setInterval(0);
        QWidget* form = Native(w->window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form, static_cast<int>(test_support::ScaledMs(5000))));

        const bool crowded = factor > 1.5 && area.width() < 1920;
        ASSERT_EQ(banner.LogoButton.window().isVisible(), !crowded);
        if (!crowded) {
            ASSERT_EQ(banner.MarqueeTimer()->interval(), 20);
            ClickOnScreen(banner.LogoButton.window(), Qt::RightButton);
            EXPECT_TRUE(PumpUntil([&banner] { return banner.MarqueeTimer()->interval() == 0; }, 5000));
            const int stoppedAt = banner.LogoButton.window().posInParent().x;
            // Ten of the marquee's 20 ms steps, scaled: a span in which a marquee still going moves.
            PumpFor(static_cast<int>(test_support::ScaledMs(200)));
            EXPECT_EQ(banner.LogoButton.window().posInParent().x, stoppedAt);
        }
        PointerAway(form);

        const QRect bannerRect = OnScreen(banner.window());
        std::vector<std::pair<std::string, plat::Window>> items = {
            {"疑点说明", banner.AboutButton.window()},   {"疑点说明 link", banner.AboutLink.window()},
            {"联系客服", banner.ContactButton.window()}, {"联系客服 link", banner.ContactLink.window()},
            {"软件主页", banner.HomeButton.window()},    {"软件主页 link", banner.HomeLink.window()},
            {"最新推荐", banner.NewsButton.window()},    {"最新推荐 link", banner.NewsLink.window()},
        };
        if (!crowded) items.push_back({"logo", banner.LogoButton.window()});
        for (int i = 3; i >= 0; --i) {
            if (!banner.CustomButton(i).WindowExists()) continue;
            const std::string caption = ToUtf8(banner.CustomLink(i).GetText());
            items.push_back({caption, banner.CustomButton(i).window()});
            items.push_back({caption + " link", banner.CustomLink(i).window()});
        }
        ASSERT_EQ(items.size(), (crowded ? 8u : 9u) + 8u);
        // The screen shows the item's own drawing: its ink where it draws it.
        const auto inkOf = [&bannerRect](const plat::Window& window, const QImage& shown) {
            return InkShown(window, shown, bannerRect);
        };
        // The X server shows the last drawing (the hover looks gone with the pointer) once it has
        // caught up with the program.
        QImage shown;
        (void)PumpUntil(
            [&] {
                shown = ScreenPixels(bannerRect);
                return std::all_of(items.begin(), items.end(), [&](const auto& item) {
                    const auto [ink, inkShown] = inkOf(item.second, shown);
                    return inkShown * 100 >= ink * 98;
                });
            },
            5000);
        ASSERT_FALSE(shown.isNull());
        int lastLeft = bannerRect.left();
        for (size_t i = 0; i < items.size(); ++i) {
            const auto& [name, window] = items[i];
            ASSERT_TRUE(window.isVisible()) << name;
            const QRect r = OnScreen(window);
            EXPECT_TRUE(bannerRect.contains(r)) << name << " at " << Describe(r);
            EXPECT_GE(r.left(), lastLeft) << name;
            lastLeft = r.left();
            for (size_t j = 0; j < i; ++j)
                EXPECT_TRUE(Apart(r, OnScreen(items[j].second))) << name << " on " << items[j].first;
            const auto [ink, inkShown] = inkOf(window, shown);
            EXPECT_GT(ink, 30) << name;
            EXPECT_GE(inkShown * 100, ink * 98) << name << ": " << inkShown << " of " << ink;
        }
        std::vector<BannerLink*> links = {&banner.AboutLink, &banner.ContactLink, &banner.HomeLink,
                                          &banner.NewsLink};
        if (!crowded)
            for (int i = 0; i < 4; ++i) links.push_back(&banner.CustomLink(i));
        for (BannerLink* link : links) {
            const int caption = plat::TextExtent(FontSpecFromDescription(link->font), link->GetText()).width;
            EXPECT_LE(caption, link->window().clientRect().width()) << ToUtf8(link->GetText());
        }
        Close();
    }
    GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
}

// "扩大编辑区", clicked where the screen shows it, gives the editor the whole client area below the
// banner, also where the rows above the editor leave it little room; the article shows there in
// grey levels of its text, and a drag over it selects it.
TEST_F(FormFit, EnlargedEditorShowsTheArticle) {
    const plat::Rect area = plat::WorkArea();
    rg_KorvaneWangYeBianJiQiLei::SetPagePathForTesting(WorkbenchEditorPage);
    for (const double factor : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE("factor " + std::to_string(factor) + " on " + std::to_string(area.width()) + "x" +
                     std::to_string(area.height()));
        GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
        Open(test_support::RelayConfigJson(), factor);
        if (HasFatalFailure()) break;
        if (plat::Timer* news = w->BrandBanner.NewsTimer()) news->setInterval(0);
        QWidget* form = Native(w->window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form, static_cast<int>(test_support::ScaledMs(5000))));
        ASSERT_TRUE(PumpUntil([this] { return w->ArticleEditor.ReadyFlag == 1; }, 60'000))
            << "page never ready";
        ASSERT_EQ(w->EditorEnlarged, 0);
        ASSERT_EQ(w->BrandBanner.CustomLink(1).GetText(), u"扩大编辑区");

        ClickOnScreen(w->BrandBanner.CustomButton(1).window(), Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([this] { return w->EditorEnlarged == 1; }, 5000));
        EXPECT_EQ(w->BrandBanner.CustomLink(1).GetText(), u"恢复编辑区");
        const plat::Rect client = w->window().clientRect();
        const int bannerHeight = w->BrandBanner.window().windowRect().height();
        const plat::Window editor = w->ArticleEditor.window();
        EXPECT_EQ(editor.parent(), w->window());
        EXPECT_EQ(editor.posInParent().x, 0);
        EXPECT_EQ(editor.posInParent().y, bannerHeight - 1);
        EXPECT_EQ(editor.windowRect().width(), client.width());
        EXPECT_EQ(editor.windowRect().height(), client.height() - bannerHeight);

        const WideText sentence = u"月背采样返回任务圆满成功，人类首次带回月球背面样品。";
        WideText html;
        for (int i = 0; i < 6; ++i) html += u"<p>" + sentence + u"</p>";
        w->ArticleEditor.SetHtml(html);
        ASSERT_TRUE(PumpUntil(
            [&] { return w->ArticleEditor.GetHtml().value_or(WideText{}).contains(sentence); }, 30'000));
        // Where the page shows the first paragraph, in the editor's pixels, once a busy page answers.
        std::string numbers;
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_TRUE(PumpUntil(
            [&] {
                numbers = ToUtf8(w->ArticleEditor.Browser.runScript(
                    u"(function(){var f=document.querySelector('.ke-edit-iframe');var "
                    u"p=f.contentDocument.body."
                    u"querySelector('p');var a=f.getBoundingClientRect();var b=p.getBoundingClientRect();"
                    u"return [a.left+b.left,a.top+b.top,b.width,b.height].map(Math.round).join(',');})();"));
                return std::sscanf(numbers.c_str(), "\"%d,%d,%d,%d\"", &x, &y, &width, &height) == 4;
            },
            30'000))
            << numbers;
        QWidget* view = Native(w->ArticleEditor.Browser.window());
        const QRect paragraph(
            view->mapToGlobal(QPoint(static_cast<int>(x * factor), static_cast<int>(y * factor))),
            QSize(static_cast<int>(width * factor), static_cast<int>(height * factor)));
        const QRect editorOnScreen = OnScreen(editor);
        ASSERT_TRUE(editorOnScreen.contains(paragraph))
            << Describe(paragraph) << " in " << Describe(editorOnScreen);
        // Below the tool row's top: the row covers the editor's bottom.
        ASSERT_LT(paragraph.bottom(), OnScreen(w->PictureButton.window()).top());
        PointerAway(form);
        ASSERT_TRUE(PumpUntil(
            [&] {
                const QImage text = ScreenPixels(paragraph);
                std::set<int> greys;
                int dark = 0;
                for (int py = 0; py < text.height(); ++py)
                    for (int px = 0; px < text.width(); ++px) {
                        const int grey = qGray(text.pixel(px, py));
                        greys.insert(grey);
                        dark += grey < 128;
                    }
                return greys.size() >= 8 && dark > paragraph.width() / 2;
            },
            20'000))
            << "no text in " << Describe(paragraph);

        // A drag across the first line selects its text.
        if (QGuiApplication::platformName() == "xcb" && std::system("command -v xdotool > /dev/null") == 0) {
            const QPoint from(paragraph.left() + 2, paragraph.top() + paragraph.height() / 2);
            const QPoint to(paragraph.left() + paragraph.width() / 2, from.y());
            const std::string drag = "xdotool mousemove --sync " + std::to_string(from.x()) + " " +
                                     std::to_string(from.y()) + " mousedown 1 mousemove --sync " +
                                     std::to_string(to.x()) + " " + std::to_string(to.y()) + " mouseup 1";
            ASSERT_EQ(std::system(drag.c_str()), 0);
            WideText selected;
            EXPECT_TRUE(PumpUntil(
                [&] {
                    selected = w->ArticleEditor.Browser.runScript(
                        u"document.querySelector('.ke-edit-iframe').contentWindow.getSelection().toString()"
                        u";");
                    return selected.size() > 4;
                },
                10'000))
                << ToUtf8(selected);
            EXPECT_TRUE(sentence.contains(selected.substr(1, 2))) << ToUtf8(selected);
        }
        Close();
    }
    rg_KorvaneWangYeBianJiQiLei::SetPagePathForTesting({});
    GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
}

}  // namespace
