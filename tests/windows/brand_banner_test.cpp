// The brand banner's children, layout, marquee, links, usage notes and branding.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QPaintEvent>
#include <QTextDocument>

#include "banner_test_support.h"
#include "platform/font.h"
#include "platform/resources.h"
#include "support/platform_test_application.h"
#include "support/time_factor.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"
#include "widgets/font_description.h"
#include "windows/input_box_frame.h"
#include "windows/maker_web_host.h"
#include "windows/text_view_hook.h"

using namespace banner_test;

namespace {

constexpr const char16_t* Title = u"Korvane·Quorella v[版本名称] 支持 DeepSeek";

// A shown form with a fake outside world and a virtual clock; the news host refuses connections.
struct BannerFixture : ::testing::Test {
    GlobalsGuard globals;
    plat::FakeOutsideWorld world;
    plat::VirtualClock clock;
    plat::Window form;
    BannerEvents events;

    void SetUp() override {
        MakerWebHostAddress = u"http://127.0.0.1:1/";
        rg_KorvanePinPaiHengFuLei1::MarqueeRightwards = true;
        form = plat::Window::createForm(1600, 400, nullptr);
        form.setText(Title);
        form.show(true);
    }
    void TearDown() override { form.destroy(); }

    bool create(rg_KorvanePinPaiHengFuLei1& banner, int width = 1322) {
        events.bindAll(banner);
        return banner.Create(form, 0, 0, width, 91, 169);
    }
};

// The paint events of every widget, with the region each asked for.
class PaintRecorder : public QObject {
public:
    PaintRecorder() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }
    std::vector<std::pair<QObject*, QRect>> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            paints.emplace_back(watched, static_cast<QPaintEvent*>(event)->region().boundingRect());
        return false;
    }
};

void Press(const plat::Window& window, Qt::MouseButton button) {
    QTest::mousePress(widgetOf(window), button, {}, QPoint(5, 5));
    QTest::mouseRelease(widgetOf(window), button, {}, QPoint(5, 5));
}

}  // namespace

// Every child stands where the table puts it, with its text and tooltip; the parent's title gets
// its version and the Created event comes first.
TEST_F(BannerFixture, ChildrenTextsTipsAndTitle) {
    rg_KorvanePinPaiHengFuLei1 banner;
    ASSERT_TRUE(create(banner));
    EXPECT_EQ(events.created, 1);
    EXPECT_EQ(form.text(), u"Korvane·Quorella v" + ProgramVersionText + u" 支持 DeepSeek");
    EXPECT_EQ(banner.window().clientRect().height(), 93);

    struct Case {
        int id;
        int x, y, width, height;
        const char16_t* tip;
    };
    const Case cases[] = {
        {101, 212, 66, 96, 22, u"进入软件主页可以查看最新版本"},
        {102, 9, 66, 96, 22, u"显示有关软件的使用说明"},
        {103, 112, 66, 96, 22, u"使用QQ联系客服"},
        {106, 467, 8, 210, 70, u"点击进入官网首页"},
        {107, 212, 1, 96, 64, u"进入软件主页可以查看最新版本"},
        {108, 112, 1, 96, 64, u"使用QQ联系客服"},
        {109, 9, 1, 96, 64, u"显示有关软件的使用说明"},
        {112, 314, 66, 96, 22, u"最新推荐包括官方新出软件、升级记录等信息。"},
        {113, 314, 1, 96, 64, u"最新推荐包括官方新出软件、升级记录等信息。"},
    };
    for (const Case& c : cases) {
        // The logo lies on a layer of its own, in the banner's coordinates.
        const plat::Window child = c.id == rg_KorvanePinPaiHengFuLei1::LogoButtonId
                                       ? banner.LogoButton.window()
                                       : banner.window().findChild(c.id);
        ASSERT_TRUE(child.exists()) << c.id;
        EXPECT_EQ(child.id(), c.id);
        const plat::Point at = plat::Window::mapPoint(child, banner.window(), {0, 0});
        EXPECT_EQ(at.x, c.x) << c.id;
        EXPECT_EQ(at.y, c.y) << c.id;
        EXPECT_EQ(child.clientRect().width(), c.width) << c.id;
        EXPECT_EQ(child.clientRect().height(), c.height) << c.id;
        EXPECT_TRUE(child.isVisible()) << c.id;
    }
    EXPECT_EQ(banner.HomeLink.GetText(), u"软件主页");
    EXPECT_EQ(banner.AboutLink.GetText(), u"疑点说明");
    EXPECT_EQ(banner.NewsLink.GetText(), u"最新推荐");
    EXPECT_EQ(banner.NewsLink.GetAddress(), u"http://127.0.0.1:1/NewsInfo/");
    EXPECT_EQ(banner.LogoButton.GetTip(), u"点击进入官网首页");
    EXPECT_EQ(banner.NewsButton.GetTip(), u"最新推荐包括官方新出软件、升级记录等信息。");
    // The left marker is there and invisible; the separator lies under the pictures.
    EXPECT_EQ(leftOf(banner.LeftMarker()), 413);
    EXPECT_FALSE(banner.LeftMarker().isVisible());
    EXPECT_EQ(banner.Separator().posInParent().y, 91);
    EXPECT_EQ(banner.Separator().clientRect().width(), 1322);
    // Both timers run: the marquee at 20 ms, the news after 2 s.
    EXPECT_EQ(banner.MarqueeTimer()->interval(), 20);
    EXPECT_EQ(banner.NewsTimer()->interval(), 2000);
    EXPECT_EQ(form.text().indexOf(u"[版本名称]"), -1);
    // An item without an icon is not made.
    for (int item = 0; item < 4; ++item) {
        EXPECT_FALSE(banner.CustomButton(item).WindowExists()) << item;
        EXPECT_FALSE(banner.CustomLink(item).WindowExists()) << item;
    }

    // Drawn: the logo's picture on white, the sunken line's shadow row under everything.
    const plat::Bitmap picture = banner.window().capture();
    int logoInk = 0;
    for (int y = 8; y < 78; ++y)
        for (int x = 467; x < 677; ++x) logoInk += picture.colourAt(x, y) != 0xFFFFFF;
    EXPECT_GT(logoInk, 500);
    EXPECT_EQ(picture.colourAt(460, 40), 0xFFFFFFu);
    EXPECT_EQ(picture.colourAt(700, 91), 0xA0A0A0u);
    EXPECT_EQ(picture.colourAt(700, 92), 0xFFFFFFu);
    banner.Destroy();
}

