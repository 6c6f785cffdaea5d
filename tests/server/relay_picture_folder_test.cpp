// The built relay keeps the pictures it made in its working folder, as ./scripts/run.sh runs it:
// restarted in the same folder it serves them again at the same address.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "server/picture_files.h"
#include "server/picture_store.h"
#include "server/relay_test_support.h"
#include "support/relay_child.h"

namespace {

using test_support::RelayChild;

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The name part of a picture address.
std::string NameOf(const std::string& address) {
    return address.substr(address.rfind('/') + 1);
}

class RelayPictureFolderTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(work); }

    // The relay in `work` on a free WebSocket port and HTTP port `httpPort` (0: its own choice),
    // with further configuration `fields`.
    std::unique_ptr<RelayChild> startRelay(int httpPort = 0, const std::string& fields = {}) {
        const auto config = folder.path() / "relay.json";
        std::ofstream(config) << R"({"relayPort": 0, "httpPort": )" << httpPort << fields << "}";
        auto relay = std::make_unique<RelayChild>(config, std::filesystem::path(), work);
        EXPECT_TRUE(relay->running());
        return relay;
    }

    // The address of the offline engine's picture of `text`; empty without one.
    static std::string makePicture(const RelayChild& relay, const WideText& text) {
        static int64_t id = 81000000;
        ++id;
        FrameClient client;
        if (!client.connect(static_cast<uint16_t>(relay.relayPort()))) return {};
        if (!client.send(id, RelayPictureCommand, 5, PicturePayload(text))) return {};
        const auto answer = client.waitAnswer(id, static_cast<int>(test_support::ScaledMs(10'000)));
        if (!answer || !answer->message.isEmpty()) return {};
        return ToUtf8(answer->answer);
    }

    [[nodiscard]] std::filesystem::path pictureFile(const std::string& address) const {
        return work / "pictures" / NameOf(address);
    }

    TempFolder folder;
    const std::filesystem::path work = folder.path() / "relay";
};

}  // namespace

// Without a configuration of pictures, a picture outlives the relay: the restarted relay serves the
// same bytes at the same address, and a new picture gets a name no earlier picture had.
TEST_F(RelayPictureFolderTest, PicturesOutliveARestartAtTheSameAddress) {
    auto relay = startRelay();
    ASSERT_TRUE(relay->running());
    const int httpPort = relay->httpPort();
    const std::string lake = makePicture(*relay, u"春天的湖面");
    ASSERT_FALSE(lake.empty());
    const HttpResult before = HttpGetAddress(lake);
    ASSERT_EQ(before.status, 200);
    ASSERT_FALSE(before.body.empty());
    // Written after the reply, off its path.
    EXPECT_TRUE(WaitFor([&] { return ReadWholeFile(pictureFile(lake)) == before.body; }));
    relay->stop();
    EXPECT_TRUE(ReadWholeFile(pictureFile(lake)) == before.body);

    relay = startRelay(httpPort);
    ASSERT_TRUE(relay->running());
    const HttpResult after = HttpGetAddress(lake);
    EXPECT_EQ(after.status, 200);
    EXPECT_EQ(after.contentType, "image/png");
    EXPECT_TRUE(after.body == before.body) << after.body.size() << " bytes, not " << before.body.size();

    const std::string valley = makePicture(*relay, u"秋天的山谷");
    ASSERT_FALSE(valley.empty());
    EXPECT_NE(NameOf(valley), NameOf(lake));
    const HttpResult other = HttpGetAddress(valley);
    EXPECT_EQ(other.status, 200);
    EXPECT_TRUE(other.body != before.body);
    EXPECT_TRUE(HttpGetAddress(lake).body == before.body);
    // The same picture made again keeps its one address.
    EXPECT_EQ(makePicture(*relay, u"春天的湖面"), lake);
}

// "pictureFolder": "" keeps pictures in memory only: nothing lands in the working folder, and a
// restart forgets them.
TEST_F(RelayPictureFolderTest, MemoryOnlyKeepsNothingOnDisk) {
    auto relay = startRelay(0, R"(, "pictureFolder": "")");
    ASSERT_TRUE(relay->running());
    const int httpPort = relay->httpPort();
    const std::string lake = makePicture(*relay, u"春天的湖面");
    ASSERT_FALSE(lake.empty());
    EXPECT_EQ(HttpGetAddress(lake).status, 200);
    relay->stop();
    EXPECT_TRUE(std::filesystem::is_empty(work));

    relay = startRelay(httpPort, R"(, "pictureFolder": "")");
    ASSERT_TRUE(relay->running());
    EXPECT_EQ(HttpGetAddress(lake).status, 404);
    EXPECT_TRUE(std::filesystem::is_empty(work));
}

// The folder's byte limit counts what the earlier run left: a new picture that passes it pushes
// the earlier run's oldest out first, and the older one too when the two newer ones do not fit.
TEST_F(RelayPictureFolderTest, SizeBoundRemovesTheOldestAcrossARestart) {
    auto relay = startRelay();
    ASSERT_TRUE(relay->running());
    const std::string oldest = makePicture(*relay, u"第一张：湖");
    const std::string older = makePicture(*relay, u"第二张：山");
    ASSERT_FALSE(oldest.empty());
    ASSERT_FALSE(older.empty());
    relay->stop();
    ASSERT_TRUE(std::filesystem::exists(pictureFile(oldest)));
    ASSERT_TRUE(std::filesystem::exists(pictureFile(older)));
    const uintmax_t olderSize = std::filesystem::file_size(pictureFile(older));
    const uintmax_t limit = std::filesystem::file_size(pictureFile(oldest)) + olderSize;

    relay = startRelay(0, R"(, "pictureFolderBytes": )" + std::to_string(limit));
    ASSERT_TRUE(relay->running());
    EXPECT_TRUE(std::filesystem::exists(pictureFile(oldest)));
    EXPECT_TRUE(std::filesystem::exists(pictureFile(older)));
    const std::string newest = makePicture(*relay, u"第三张：海");
    ASSERT_FALSE(newest.empty());
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(pictureFile(newest)); }));
    const uintmax_t newestSize = std::filesystem::file_size(pictureFile(newest));
    const bool olderFits = olderSize + newestSize <= limit;
    EXPECT_TRUE(WaitFor([&] {
        return !std::filesystem::exists(pictureFile(oldest)) &&
               std::filesystem::exists(pictureFile(older)) == olderFits;
    }));
    const std::string prefix = "http://127.0.0.1:" + std::to_string(relay->httpPort()) + "/pictures/";
    EXPECT_EQ(HttpGetAddress(prefix + NameOf(oldest)).status, 404);
    EXPECT_EQ(HttpGetAddress(prefix + NameOf(older)).status, olderFits ? 200 : 404);
    EXPECT_EQ(HttpGetAddress(newest).status, 200);
}

