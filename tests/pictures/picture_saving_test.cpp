#include "pictures/picture_saving.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "server/backend.h"
#include "server/relay_test_support.h"
#include "support/loopback_http_server.h"
#include "support/memory_watch.h"
#include "support/streaming_http_server.h"
#include "util/file_basics.h"
#include "util/text_codec.h"

namespace {

// The local date as the picture folders name it.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

std::string PngWithCloseTagAfterZero() {
    // A PNG signature (its first zero byte comes at offset 8), then bytes that read "</" later on.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    bytes += "</html></body>";
    return bytes;
}

struct SavingFixture : ::testing::Test {
    TempFolder data;
    void SetUp() override { setenv("QUORELLA_DATA_DIR", data.path().c_str(), 1); }
    void TearDown() override { unsetenv("QUORELLA_DATA_DIR"); }
    std::filesystem::path folder(const std::string& engine) const {
        return data.path() / "配图" / engine / Today();
    }
    static std::string text(const WideText& w) { return ToUtf8(w); }
};

}  // namespace

// A picture the relay made is fetched from its address and kept under the engine and the date,
// named by the time in milliseconds; the address becomes the file's path.
TEST_F(SavingFixture, SavesTheRelaysPictureFromItsAddress) {
    RelayConfig config = TestConfig();
    RelayService service(config, BackendRegistry().build(config));
    service.start();
    FrameClient client;
    ASSERT_TRUE(client.connect(service.relayPort()));
    ASSERT_TRUE(client.send(7000001, RelayPictureCommand, 3, PicturePayload(u"湖边的日落")));
    const auto answer = client.waitAnswer(7000001);
    ASSERT_TRUE(answer && answer->message.isEmpty());
    const std::string webAddress = ToUtf8(answer->answer);
    const HttpResult png = HttpGetAddress(webAddress);
    ASSERT_EQ(png.status, 200);

    const int64_t before = static_cast<int64_t>(std::time(nullptr)) * 1000 - 1000;
    WideText address = answer->answer;
    ASSERT_TRUE(SavePictureToPictureFolder(address, {}, {}, u"智谱CogView4"));
    const std::string path = text(address);
    const std::string prefix = (folder("智谱CogView4") / "").string();
    ASSERT_EQ(path.rfind(prefix, 0), 0u) << path;
    const std::string name = path.substr(prefix.size());
    ASSERT_TRUE(name.ends_with(".png")) << name;
    const std::string digits = name.substr(0, name.size() - 4);
    ASSERT_FALSE(digits.empty());
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << name;
    EXPECT_GE(std::stoll(digits), before);
    EXPECT_EQ(path.find('\\'), std::string::npos);
    EXPECT_EQ(path.find("://"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(address).toString(), png.body);
}

// Bodies from a loopback server: error pages and empty answers are refused with the address kept;
// an SVG, a PNG holding "</" after its first zero byte and a large body are saved.
TEST_F(SavingFixture, DownloadedBodiesAreCheckedBeforeSaving) {
    const std::string big(50 * 1024 * 1024, 'p');
    test_support::LoopbackHttpServer server([&](const test_support::ReceivedRequest& request, int) {
        if (request.target == "/404")
            return test_support::ServerReply::text("<html><body>404</body></html>", 404);
        if (request.target == "/svg")
            return test_support::ServerReply::text("<svg xmlns='http://www.w3.org/2000/svg'><rect/></SVG>");
        if (request.target == "/png") return test_support::ServerReply::text(PngWithCloseTagAfterZero());
        if (request.target == "/big") return test_support::ServerReply::text(big);
        return test_support::ServerReply::text("");
    });
    const struct {
        const char* path;
        bool saved;
        std::string body;
    } cases[] = {
        {"/404", false, {}},
        {"/empty", false, {}},
        {"/svg", true, "<svg xmlns='http://www.w3.org/2000/svg'><rect/></SVG>"},
        {"/png", true, PngWithCloseTagAfterZero()},
        {"/big", true, big},
    };
    int index = 0;
    for (const auto& c : cases) {
        const WideText web = FromUtf8(server.url(c.path));
        WideText address = web;
        const WideText name = u"图" + WideText::number(++index);
        EXPECT_EQ(SavePictureToPictureFolder(address, {}, name, u"即梦21"), c.saved) << c.path;
        if (!c.saved) {
            EXPECT_EQ(address, web) << c.path;
            continue;
        }
        const std::string expected = (folder("即梦21") / ToUtf8(name + u".png")).string();
        EXPECT_EQ(text(address), expected);
        EXPECT_TRUE(ReadFileBytes(address).view() == c.body) << c.path;
    }
    for (const auto& request : server.requests()) EXPECT_EQ(request.method, "GET");
}

// Given bytes are saved as they are (nothing fetched, no page test); without an engine name the
// date folder lies directly in the picture folder.
TEST_F(SavingFixture, GivenBytesAreSavedWithoutDownload) {
    WideText address = u"http://127.0.0.1:1/never-fetched";
    const ByteBuffer bytes(std::string_view("<p>not checked</p>"));
    ASSERT_TRUE(SavePictureToPictureFolder(address, bytes, u"给定", {}));
    EXPECT_EQ(text(address), (data.path() / "配图" / Today() / "给定.png").string());
    EXPECT_EQ(ReadFileBytes(address), bytes);
}

// Saves never replace a file: the same name, also from two threads at once, gets "_2", "_3", ...
TEST_F(SavingFixture, SavesNeverOverwrite) {
    const ByteBuffer first(std::string_view("first"));
    WideText a = u"x";
    ASSERT_TRUE(SavePictureToPictureFolder(a, first, u"123", u"讯飞"));
    WideText results[2] = {u"x", u"x"};
    std::thread workers[2];
    for (int i = 0; i < 2; ++i)
        workers[i] = std::thread([&, i] {
            SavePictureToPictureFolder(results[i], ByteBuffer(std::string_view(i ? "third" : "second")),
                                       u"123", u"讯飞");
        });
    for (auto& worker : workers) worker.join();
    const std::filesystem::path dir = folder("讯飞");
    EXPECT_EQ(ReadFileBytes(a), first);
    std::vector<std::string> names = {text(results[0]), text(results[1])};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{(dir / "123_2.png").string(), (dir / "123_3.png").string()}));
    EXPECT_NE(ReadFileBytes(results[0]), ReadFileBytes(results[1]));
}