// The main window's four custom items line up from the right edge, 10 pixels in; a resize moves
// them along.
TEST_F(BannerFixture, CustomItemsFollowTheRightEdge) {
    rg_KorvanePinPaiHengFuLei1 banner;
    ConfigureLikeMainWindow(banner);
    ASSERT_TRUE(create(banner));
    struct Case {
        int width;
        int x1, x2, x3, x4;
    };
    const Case cases[] = {
        {1322, 1162, 1012, 862, 712}, {1500, 1340, 1190, 1040, 890}, {1322, 1162, 1012, 862, 712}};
    for (const Case& c : cases) {
        plat::Window window = banner.window();
        window.moveSize(plat::KeepPosition, plat::KeepPosition, c.width, 300);
        EXPECT_EQ(window.clientRect().height(), 93) << c.width;
        EXPECT_EQ(banner.Separator().clientRect().width(), c.width);
        EXPECT_EQ(leftOf(banner.CustomButton(0).window()), c.x1) << c.width;
        EXPECT_EQ(leftOf(banner.CustomButton(1).window()), c.x2) << c.width;
        EXPECT_EQ(leftOf(banner.CustomButton(2).window()), c.x3) << c.width;
        EXPECT_EQ(leftOf(banner.CustomButton(3).window()), c.x4) << c.width;
        EXPECT_EQ(leftOf(banner.CustomLink(2).window()), c.x3) << c.width;
        EXPECT_EQ(leftOf(banner.CustomLink(3).window()), c.x4) << c.width;
    }
    EXPECT_EQ(banner.CustomButton(0).window().clientRect().width(), 150);
    EXPECT_EQ(banner.CustomButton(0).window().clientRect().height(), 64);
    EXPECT_EQ(banner.CustomLink(0).window().posInParent().y, 66);
    EXPECT_EQ(banner.CustomLink(0).window().clientRect().height(), 22);
    EXPECT_EQ(banner.CustomLink(1).GetText(), u"扩大编辑区");
    EXPECT_EQ(banner.CustomLink(1).GetTextColour(), 0xFF0090u);
    // The icon is the resource's SVG at 52 x 52 on white.
    EXPECT_EQ(banner.CustomButton(1).stateBitmaps.normal.width(), 52);
    EXPECT_EQ(banner.CustomButton(1).stateBitmaps.normal.height(), 52);

    // Without the custom-layout flag the items stay where they were made.
    banner.CustomLayout = 0;
    plat::Window window = banner.window();
    window.moveSize(plat::KeepPosition, plat::KeepPosition, 1400, plat::KeepSize);
    EXPECT_EQ(leftOf(banner.CustomButton(0).window()), 1162);
    banner.Destroy();
}