// A relay killed while writing a picture leaves a temporary file, never a picture's name; the next
// start removes it.
TEST_F(RelayPictureFolderTest, AKilledWritersTemporaryFileIsRemovedAtStart) {
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string name = "0123456789abcdef0123456789abcdef.png";
    const std::filesystem::path leftover =
        work / "pictures" / ("." + name + ".tmp-" + std::to_string(gone) + "-0");
    std::filesystem::create_directories(leftover.parent_path());
    std::ofstream(leftover, std::ios::binary) << "\x89PNG half a picture";

    auto relay = startRelay();
    ASSERT_TRUE(relay->running());
    EXPECT_FALSE(std::filesystem::exists(leftover));
    const std::string prefix = "http://127.0.0.1:" + std::to_string(relay->httpPort()) + "/pictures/";
    EXPECT_EQ(HttpGetAddress(prefix + name).status, 404);
}

// A file cut short under a picture's name (a disk that lost its end) and a link named like a
// picture are never served, though the link's target holds the very bytes its name gives; the cut
// picture made again replaces its file, and the link's target is never written.
TEST_F(RelayPictureFolderTest, ACutFileOrALinkUnderAPictureNameIsNeverServed) {
    auto relay = startRelay();
    ASSERT_TRUE(relay->running());
    const int httpPort = relay->httpPort();
    const std::string lake = makePicture(*relay, u"春天的湖面");
    ASSERT_FALSE(lake.empty());
    const std::string whole = HttpGetAddress(lake).body;
    ASSERT_GT(whole.size(), 100u);
    relay->stop();
    ASSERT_TRUE(ReadWholeFile(pictureFile(lake)) == whole);
    std::filesystem::resize_file(pictureFile(lake), whole.size() / 2);

    const std::string linked = "picture bytes kept outside the folder";
    const auto outside = folder.path() / "outside.png";
    std::ofstream(outside, std::ios::binary) << linked;
    const std::string linkName = PictureDigest(linked) + ".png";
    std::filesystem::create_symlink(outside, work / "pictures" / linkName);

    relay = startRelay(httpPort);
    ASSERT_TRUE(relay->running());
    const std::string prefix = "http://127.0.0.1:" + std::to_string(httpPort) + "/pictures/";
    EXPECT_EQ(HttpGetAddress(lake).status, 404);
    EXPECT_EQ(HttpGetAddress(prefix + linkName).status, 404);

    EXPECT_EQ(makePicture(*relay, u"春天的湖面"), lake);
    EXPECT_TRUE(WaitFor([&] { return ReadWholeFile(pictureFile(lake)) == whole; }));
    const HttpResult again = HttpGetAddress(lake);
    EXPECT_EQ(again.status, 200);
    EXPECT_TRUE(again.body == whole) << again.body.size() << " bytes, not " << whole.size();
    relay->stop();
    EXPECT_TRUE(ReadWholeFile(outside) == linked);
    EXPECT_TRUE(std::filesystem::is_symlink(work / "pictures" / linkName));

    // The replaced file is whole after the next restart too.
    relay = startRelay(httpPort);
    ASSERT_TRUE(relay->running());
    EXPECT_TRUE(HttpGetAddress(lake).body == whole);
}

// One relay per picture folder: a second relay started in the same folder does not start (each
// would delete the other's pictures by its own bound), and the first goes on serving; once the
// first is gone the folder is free again.
TEST_F(RelayPictureFolderTest, ASecondRelayOnTheFolderDoesNotStart) {
    auto first = startRelay();
    ASSERT_TRUE(first->running());
    const std::string lake = makePicture(*first, u"春天的湖面");
    ASSERT_FALSE(lake.empty());

    const auto config = folder.path() / "second.json";
    std::ofstream(config) << R"({"relayPort": 0, "httpPort": 0})";
    RelayChild second(config, std::filesystem::path(), work);
    EXPECT_FALSE(second.running());
    EXPECT_EQ(HttpGetAddress(lake).status, 200);
    EXPECT_FALSE(makePicture(*first, u"秋天的山谷").empty());

    first->stop();
    first = startRelay();
    EXPECT_TRUE(first->running());
}