// A folder that cannot be made gives false with the address kept.
TEST_F(SavingFixture, FailedWriteKeepsTheAddress) {
    // A plain file stands where the picture folder should be.
    std::ofstream(data.path() / "配图") << "file";
    WideText address = u"http://example.invalid/a.png";
    EXPECT_FALSE(SavePictureToPictureFolder(address, ByteBuffer(std::string_view("x")), {}, u"通义1"));
    EXPECT_EQ(address, WideText(u"http://example.invalid/a.png"));
}

// A picture address is read only when it is an http(s) address or a regular file inside the picture
// folder once links are resolved: never a device, another folder, another scheme or a picture over
// the size limit.
TEST_F(SavingFixture, OnlyWebAddressesAndThePictureFolderAreRead) {
    const std::string png = PngWithCloseTagAfterZero();
    test_support::LoopbackHttpServer server(
        [&](const test_support::ReceivedRequest&, int) { return test_support::ServerReply::text(png); });
    const std::filesystem::path pictures = data.path() / "配图";
    std::filesystem::create_directories(pictures / "引擎");
    std::ofstream(pictures / "引擎" / "图.png", std::ios::binary) << png;
    std::ofstream(data.path() / "外面.png", std::ios::binary) << png;
    std::filesystem::create_symlink(data.path() / "外面.png", pictures / "链到外面.png");
    std::filesystem::create_symlink("/dev/zero", pictures / "链到零.png");
    std::filesystem::create_directory_symlink(pictures / "引擎", pictures / "链到引擎");
    // Sparse: over the limit without taking the disk.
    std::ofstream(pictures / "大.png").close();
    std::filesystem::resize_file(pictures / "大.png", PictureMaxBytes + 1);
    const std::string inside = (pictures / "引擎" / "图.png").string();
    const std::string web = server.url("/p.png");
    const struct {
        std::string address;
        bool usable;
        bool read;
    } cases[] = {
        {web, true, true},
        {"HTTPS://127.0.0.1:1/p.png", true, false},  // usable; nothing listens there
        {"hTTp" + web.substr(4), true, true},
        {inside, true, true},
        {(pictures / "链到引擎" / "图.png").string(), true, true},
        {(pictures / "引擎" / ".." / ".." / "外面.png").string(), false, false},
        {(data.path() / "外面.png").string(), false, false},
        {(pictures / "链到外面.png").string(), false, false},
        {(pictures / "链到零.png").string(), false, false},
        {(pictures / "大.png").string(), true, false},
        {pictures.string(), false, false},
        {(pictures / "没有.png").string(), false, false},
        {"/dev/zero", false, false},
        {"/proc/self/mem", false, false},
        {"file://" + inside, false, false},
        {"ftp://127.0.0.1/p.png", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        const WideText address = FromUtf8(c.address);
        EXPECT_EQ(IsUsablePictureAddress(address), c.usable) << c.address;
        const ByteBuffer bytes = LoadPictureBytes(address, 10'000);
        EXPECT_EQ(bytes.toString(), c.read ? png : std::string()) << c.address;
    }
}

// A huge picture, declared or not, is cut off at the limit: the download stops early, is not tried
// twice, gives nothing and leaves the process small; saving it fails with the address kept.
TEST_F(SavingFixture, HugePicturesStopAtTheLimit) {
    for (const bool declared : {true, false}) {
        test_support::StreamingHttpServer server(1500ull * 1024 * 1024, declared);
        test_support::MemoryWatch memory(3ll << 30);
        EXPECT_TRUE(LoadPictureBytes(FromUtf8(server.url()), 60'000).empty()) << declared;
        WideText address = FromUtf8(server.url());
        EXPECT_FALSE(SavePictureToPictureFolder(address, {}, u"巨", u"引擎")) << declared;
        EXPECT_EQ(address, FromUtf8(server.url()));
        EXPECT_EQ(server.requests(), 2) << declared;
        EXPECT_LT(server.bytesSent(), 2 * PictureMaxBytes + (64ull << 20)) << declared;
        EXPECT_LT(memory.growth(), 300ll << 20) << declared << ": " << (memory.growth() >> 20) << " MB";
    }
}

TEST(ErrorPageTest, OnlyTheTextBeforeTheFirstZeroCounts) {
    const struct {
        std::string body;
        bool errorPage;
    } cases[] = {
        {"<html><body>404</body></html>", true},
        {"<svg></svg>", false},
        {"<svg></Svg>", false},
        {"plain text", false},
        {std::string("abc\0</p>", 8), false},
        {std::string("</p>\0", 5), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsErrorPageBody(ByteBuffer(std::string_view(c.body))), c.errorPage) << c.body;
}