// The rule that shares a narrow banner: the logo's spare road, then the gaps, then the items'
// widths in proportion to what each can give above its least, then the logo's width; then the
// logo leaves; last of all the items get narrower than their least widths, still apart.
TEST(BrandBannerRow, NarrowBannersGiveWayInOrder) {
    // The road from 400, a logo 200 wide (100 at least), gaps of 10 (2 at least), three items 150
    // wide that can give 80, 50 and 90 pixels.
    BannerRowRequest request;
    request.roadLeft = 400;
    request.logoWidth = 200;
    request.leastLogoWidth = 100;
    request.gap = 10;
    request.leastGap = 2;
    request.widths = {150, 150, 150};
    request.leastWidths = {70, 100, 60};
    const auto fitAt = [&](int width) {
        request.clientWidth = width;
        return FitBannerRow(request);
    };
    const auto check = [&](const BannerRowFit& fit, int width) {
        // Right to left, apart, inside the banner, right of the road.
        ASSERT_EQ(fit.x.size(), 3u) << width;
        int right = width - fit.margin;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(fit.x[i] + fit.widths[i], right) << width;
            right = fit.x[i];
        }
        EXPECT_LE(fit.x[0] + fit.widths[0], width);
        const int road = fit.logoShown ? fit.logoWidth : 0;
        EXPECT_GE(fit.x[2] - fit.roadGap, request.roadLeft + road) << width;
    };

    // Room to spare: the design layout, the items 10 pixels from the right edge.
    for (const int width : {1300, 1070}) {
        const BannerRowFit fit = fitAt(width);
        check(fit, width);
        EXPECT_EQ(fit.widths, (std::vector<int>{150, 150, 150})) << width;
        EXPECT_EQ(fit.x, (std::vector<int>{width - 160, width - 310, width - 460})) << width;
        EXPECT_EQ(fit.roadGap, 10);
        EXPECT_EQ(fit.margin, 10);
        EXPECT_EQ(fit.logoWidth, 200);
        EXPECT_TRUE(fit.logoShown);
    }
    // 16 pixels short: the two gaps give them, down to 2 each.
    {
        const BannerRowFit fit = fitAt(1054);
        check(fit, 1054);
        EXPECT_EQ(fit.roadGap, 2);
        EXPECT_EQ(fit.margin, 2);
        EXPECT_EQ(fit.widths, (std::vector<int>{150, 150, 150}));
    }
    // 110 more: the items give 80 : 50 : 90 of their 220 spare pixels.
    {
        const BannerRowFit fit = fitAt(944);
        check(fit, 944);
        EXPECT_EQ(fit.roadGap, 2);
        EXPECT_EQ(fit.widths, (std::vector<int>{110, 125, 105}));
        EXPECT_EQ(fit.logoWidth, 200);
    }
    // Items at their least widths; then the logo narrows to its least.
    {
        BannerRowFit fit = fitAt(834);
        check(fit, 834);
        EXPECT_EQ(fit.widths, (std::vector<int>{70, 100, 60}));
        EXPECT_EQ(fit.logoWidth, 200);
        fit = fitAt(734);
        check(fit, 734);
        EXPECT_EQ(fit.logoWidth, 100);
        EXPECT_TRUE(fit.logoShown);
    }
    // No road for the least logo: it leaves, and the items take back what they can.
    {
        const BannerRowFit fit = fitAt(733);
        check(fit, 733);
        EXPECT_FALSE(fit.logoShown);
        EXPECT_EQ(fit.roadGap, 2);
        EXPECT_EQ(fit.widths, (std::vector<int>{105, 123, 101}));
    }
    // Narrower than the items' least widths: narrower still, in order and apart.
    {
        const BannerRowFit fit = fitAt(600);
        check(fit, 600);
        EXPECT_FALSE(fit.logoShown);
        EXPECT_EQ(fit.roadGap, 2);
        EXPECT_EQ(fit.widths, (std::vector<int>{59, 85, 52}));
    }
}

