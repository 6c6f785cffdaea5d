// What the editor page loads of an article: its pictures (web, data, the picture folder's), never a
// frame, object, embed or script of the article's choosing, and local picture addresses come back
// as they were written.
#include <unistd.h>

#include <QByteArray>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "editor_fixture.h"
#include "platform/bitmap.h"
#include "support/hostile_article.h"
#include "support/loopback_http_server.h"
#include "util/file_basics.h"

namespace {

// The editor on the workbench's page, with its own data folder (and its "配图/").
class EditorPageLoads : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        root = std::filesystem::temp_directory_path() /
               ("quorella_loads_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        pictures = root / "data" / std::filesystem::u8path("配图");
        std::filesystem::create_directories(pictures);
        ::setenv("QUORELLA_DATA_DIR", (root / "data").c_str(), 1);
    }
    void TearDown() override {
        EditorFixture::TearDown();
        ::unsetenv("QUORELLA_DATA_DIR");
        std::filesystem::remove_all(root);
    }
    static void writePng(const std::filesystem::path& path, int width, int height) {
        const ByteBuffer png = plat::Bitmap(width, height, 0x33AA33).encode(plat::Bitmap::Format::Png);
        std::ofstream(path, std::ios::binary) << png.view();
    }
    // The natural width of the editing frame's picture `index` once it has settled, else -1.
    [[nodiscard]] WideText pictureWidth(int index) {
        return run(
            u"(function () { var d = document.querySelector('.ke-edit-iframe').contentDocument;"
            u" var i = d.getElementsByTagName('img')[" +
            WideText::number(index) + u"]; return i && i.complete ? i.naturalWidth : -1; })()");
    }

    std::filesystem::path root;
    std::filesystem::path pictures;
};

