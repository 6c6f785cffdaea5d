#include "server/web_host.h"

#include <gtest/gtest.h>

#include <fstream>

#include "server/backend.h"
#include "server/picture_store.h"
#include "server/relay_test_support.h"

namespace http = boost::beast::http;

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

class WebHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(root.path() / "www" / "NewsInfo" / "icon.txt", "**自定义推荐");
        WriteFile(root.path() / "www" / "upgrade" / "v12.rar", std::string("Rar!\x1a\x07\x01\x00", 8));
        WriteFile(root.path() / "secret.txt", "outside the web root");
        std::filesystem::create_symlink(root.path() / "secret.txt", root.path() / "www" / "link.txt");
        RelayConfig config = TestConfig();
        config.webRoot = (root.path() / "www").string();
        config.publicHost = "relay.example.org";
        service = std::make_unique<RelayService>(config, BackendRegistry().build(config));
        service->start();
    }

    TempFolder root;
    std::unique_ptr<RelayService> service;
};

}  // namespace

// The info file is exactly the marker and the configured host, no line break.
TEST_F(WebHostTest, InfoFileNamesTheRelayHost) {
    const HttpResult info = HttpRequest(service->httpPort(), "/qxr.txt");
    EXPECT_EQ(info.status, 200);
    EXPECT_EQ(info.body, "qxr:relay.example.org");
}

TEST_F(WebHostTest, ServesFolderThenBuiltInPages) {
    struct Case {
        const char* target;
        int status;
        const char* contentType;
        const char* bodyPart;
    };
    const Case cases[] = {
        {"/NewsInfo/icon.txt", 200, "text/plain; charset=utf-8", "**自定义推荐"},
        {"/NewsInfo/icon.svg", 200, "image/svg+xml", "</svg>"},
        {"/NewsInfo/", 200, "text/html; charset=utf-8", "<html"},
        {"/go.html?Edge", 200, "text/html; charset=utf-8", "Edge"},
        {"/go.html?qq", 200, "text/html; charset=utf-8", "qq"},
        {"/", 200, "text/html; charset=utf-8", "help.html"},
        {"/help.html", 200, "text/html; charset=utf-8", "WebEngine"},
        {"/download.html", 200, "text/html; charset=utf-8", "<html"},
        {"/softhelp.htm?Quorella", 200, "text/html; charset=utf-8", "视频教程"},
        {"/Quorella/", 200, "text/html; charset=utf-8", "softhelp.htm?Quorella"},
        {"/upgrade/v12.rar", 200, "application/vnd.rar", "Rar!"},
        {"/upgrade//v12.rar", 200, "application/vnd.rar", "Rar!"},
        {"/MicrosoftEdgeSetupDev.exe", 404, "", ""},
        {"/nothing-here.html", 404, "", ""},
        {"/pictures/0123456789abcdef0123456789abcdef.png", 404, "", ""},
    };
    for (const auto& c : cases) {
        const HttpResult result = HttpRequest(service->httpPort(), c.target);
        EXPECT_EQ(result.status, c.status) << c.target;
        if (c.status != 200) continue;
        EXPECT_EQ(result.contentType, c.contentType) << c.target;
        EXPECT_NE(result.body.find(c.bodyPart), std::string::npos) << c.target;
    }
}

// Nothing outside the served folder is reachable, however the path is spelled.
TEST_F(WebHostTest, PathTraversalIsRefused) {
    const char* const targets[] = {
        "/../secret.txt",
        "/NewsInfo/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E%2Fsecret.txt",
        "/NewsInfo/%2e%2e/%2e%2e/secret.txt",
        "/..%5csecret.txt",
        "/link.txt",
        "/./qxr.txt",
        "/qxr.txt%00.html",
        "/%",
        "/%zz",
        "secret.txt",
        "/pictures/../secret.txt",
        "/pictures/..%2fsecret.txt",
    };
    for (const char* target : targets) {
        const HttpResult result = HttpRequest(service->httpPort(), target);
        EXPECT_EQ(result.status, 404) << target;
        EXPECT_EQ(result.body.find("outside"), std::string::npos) << target;
    }
}

TEST_F(WebHostTest, OnlyGetAndHead) {
    const HttpResult head = HttpRequest(service->httpPort(), "/qxr.txt", http::verb::head);
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
    EXPECT_EQ(HttpRequest(service->httpPort(), "/qxr.txt", http::verb::post).status, 405);
    EXPECT_EQ(HttpRequest(service->httpPort(), "/qxr.txt", http::verb::delete_).status, 405);
}

// Stored pictures keep one name per content; names that are not a stored picture's are refused.
TEST(PictureStoreTest, NamesAndLimits) {
    TempFolder folder;
    PictureStore store(folder.path().string(), 100);
    const ByteBuffer first(std::string_view("first picture bytes"));
    const std::string name = store.put(first, "png");
    ASSERT_TRUE(PictureStore::isValidName(name)) << name;
    EXPECT_EQ(store.put(first, "png"), name);
    EXPECT_EQ(store.put(first, "exe"), "");
    EXPECT_EQ(store.get(name), first);
    // Over the memory limit the oldest picture leaves memory but stays in the folder.
    const std::string big = store.put(ByteBuffer(std::string(200, 'x')), "jpg");
    EXPECT_TRUE(store.get(big));
    EXPECT_EQ(store.get(name), first);
    PictureStore memoryOnly("", 100);
    const std::string other = memoryOnly.put(first, "png");
    memoryOnly.put(ByteBuffer(std::string(200, 'y')), "png");
    EXPECT_FALSE(memoryOnly.get(other));
    for (const char* bad :
         {"", "../x.png", "0123456789abcdef0123456789abcdeg.png", "0123456789abcdef0123456789abcdef.sh",
          "0123456789abcdef0123456789abcdef", "0123456789ABCDEF0123456789ABCDEF.png"}) {
        EXPECT_FALSE(PictureStore::isValidName(bad)) << bad;
    }
}

// A picture the folder's limit removed is written again when it is made again, though memory still
// holds it: its address is handed out again and must outlive the relay.
TEST(PictureStoreTest, PictureRemovedByTheLimitIsKeptAgainWhenMadeAgain) {
    TempFolder folder;
    const ByteBuffer first(std::string(100, 'a'));
    std::string firstName;
    {
        PictureStore store(folder.path().string(), 1024 * 1024, 150);
        firstName = store.put(first, "png");
        store.put(ByteBuffer(std::string(100, 'b')), "png");
        store.flush();
        ASSERT_FALSE(std::filesystem::exists(folder.path() / firstName));
        EXPECT_EQ(store.put(first, "png"), firstName);
        store.flush();
        EXPECT_TRUE(std::filesystem::exists(folder.path() / firstName));
        EXPECT_EQ(store.folderBytes(), 100u);
    }

    PictureStore restarted(folder.path().string(), 1024 * 1024, 150);
    EXPECT_EQ(restarted.get(firstName), first);
}

// A picture folder that cannot be made stops the start with the reason.
TEST(PictureStoreTest, UnusableFolderIsAStartUpError) {
    TempFolder folder;
    std::ofstream(folder.file("plain-file")) << "not a folder";
    RelayConfig config = TestConfig();
    config.pictureFolder = folder.file("plain-file") + "/pictures";
    try {
        RelayService service(config, BackendRegistry().build(config));
        ADD_FAILURE() << "the service was built";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("picture folder"), std::string::npos) << e.what();
    }
    // An existing folder is fine.
    EXPECT_NO_THROW(PictureStore(folder.path().string(), 100));
}