// A real banner narrower than its items want, as the main window makes it: every item keeps its
// caption and icon whole and clickable, in order and apart, the logo drifts inside its road, and
// the design layout comes back when the banner is wide again.
TEST_F(BannerFixture, NarrowBannerKeepsEveryItemWholeAndApart) {
    rg_KorvanePinPaiHengFuLei1 banner;
    ConfigureLikeMainWindow(banner);
    banner.SetCustomButton4Text(u"已连接");
    ASSERT_TRUE(create(banner));
    banner.SetContactNumber(u"800012345");
    banner.NewsTimer()->setInterval(0);
    const auto rectOf = [](const plat::Window& w) {
        const plat::Point p = w.posInParent();
        return plat::Rect{p.x, p.y, p.x + w.clientRect().width(), p.y + w.clientRect().height()};
    };
    const auto apart = [](const plat::Rect& a, const plat::Rect& b) {
        return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
    };
    struct Case {
        int width;
        bool logoNarrowed;
        bool logoShown;
    };
    // 1322 is the banner of a form at its design width; the items want 1243 pixels.
    const Case cases[] = {
        {1243, false, true}, {1100, false, true}, {950, false, true}, {860, true, true}, {760, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        plat::Window(banner.window())
            .moveSize(plat::KeepPosition, plat::KeepPosition, c.width, plat::KeepSize);
        ASSERT_EQ(banner.window().clientRect().width(), c.width);
        const plat::Rect logo = rectOf(banner.LogoButton.window());
        EXPECT_EQ(banner.LogoButton.window().isVisible(), c.logoShown);
        if (c.logoShown) {
            EXPECT_EQ(logo.width() < 210, c.logoNarrowed);
        }
        std::vector<std::pair<std::string, plat::Window>> items = {
            {"about", banner.AboutButton.window()},     {"about link", banner.AboutLink.window()},
            {"contact", banner.ContactButton.window()}, {"contact link", banner.ContactLink.window()},
            {"home", banner.HomeButton.window()},       {"home link", banner.HomeLink.window()},
            {"news", banner.NewsButton.window()},       {"news link", banner.NewsLink.window()},
        };
        if (c.logoShown) items.push_back({"logo", banner.LogoButton.window()});
        for (int i = 3; i >= 0; --i) {
            items.push_back({"custom " + std::to_string(i + 1), banner.CustomButton(i).window()});
            items.push_back({"custom link " + std::to_string(i + 1), banner.CustomLink(i).window()});
        }
        const plat::Bitmap shown = banner.window().capture();
        int lastLeft = -1;
        for (size_t i = 0; i < items.size(); ++i) {
            const auto& [name, window] = items[i];
            const plat::Rect r = rectOf(window);
            EXPECT_TRUE(r.left >= 0 && r.right <= c.width && r.width() > 0) << name;
            // Left to right in the banner's order (a link stands under its button).
            EXPECT_GE(r.left, lastLeft) << name;
            lastLeft = r.left;
            for (size_t j = 0; j < i; ++j)
                EXPECT_TRUE(apart(r, rectOf(items[j].second))) << name << " / " << items[j].first;
            // What the banner shows there is the item's own drawing: nothing covers it.
            const plat::Bitmap own = window.capture();
            int differing = 0;
            int ink = 0;
            for (int y = 0; y < own.height(); ++y)
                for (int x = 0; x < own.width(); ++x) {
                    differing += own.colourAt(x, y) != shown.colourAt(r.left + x, r.top + y);
                    ink += own.colourAt(x, y) != 0xFFFFFF;
                }
            EXPECT_EQ(differing, 0) << name;
            EXPECT_GT(ink, 20) << name;
        }
        // Every caption fits its link.
        for (BannerLink* link :
             {&banner.AboutLink, &banner.ContactLink, &banner.HomeLink, &banner.NewsLink,
              &banner.CustomLink(0), &banner.CustomLink(1), &banner.CustomLink(2), &banner.CustomLink(3)}) {
            const int caption = plat::TextExtent(FontSpecFromDescription(link->font), link->GetText()).width;
            EXPECT_LE(caption, link->window().clientRect().width()) << ToUtf8(link->GetText());
        }
        // The marquee stays in its road: never on the news item or the leftmost custom item.
        if (c.logoShown) {
            for (int tick = 0; tick < 200; ++tick) {
                clock.advance(20);
                const plat::Rect now = rectOf(banner.LogoButton.window());
                ASSERT_TRUE(apart(now, rectOf(banner.NewsButton.window())) &&
                            apart(now, rectOf(banner.CustomButton(3).window())))
                    << "tick " << tick << " at " << now.left;
            }
        }
    }

    // Wide again: the design layout.
    plat::Window(banner.window()).moveSize(plat::KeepPosition, plat::KeepPosition, 1322, plat::KeepSize);
    EXPECT_TRUE(banner.LogoButton.window().isVisible());
    EXPECT_EQ(rectOf(banner.LogoButton.window()).width(), 210);
    EXPECT_EQ(rectOf(banner.LogoButton.window()).top, 8);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(leftOf(banner.CustomButton(i).window()), 1322 - 10 - 150 * (i + 1)) << i;
        EXPECT_EQ(banner.CustomLink(i).window().clientRect().width(), 150) << i;
    }
    banner.Destroy();
}