// A hostile article (frames of a local page with a script, an SVG with a script in a frame, an
// embed and an object, an SVG picture): nothing of it loads, no script of it runs, the loopback
// listener hears nothing, while its web, data and local pictures show and its text is kept.
TEST_F(EditorPageLoads, HostileArticleLoadsOnlyItsPictures) {
    test_support::LoopbackHttpServer listener(
        [](const test_support::ReceivedRequest&, int) { return test_support::ServerReply::text("x"); });
    const ByteBuffer png = plat::Bitmap(8, 5, 0x2288CC).encode(plat::Bitmap::Format::Png);
    test_support::LoopbackHttpServer web([&png](const test_support::ReceivedRequest&, int) {
        test_support::ServerReply reply =
            test_support::ServerReply::text(std::string(png.begin(), png.end()));
        reply.headers.emplace_back("Content-Type", "image/png");
        return reply;
    });
    writePng(pictures / "local.png", 7, 3);
    const HostileFiles hostile(root / "hostile", listener.url(""));
    const std::string localPicture = "file://" + (pictures / "local.png").string();
    const ByteBuffer small = plat::Bitmap(3, 2, 0xCC3333).encode(plat::Bitmap::Format::Png);
    const std::string dataPicture =
        "data:image/png;base64," +
        QByteArray(small.view().data(), static_cast<qsizetype>(small.size())).toBase64().toStdString();
    const std::string article =
        hostile.article("<p><img src=\"" + web.url("/web.png") + "\" /></p><p><img src=\"" + localPicture +
                        "\" /></p><p><img src=\"" + dataPicture + "\" /></p>");

    WideText console;
    editor->Browser.setConsoleObserver([&console](const WideText& m) { console += m + u"\n"; });
    int refused = 0;
    editor->Browser.setRequestObserver([&refused](const WideText& address, bool allowed) {
        if (!allowed && address.contains(u"hostile")) ++refused;
    });
    createReadyEditor();
    // The page's own policy refuses first; what it lets through, the window refuses.
    (void)run(
        u"window.violations = 0; document.querySelector('.ke-edit-iframe').contentDocument"
        u".addEventListener('securitypolicyviolation', function () { ++window.violations; }); 1;");
    editor->SetHtml(FromUtf8(article));
    // Three frames, the embed and the SVG picture are each refused, by the policy or the window
    // (KindEditor's filter drops the object); every picture has settled (shown or failed), each at
    // its own pace.
    WideText widths[4];
    EXPECT_TRUE(PumpUntil(
        [&] {
            for (int i = 0; i < 4; ++i) widths[i] = pictureWidth(i);
            return run(u"window.violations;").toInt() + refused >= 5 &&
                   std::none_of(std::begin(widths), std::end(widths),
                                [](const WideText& width) { return width.isEmpty() || width == u"-1"; });
        },
        ReadyTimeoutMs))
        << "refused " << refused << ", violations " << Utf8(run(u"window.violations;")) << ", pictures "
        << Utf8(widths[0]) << " " << Utf8(widths[1]) << " " << Utf8(widths[2]) << " " << Utf8(widths[3]);
    EXPECT_EQ(widths[0], WideText(u"0"));  // the SVG outside the picture folder
    EXPECT_EQ(widths[1], WideText(u"8"));
    EXPECT_EQ(widths[2], WideText(u"7"));
    EXPECT_EQ(widths[3], WideText(u"3"));
    EXPECT_FALSE(console.contains(u"hostile-script-ran")) << Utf8(console);
    EXPECT_EQ(run(u"typeof window.hostileRan;"), WideText(u"\"undefined\""));
    EXPECT_EQ(run(u"(function () { var d = document.querySelector('.ke-edit-iframe').contentDocument;"
                  u" var n = 0, all = d.querySelectorAll('iframe, embed, object');"
                  u" all.forEach(function (f) { try { var c = f.contentDocument || (f.getSVGDocument && "
                  u"f.getSVGDocument()); if (c && c.body && c.body.innerHTML !== '') ++n; } catch (e) {} });"
                  u" return all.length + ':' + n; })()"),
              WideText(u"\"4:0\""));
    EXPECT_TRUE(listener.requests().empty()) << listener.requests().front().target;
    // The article keeps what was written.
    const WideText html = editor->GetHtml().value_or(WideText{});
    for (const std::string& kept :
         {"<iframe src=\"" + hostile.page.string() + "\"",
          "<iframe src=\"file://localhost" + hostile.page.string() + "\"",
          "<embed src=\"" + hostile.svg.string() + "\"", "<img src=\"" + localPicture + "\""})
        EXPECT_TRUE(html.contains(FromUtf8(kept))) << kept << "\n" << Utf8(html);
}

// Local picture addresses in every form an article holds them come back byte for byte after the
// page took them, and the picture shows.
TEST_F(EditorPageLoads, LocalPictureAddressesComeBackUnchanged) {
    writePng(pictures / "x.png", 7, 3);
    const std::string path = (pictures / "x.png").string();
    createReadyEditor();
    for (const std::string& address :
         {"file://" + path, path, "file://localhost" + path, std::string("http://127.0.0.1:9//a///b.png")}) {
        editor->SetHtml(u"<p>图</p><p><img src=\"" + FromUtf8(address) + u"\" /></p>");
        if (address.find("127.0.0.1") == std::string::npos) {
            EXPECT_TRUE(PumpUntil([&] { return pictureWidth(0) == u"7"; }, ReadyTimeoutMs)) << address;
        }
        const WideText html = editor->GetHtml().value_or(WideText{});
        EXPECT_TRUE(html.contains(u"<img src=\"" + FromUtf8(address) + u"\" />")) << address << "\n"
                                                                                  << Utf8(html);
        // Read, put back and read again: still the same.
        editor->SetHtml(html);
        EXPECT_TRUE(
            editor->GetHtml().value_or(WideText{}).contains(u"<img src=\"" + FromUtf8(address) + u"\" />"))
            << address;
    }
}

}  // namespace
