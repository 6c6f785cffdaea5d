// The banner's news from the maker's web host: the relay's built-in news, a web root's files, bad
// answers and a banner that goes away while it waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "banner_test_support.h"
#include "platform/resources.h"
#include "support/hostile_web_host.h"
#include "support/loopback_http_server.h"
#include "support/memory_watch.h"
#include "support/relay_child.h"
#include "support/time_factor.h"
#include "util/text_codec.h"
#include "web/http_client.h"

using namespace banner_test;
namespace fs = std::filesystem;

namespace {

constexpr const char16_t* BaseTip = u"最新推荐包括官方新出软件、升级记录等信息。";
const std::string BuiltInNotice = "本机中继服务运行中（离线后端）";

struct TempFolder {
    fs::path path;
    TempFolder() {
        char pattern[] = "/tmp/quorella_banner_XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

WideText Wide(const std::string& utf8) {
    return FromUtf8(utf8);
}

// A shown banner whose news timer the test fires by moving the virtual clock.
struct NewsFixture : ::testing::Test {
    GlobalsGuard globals;
    plat::FakeOutsideWorld world;
    plat::VirtualClock clock;
    plat::Window form;
    rg_KorvanePinPaiHengFuLei1 banner;

    static void SetUpTestSuite() { HttpGlobalInit(); }
    void SetUp() override {
        rg_KorvanePinPaiHengFuLei1::MarqueeRightwards = true;
        form = plat::Window::createForm(1400, 200, nullptr);
        form.show(true);
    }
    void TearDown() override {
        banner.Destroy();
        form.destroy();
    }
    void runNews(const std::string& host) {
        MakerWebHostAddress = Wide(host);
        ASSERT_TRUE(banner.Create(form, 0, 0, 1322, 91, 169));
        clock.advance(1999);
        ASSERT_EQ(banner.NewsTimer()->interval(), 2000);
        clock.advance(1);
        EXPECT_EQ(banner.NewsTimer()->interval(), 0);
    }
    [[nodiscard]] bool iconIsTheResource() const {
        return banner.NewsButton.svgSources.normal == plat::ResourceBytes(u"RCDATA", 549);
    }
};

}  // namespace

// The relay's built-in news: its SVG becomes the icon and its "*" text is appended to both tips.
TEST_F(NewsFixture, RelaysBuiltInNews) {
    TempFolder temp;
    test_support::RelayChild relay(test_support::WriteRelayConfig(temp.path));
    ASSERT_GT(relay.httpPort(), 0);
    runNews("http://127.0.0.1:" + std::to_string(relay.httpPort()) + "/");
    EXPECT_FALSE(iconIsTheResource());
    EXPECT_TRUE(banner.NewsButton.svgSources.normal.toString().find("</svg>") != std::string::npos);
    EXPECT_EQ(banner.NewsButton.stateBitmaps.normal.width(), 55);
    const WideText expected = BaseTip + Wide(BuiltInNotice);
    EXPECT_EQ(banner.NewsButton.GetTip(), expected);
    EXPECT_EQ(banner.NewsLink.GetTip(), expected);
    EXPECT_TRUE(world.messageBoxes.empty());
}

// A web root's news files: "**" replaces the tips, "*" appends, anything else changes nothing; an
// icon without "</svg>" leaves the resource's icon.
TEST(BrandBannerNews, WebRootFiles) {
    struct Case {
        const char* name;
        const char* svg;  // nullptr: the built-in one
        const char* text;
        bool iconFromHost;
        std::u16string tip;  // empty: the base tip
    };
    const Case cases[] = {
        {"replace", nullptr, "**新品上线", true, u"新品上线"},
        {"append", nullptr, "*，欢迎体验", true, std::u16string(BaseTip) + u"，欢迎体验"},
        {"lone star", nullptr, "*", true, BaseTip},
        {"no star", nullptr, "普通", true, BaseTip},
        {"no svg end", "<svg xmlns=\"http://www.w3.org/2000/svg\"><circle r=\"3\"/>", "普通", false, BaseTip},
    };
    HttpGlobalInit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalsGuard guard;
        plat::FakeOutsideWorld world;
        plat::VirtualClock clock;
        TempFolder temp;
        fs::create_directories(temp.path / "web" / "NewsInfo");
        std::ofstream(temp.path / "web" / "NewsInfo" / "icon.txt") << c.text;
        if (c.svg) std::ofstream(temp.path / "web" / "NewsInfo" / "icon.svg") << c.svg;
        test_support::RelayChild relay(test_support::WriteRelayConfig(temp.path, temp.path / "web"));
        ASSERT_GT(relay.httpPort(), 0);
        MakerWebHostAddress = Wide("http://127.0.0.1:" + std::to_string(relay.httpPort()) + "/");
        plat::Window form = plat::Window::createForm(1400, 200, nullptr);
        form.show(true);
        rg_KorvanePinPaiHengFuLei1 banner;
        ASSERT_TRUE(banner.Create(form, 0, 0, 1322, 91, 169));
        clock.advance(2000);
        EXPECT_EQ(banner.NewsButton.svgSources.normal != plat::ResourceBytes(u"RCDATA", 549), c.iconFromHost);
        EXPECT_FALSE(banner.NewsButton.stateBitmaps.normal.empty());
        EXPECT_EQ(banner.NewsButton.GetTip(), WideText(c.tip));
        EXPECT_EQ(banner.NewsLink.GetTip(), WideText(c.tip));
        banner.Destroy();
        form.destroy();
    }
}

// Without a web host nothing changes and nobody is told.
TEST_F(NewsFixture, NoWebHost) {
    int freePort = 0;
    {
        test_support::LoopbackHttpServer server(
            [](const auto&, int) { return test_support::ServerReply::text(""); });
        freePort = server.port();
    }
    runNews("http://127.0.0.1:" + std::to_string(freePort) + "/");
    EXPECT_TRUE(iconIsTheResource());
    EXPECT_EQ(banner.NewsButton.GetTip(), BaseTip);
    EXPECT_EQ(banner.NewsLink.GetTip(), BaseTip);
    EXPECT_TRUE(world.messageBoxes.empty());
}

// Bad answers: empty, huge, not UTF-8, an SVG that holds "</svg>" and does not render. No crash;
// none of them is a usable icon, so the resource's icon stays.
TEST_F(NewsFixture, BadAnswers) {
    struct Case {
        const char* name;
        std::string svg;
        std::string text;
        std::u16string tip;
    };
    const std::string huge(10 * 1024 * 1024, 'x');
    const Case cases[] = {
        {"empty", "", "", BaseTip},
        {"huge", huge + "</svg>", "**" + huge.substr(0, 1000), std::u16string(1000, u'x')},
        {"not utf-8", "\xff\xfe</svg>", "**\xff\xfe\xfd", {}},
        {"broken svg", "<svg><g></svg>garbage</svg>", "*", BaseTip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::LoopbackHttpServer server([&](const test_support::ReceivedRequest& request, int) {
            return test_support::ServerReply::text(
                request.target.find("icon.svg") != std::string::npos ? c.svg : c.text);
        });
        rg_KorvanePinPaiHengFuLei1 fresh;
        banner.Destroy();
        banner = fresh;
        runNews(server.url("/"));
        EXPECT_TRUE(iconIsTheResource());
        EXPECT_FALSE(banner.NewsButton.stateBitmaps.normal.empty());
        EXPECT_EQ(banner.NewsButton.stateBitmaps.normal.width(), 55);
        if (!c.tip.empty()) {
            EXPECT_EQ(banner.NewsButton.GetTip(), WideText(c.tip));
        }
        EXPECT_EQ(banner.NewsLink.GetTip(), banner.NewsButton.GetTip());
        banner.Destroy();
    }
}

// The banner's window goes while the icon is still on its way: nothing more is fetched or changed.
TEST_F(NewsFixture, BannerDestroyedDuringTheWait) {
    test_support::LoopbackHttpServer server([](const test_support::ReceivedRequest&, int) {
        test_support::ServerReply reply = test_support::ServerReply::text("**新品上线");
        reply.delayMs = 800;
        return reply;
    });
    plat::WindowlessTimer destroyer([this] { banner.Destroy(); });
    destroyer.setInterval(2050);
    runNews(server.url("/"));
    destroyer.setInterval(0);
    EXPECT_FALSE(banner.WindowExists());
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(banner.NewsButton.GetTip(), BaseTip);
}

// A hostile web host: each news file's fetch ends at once at the redirect limit or at the news
// file's limit, without a second round; the icon and the tips stay as they were, nobody is told,
// and nothing beyond the limit is held. Where a banner without limits would get through, the host
// offers news of its own.
TEST_F(NewsFixture, HostileWebHost) {
    const auto content = [](const std::string& path) {
        return path.find("icon.svg") != std::string::npos
                   ? std::string(
                         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"55\" height=\"55\">"
                         "<rect width=\"55\" height=\"55\" fill=\"red\"/></svg>")
                   : std::string("**来自敌意主机的消息");
    };
    for (const test_support::HostileCase& c : test_support::HostileCases) {
        SCOPED_TRACE(c.name);
        test_support::LoopbackHttpServer server(
            test_support::HostileHandler(c.answer, test_support::RedirectLimit, content));
        rg_KorvanePinPaiHengFuLei1 fresh;
        banner.Destroy();
        banner = fresh;
        const test_support::MemoryWatch memory(test_support::ResidentBytes() + (int64_t{1} << 30));
        const auto start = std::chrono::steady_clock::now();
        runNews(server.url("/"));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(iconIsTheResource());
        EXPECT_EQ(banner.NewsButton.GetTip(), BaseTip);
        EXPECT_EQ(banner.NewsLink.GetTip(), BaseTip);
        EXPECT_TRUE(world.messageBoxes.empty());
        const auto requests = server.requests();
        for (const char* file : {"/NewsInfo/icon.svg", "/NewsInfo/icon.txt"}) {
            const auto forFile = std::count_if(requests.begin(), requests.end(), [file](const auto& request) {
                return request.target.starts_with(file);
            });
            EXPECT_EQ(forFile, c.requestsPerAddress()) << file;
        }
        EXPECT_EQ(requests.size(), 2u * c.requestsPerAddress());
        EXPECT_LT(memory.growth(), int64_t{16} << 20);
        // At once: far within the two fetches' time-outs of a minute each.
        EXPECT_LT(elapsed, std::chrono::milliseconds(test_support::ScaledMs(10'000)));
        banner.Destroy();
    }
}