// The pictures come from the resources for the display factor.
TEST(BrandBannerPictures, PickedByTheDisplayFactor) {
    struct Case {
        double factor;
        int logo, about, home, contact;
    };
    const Case cases[] = {
        {1.0, 550, 555, 560, 565}, {1.25, 551, 556, 561, 566}, {1.3, 552, 557, 562, 567},
        {1.5, 552, 557, 562, 567}, {1.6, 553, 558, 563, 568},  {2.0, 554, 559, 564, 569},
    };
    const auto same = [](const plat::Bitmap& picture, int id) {
        return picture.encode(plat::Bitmap::Format::Png) ==
               plat::Bitmap::decode(plat::ResourceBytes(u"BITMAP", id)).encode(plat::Bitmap::Format::Png);
    };
    for (const Case& c : cases) {
        plat::SetDpiScaleForTesting(c.factor);
        const rg_KorvanePinPaiHengFuLei1 banner;
        EXPECT_TRUE(same(banner.LogoButton.stateBitmaps.normal, c.logo)) << c.factor;
        EXPECT_TRUE(same(banner.AboutButton.stateBitmaps.normal, c.about)) << c.factor;
        EXPECT_TRUE(same(banner.HomeButton.stateBitmaps.normal, c.home)) << c.factor;
        EXPECT_TRUE(same(banner.ContactButton.stateBitmaps.normal, c.contact)) << c.factor;
    }
    plat::SetDpiScaleForTesting(1.0);
}

// The logo drifts one pixel per tick and turns at the two limits: right of it the leftmost custom
// button less 10 pixels, left of it the left marker (or the news item while it shows).
TEST_F(BannerFixture, MarqueeTurnsAtBothLimits) {
    struct Case {
        const char16_t* homePage;  // nullptr: not set
        bool branded;
        int turnRight;  // the logo's x when it turns leftwards
        int turnLeft;   // ... and rightwards again
    };
    const Case cases[] = {
        // 712 - 10 < x + 210 (the fourth item is the leftmost); the marker at 413.
        {nullptr, false, 493, 412},
        // The marker follows the home button (328) but the news button still stands there.
        {u"http://127.0.0.1:1/Quorella/", false, 493, 412},
        // Branded: the news item is hidden, the marker is 3 pixels right of the home button.
        {nullptr, true, 493, 310},
    };
    for (const Case& c : cases) {
        GlobalsGuard guard;
        rg_KorvanePinPaiHengFuLei1::MarqueeRightwards = true;
        if (c.branded) {
            BrandEditionName = u"品牌版";
            BrandLogoImages[0] = plat::ResourceBytes(u"BITMAP", 550);
        }
        rg_KorvanePinPaiHengFuLei1 banner;
        ConfigureLikeMainWindow(banner);
        if (c.homePage) banner.SetHomePageAddress(c.homePage);
        ASSERT_TRUE(create(banner));
        // No news fetch, whose wait would run ticks between the looks.
        banner.NewsTimer()->setInterval(0);
        const plat::Window logo = banner.LogoButton.window();
        int turnedAt = -1;
        for (int tick = 0; tick < 400 && turnedAt < 0; ++tick) {
            clock.advance(20);
            if (!rg_KorvanePinPaiHengFuLei1::MarqueeRightwards) turnedAt = leftOf(logo);
        }
        EXPECT_EQ(turnedAt, c.turnRight);
        turnedAt = -1;
        for (int tick = 0; tick < 400 && turnedAt < 0; ++tick) {
            clock.advance(20);
            if (rg_KorvanePinPaiHengFuLei1::MarqueeRightwards) turnedAt = leftOf(logo);
        }
        EXPECT_EQ(turnedAt, c.turnLeft);
        banner.Destroy();
    }
}

// A step of the marquee moves the logo's pixels and draws only the strip it uncovers: one paint a
// step, of the logo's parent, a pixel wide; nothing of the logo is drawn again.
TEST_F(BannerFixture, MarqueeStepDrawsOnlyTheStripTheLogoUncovers) {
    rg_KorvanePinPaiHengFuLei1 banner;
    ConfigureLikeMainWindow(banner);
    ASSERT_TRUE(create(banner));
    banner.NewsTimer()->setInterval(0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widgetOf(form), test_support::ScaledMs(10000)));
    // The banner just made is drawn first, with a step of the logo, as the event loop would.
    clock.advance(20);
    ProcessPendingMessages();

    const int start = leftOf(banner.LogoButton.window());
    const PaintRecorder recorder;
    for (int tick = 0; tick < 10; ++tick) clock.advance(20);
    ASSERT_EQ(leftOf(banner.LogoButton.window()), start + 10);
    const QObject* parent = widgetOf(banner.LogoButton.window().parent());
    EXPECT_EQ(recorder.paints.size(), 10u);
    for (const auto& [widget, region] : recorder.paints) {
        EXPECT_EQ(widget, parent) << widget->metaObject()->className() << " drew " << region.width() << " x "
                                  << region.height();
        EXPECT_EQ(region.width(), 1);
    }
    banner.Destroy();
}

// A right click on the logo stops the marquee; another starts it again at 20 ms.
TEST_F(BannerFixture, RightClickOnTheLogoTogglesTheMarquee) {
    rg_KorvanePinPaiHengFuLei1 banner;
    ASSERT_TRUE(create(banner));
    const plat::Window surface = banner.LogoButton.surface().window();
    Press(surface, Qt::RightButton);
    EXPECT_EQ(banner.MarqueeTimer()->interval(), 0);
    const int x = leftOf(banner.LogoButton.window());
    clock.advance(200);
    EXPECT_EQ(leftOf(banner.LogoButton.window()), x);
    Press(surface, Qt::RightButton);
    EXPECT_EQ(banner.MarqueeTimer()->interval(), 20);
    clock.advance(20);
    EXPECT_EQ(leftOf(banner.LogoButton.window()), x + 1);
    banner.Destroy();
}

// "-1" hides the home link and button and puts the left marker 20 pixels right of the contact
// button, set before the window exists or after; another address follows the home button.
TEST_F(BannerFixture, HomePageAddressAndTheLeftMarker) {
    struct Case {
        bool beforeCreation;
        const char16_t* address;
        bool homeShown;
        int marker;
    };
    const Case cases[] = {
        {true, u"-1", false, 112 + 96 + 20},
        {false, u"-1", false, 112 + 96 + 20},
        {true, u"http://127.0.0.1:1/Quorella/", true, 212 + 96 + 20},
        {false, u"http://127.0.0.1:1/Quorella/", true, 212 + 96 + 20},
    };
    for (const Case& c : cases) {
        rg_KorvanePinPaiHengFuLei1 banner;
        if (c.beforeCreation) banner.SetHomePageAddress(c.address);
        ASSERT_TRUE(create(banner));
        if (!c.beforeCreation) banner.SetHomePageAddress(c.address);
        EXPECT_EQ(banner.HomeLink.window().isVisible(), c.homeShown) << c.marker << c.beforeCreation;
        EXPECT_EQ(banner.HomeButton.window().isVisible(), c.homeShown) << c.marker << c.beforeCreation;
        EXPECT_EQ(leftOf(banner.LeftMarker()), c.marker) << c.marker << c.beforeCreation;
        EXPECT_EQ(banner.GetHomePageAddress(), c.address);
        banner.Destroy();
    }
}

// The buttons open their links' addresses; the logo opens the maker's web site.
TEST_F(BannerFixture, PictureButtonsOpenTheirAddresses) {
    rg_KorvanePinPaiHengFuLei1 banner;
    banner.SetHomePageAddress(u"http://127.0.0.1:1/Quorella/");
    ASSERT_TRUE(create(banner));
    banner.SetContactNumber(u"10001");
    EXPECT_EQ(banner.ContactLink.GetText(), u"10001");
    Press(banner.HomeButton.surface().window(), Qt::LeftButton);
    Press(banner.ContactButton.surface().window(), Qt::LeftButton);
    Press(banner.NewsButton.surface().window(), Qt::LeftButton);
    Press(banner.LogoButton.surface().window(), Qt::LeftButton);
    const std::vector<WideText> expected = {u"http://127.0.0.1:1/Quorella/", ChatAddressFor(u"10001"),
                                            u"http://127.0.0.1:1/NewsInfo/", u"http://127.0.0.1:1/"};
    EXPECT_EQ(world.openedUrls, expected);
    // A link opens its own address on a click.
    Press(banner.HomeLink.window(), Qt::LeftButton);
    EXPECT_EQ(world.openedUrls.back(), u"http://127.0.0.1:1/Quorella/");
    banner.Destroy();
}

// The chat address: the maker's own number goes to the redirect page, any other to the web chat.
TEST(BrandBannerChat, AddressForANumber) {
    GlobalsGuard guard;
    MakerWebHostAddress = u"http://127.0.0.1:4321/";
    EXPECT_EQ(ChatAddressFor(MakerServiceNumber), u"http://127.0.0.1:4321/go.html?qq");
    const WideText other = ChatAddressFor(u"10001");
    EXPECT_TRUE(other.startsWith(ChatServiceAddress));
    EXPECT_TRUE(other.endsWith(u"msgrd?v=3&uin=10001&site=qq&menu=yes"));
}

// The about link and button fire AboutOpening first; a non-zero answer keeps the notes closed,
// otherwise they show view-only under "疑点说明" (by default in a message box).
TEST_F(BannerFixture, AboutShowsTheUsageNotesUnlessSuppressed) {
    AboutText = u"使用说明\r\n第二行";
    rg_KorvanePinPaiHengFuLei1 banner;
    ASSERT_TRUE(create(banner));

    // Without a viewer of its own the text goes to the shared input box, view-only.
    struct Boxed {
        WideText title, text;
        uint32_t flags;
    };
    std::vector<Boxed> boxed;
    InputBoxStandInHook() = [&](const WideText& title, const WideText& text, uint32_t flags) {
        boxed.push_back({title, text, flags});
        return std::optional<int>(plat::message_box::IdOk);
    };
    Press(banner.AboutLink.window(), Qt::LeftButton);
    InputBoxStandInHook() = nullptr;
    EXPECT_EQ(events.aboutOpenings, 1);
    ASSERT_EQ(boxed.size(), 1u);
    EXPECT_EQ(boxed[0].title, u"疑点说明");
    EXPECT_EQ(boxed[0].text, u"使用说明\r\n第二行");
    EXPECT_EQ(boxed[0].flags, plat::message_box::Ok);
    EXPECT_TRUE(world.messageBoxes.empty());

    struct Shown {
        WideText caption, text;
    };
    std::vector<Shown> shown;
    SetViewOnlyTextViewer([&](const WideText& caption, const WideText& text, const plat::Window&) {
        shown.push_back({caption, text});
    });
    Press(banner.AboutButton.surface().window(), Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, u"疑点说明");
    EXPECT_EQ(shown[0].text, AboutText);

    events.aboutAnswer = 1;
    Press(banner.AboutLink.window(), Qt::LeftButton);
    EXPECT_EQ(events.aboutOpenings, 3);
    EXPECT_EQ(shown.size(), 1u);
    SetViewOnlyTextViewer(nullptr);
    EXPECT_TRUE(world.messageBoxes.empty());
    banner.Destroy();
}

// Custom items report their index; right presses on links and the contact button report the
// sender; a press on the banner itself reports the banner.
TEST_F(BannerFixture, ItemLinkAndBackgroundEvents) {
    rg_KorvanePinPaiHengFuLei1 banner;
    ConfigureLikeMainWindow(banner);
    ASSERT_TRUE(create(banner));
    Press(banner.CustomLink(2).window(), Qt::LeftButton);
    Press(banner.CustomButton(0).surface().window(), Qt::LeftButton);
    Press(banner.CustomLink(3).window(), Qt::LeftButton);
    EXPECT_EQ(events.items, (std::vector<int32_t>{2, 0, 3}));

    Press(banner.NewsLink.window(), Qt::RightButton);
    Press(banner.CustomLink(1).window(), Qt::RightButton);
    Press(banner.ContactButton.surface().window(), Qt::RightButton);
    EXPECT_EQ(events.rightClicked,
              (std::vector<ObjectBase*>{&banner.NewsLink, &banner.CustomLink(1), &banner.ContactButton}));
    // A right press on a link opens nothing.
    EXPECT_TRUE(world.openedUrls.empty());

    // Where the banner shows its background, right of the logo: found by the window's own hit test.
    QTest::mousePress(widgetOf(form)->windowHandle(), Qt::LeftButton, {}, QPoint(700, 85));
    EXPECT_EQ(events.background, std::vector<ObjectBase*>{&banner});
    banner.Destroy();
}

// With an edition name the banner takes the brand's texts, addresses and logo; its setters for the
// home page and the contact number then change nothing.
TEST_F(BannerFixture, BrandingReplacesTheMakersTextsAndAddresses) {
    BrandEditionName = u"品牌版";
    BrandContactId = u"66668888";
    BrandWebsite = u"brand.example";
    BrandNoticeText = u"-1";
    BrandTutorialText = u"https://brand.example/jc.htm";
    AboutText =
        u"本软件由 Korvane 出品，官方网站：http://127.0.0.1:1/Quorella/\r\n视频教程：\r\n"
        u"http://127.0.0.1:1/softhelp.htm?Quorella\r\n客服 " +
        MakerServiceNumber + u"，邮件 " + MakerContactEmail + u"\r\n";
    rg_KorvanePinPaiHengFuLei1 banner;
    ASSERT_TRUE(create(banner));
    banner.SetHomePageAddress(u"http://elsewhere.example/");
    banner.SetContactNumber(u"10001");

    EXPECT_EQ(form.text(), u"品牌版·Quorella v" + ProgramVersionText + u" 支持 DeepSeek");
    EXPECT_EQ(banner.ContactLink.GetText(), u"66668888");
    EXPECT_EQ(banner.ContactLink.GetAddress(), ChatAddressFor(u"66668888"));
    EXPECT_FALSE(banner.HomeLink.window().isVisible());
    EXPECT_FALSE(banner.HomeButton.window().isVisible());
    EXPECT_EQ(banner.GetHomePageAddress(), u"-1");
    EXPECT_FALSE(banner.NewsButton.window().isVisible());
    EXPECT_FALSE(banner.NewsLink.window().isVisible());
    EXPECT_FALSE(banner.LogoButton.window().isVisible());
    // 3 pixels right of the home button, even while it is hidden.
    EXPECT_EQ(leftOf(banner.LeftMarker()), 212 + 96 + 3);
    EXPECT_EQ(AboutText,
              u"本软件由 品牌版 出品，官方网站：http://brand.example/Quorella/\r\n视频教程：\r\n"
              u"使用教程 https://brand.example/jc.htm\r\n\r\n客服 66668888，邮件 66668888@qq.com\r\n");
    banner.Destroy();
}

// A brand logo replaces the logo's pictures; without an edition name nothing changes.
TEST_F(BannerFixture, BrandLogoAndNoBranding) {
    {
        BrandEditionName = u"品牌版";
        BrandLogoImages[0] = plat::ResourceBytes(u"BITMAP", 551);
        BrandLogoImages[1] = plat::ResourceBytes(u"BITMAP", 552);
        rg_KorvanePinPaiHengFuLei1 banner;
        ASSERT_TRUE(create(banner));
        EXPECT_TRUE(banner.LogoButton.window().isVisible());
        EXPECT_EQ(banner.LogoButton.stateBitmaps.normal.width(), 263);
        EXPECT_EQ(banner.LogoButton.stateBitmaps.hover.width(), 315);
        banner.Destroy();
    }
    form.setText(Title);
    BrandEditionName = {};
    BrandContactId = u"66668888";
    BrandNoticeText = u"-1";
    AboutText = u"Korvane softhelp.htm " + MakerServiceNumber;
    const WideText about = AboutText;
    rg_KorvanePinPaiHengFuLei1 banner;
    ASSERT_TRUE(create(banner));
    banner.ApplyBranding();
    banner.SetContactNumber(u"10001");
    EXPECT_EQ(AboutText, about);
    EXPECT_EQ(banner.ContactLink.GetText(), u"10001");
    EXPECT_TRUE(banner.NewsButton.window().isVisible());
    EXPECT_TRUE(banner.HomeLink.window().isVisible());
    EXPECT_TRUE(banner.LogoButton.window().isVisible());
    EXPECT_EQ(form.text().indexOf(u"品牌版"), -1);
    banner.Destroy();
}

// Links draw their caption centred in the normal colour on white, in the hover colour while the
// pointer is over them; their tooltips stay plain text.
TEST_F(BannerFixture, LinkColoursAndPlainTooltips) {
    rg_KorvanePinPaiHengFuLei1 banner;
    ASSERT_TRUE(create(banner));
    const auto countColour = [](const plat::Bitmap& image, plat::ColourRef colour) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += image.colourAt(x, y) == colour;
        return count;
    };
    QWidget* home = widgetOf(banner.HomeLink.window());
    plat::Bitmap normal = banner.HomeLink.window().capture();
    EXPECT_EQ(normal.colourAt(1, 1), 0xFFFFFFu);
    EXPECT_GT(countColour(normal, 0xFF8800), 10);
    EXPECT_EQ(countColour(normal, 0x8050FF), 0);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(home, &enter);
    plat::Bitmap hovered = banner.HomeLink.window().capture();
    EXPECT_GT(countColour(hovered, 0x8050FF), 10);
    EXPECT_EQ(countColour(hovered, 0xFF8800), 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(home, &leave);
    EXPECT_EQ(countColour(banner.HomeLink.window().capture(), 0x8050FF), 0);
    // Centred: as much white left of the caption as right of it, give or take a pixel.
    int first = normal.width(), last = -1;
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x)
            if (normal.colourAt(x, y) != 0xFFFFFF) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    EXPECT_LE(std::abs(first - (normal.width() - 1 - last)), 2);

    const WideText htmlLike = u"<b>新品</b> & 更新";
    banner.NewsLink.SetTip(htmlLike);
    const QString tip = widgetOf(banner.NewsLink.window())->toolTip();
    ASSERT_TRUE(Qt::mightBeRichText(tip));
    QTextDocument document;
    document.setHtml(tip);
    EXPECT_EQ(document.toPlainText(), QString::fromUtf16(htmlLike.data(), htmlLike.length()));
    banner.HomeLink.SetTip(u"进入软件主页");
    EXPECT_EQ(widgetOf(banner.HomeLink.window())->toolTip(), QStringLiteral("进入软件主页"));
    banner.Destroy();
}

// A copy carries the settings and no windows.
TEST_F(BannerFixture, CopyCarriesValuesWithoutWindows) {
    rg_KorvanePinPaiHengFuLei1 banner;
    ConfigureLikeMainWindow(banner);
    ASSERT_TRUE(create(banner));
    const rg_KorvanePinPaiHengFuLei1 copy(banner);
    EXPECT_FALSE(copy.WindowExists());
    EXPECT_EQ(copy.CustomWidths, IntArray(4, 150));
    EXPECT_EQ(copy.CustomItemUsed, IntArray(4, 1));
    EXPECT_EQ(copy.HomePageAddress, u"http://127.0.0.1:1/Quorella/");
    banner.Destroy();
    EXPECT_FALSE(banner.WindowExists());
}
