// The built workbench ended (SIGTERM, as at a logout) while it downloads an upgrade the relay
// announced: the cut download is no failure to the user.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app_test_support.h"
#include "relay/relay_frame.h"
#include "support/loopback_http_server.h"
#include "support/own_addresses.h"
#include "support/time_factor.h"
#include "support/wait_for.h"
#include "support/websocket_peer.h"
#include "util/byte_buffer.h"
#include "workbench_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::LoopbackHttpServer;
using test_support::OwnLoopbackPort;
using test_support::ReceivedRequest;
using test_support::ServerReply;

// Any well-formed Ed25519 public key: the upgrade then fetches the signature and the archive.
constexpr const char16_t* SigningKeyHex = u"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
constexpr const char16_t* ForcedMark = u"上次强制升级的当前版本=11";

// A relay on the relay port of a loopback host of its own: once a client's first frame (its
// version check) arrives, it sends `push`, then reads until the client leaves.
class VersionPushingRelay {
public:
    explicit VersionPushingRelay(ByteBuffer push) : push_(std::move(push)) {}

    [[nodiscard]] const std::string& host() const { return peer_.host(); }

private:
    void serve(test_support::OwnWebSocketPeer::Stream& ws, const std::atomic<bool>& stopping) {
        boost::beast::error_code ec;
        ws.binary(true);
        boost::beast::flat_buffer buffer;
        ws.read(buffer, ec);
        if (!ec) ws.write(boost::asio::buffer(push_.data(), push_.size()), ec);
        while (!ec && !stopping) {
            buffer.clear();
            ws.read(buffer, ec);
        }
    }

    ByteBuffer push_;
    // Last: it goes first, before the push its thread sends.
    test_support::OwnWebSocketPeer peer_{[this](auto& ws, const auto& stopping) { serve(ws, stopping); }};
};

// The archive's signature at once, the archive itself slowly: its head and half of it, then
// nothing more for as long as the test runs.
class SlowPackageHost {
public:
    SlowPackageHost()
        : server_([](const ReceivedRequest& request, int) {
              if (request.target == "/Quorella.rar.sig") return ServerReply::text(std::string(64, 's'));
              if (request.target != "/Quorella.rar") return ServerReply::text("", 404);
              ServerReply reply = ServerReply::text(std::string(256 * 1024, 'a'));
              reply.kind = ServerReply::Kind::PauseAfterHalf;
              return reply;
          }) {}

    [[nodiscard]] std::string archiveUrl() const { return server_.url("/Quorella.rar"); }
    [[nodiscard]] bool archiveAskedFor() const {
        for (const ReceivedRequest& request : server_.requests())
            if (request.target == "/Quorella.rar") return true;
        return false;
    }

private:
    LoopbackHttpServer server_;
};

class EndDuringUpgrade : public TempFolderTest {
protected:
    // The workbench with the data folder `data`, its error output in `data`/stderr.txt and `bin`
    // first on its path.
    pid_t start(const fs::path& data, const fs::path& bin, const std::string& webHost) const {
        return workbench_process::StartWorkbench(
            {
                {"QUORELLA_DATA_DIR", data.string()},
                {"QUORELLA_DIALOG_LOG", (data / "dialogs.jsonl").string()},
                {"QUORELLA_WEB_HOST", webHost},
                {"QT_QPA_PLATFORM", platform()},
                {"PATH", bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")},
            },
            (data / "stderr.txt").string());
    }
    // The test's own platform (on xcb an address opens through xdg-open; offscreen opens none), else
    // offscreen.
    static std::string platform() {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        return platform && *platform ? platform : "offscreen";
    }
};

// Offered and accepted, or forced: SIGTERM while the archive trickles in. The program ends soon,
// by itself (not by the end's guard), with status 0; it shows no box after the end and starts no
// browser, and a forced upgrade keeps its mark, as one that never finished, for the next start to
// find. (The part of the archive goes to the built program's own folder, which the runs under Xvfb
// and offscreen share: what is left of it is checked by the upgrade's own tests.)
TEST_F(EndDuringUpgrade, ACutDownloadIsNoFailureToTheUser) {
    struct Row {
        const char* name;
        int32_t askFlag;
    };
    const Row rows[] = {{"offered", 1}, {"forced", 0}};
    for (const Row& row : rows) {
        const fs::path data = at(row.name);
        const fs::path bin = data / "bin";
        fs::create_directories(bin);
        // Whatever opens an address in a browser goes through xdg-open here.
        const fs::path opened = data / "opened.txt";
        put(std::string(row.name) + "/bin/xdg-open", "#!/bin/sh\necho \"$@\" >> '" + opened.string() + "'\n");
        fs::permissions(bin / "xdg-open", fs::perms(0755));

        const SlowPackageHost packageHost;
        const VersionPushingRelay relay(
            EncodeVersionPush(12, row.askFlag != 0, FromUtf8(packageHost.archiveUrl()), {}));
        ASSERT_FALSE(relay.host().empty()) << row.name;
        const OwnLoopbackPort webHost;
        ASSERT_TRUE(webHost.held()) << row.name;
        put(std::string(row.name) + "/软件配置.ini",
            "\xFF\xFE" + ToUtf16LeBytes(u"[免责声明]\r\n已显示=真\r\n[主界面]\r\n服务器地址=" +
                                        FromUtf8(relay.host()) + u"\r\n[升级控制]\r\n签名公钥=" +
                                        SigningKeyHex + u"\r\n"));

        const pid_t pid = start(data, bin, webHost.url());
        const bool downloading = WaitFor([&] { return packageHost.archiveAskedFor(); }, 60'000);
        const std::string dialogsAtTheEnd = read(std::string(row.name) + "/dialogs.jsonl");
        const auto sent = std::chrono::steady_clock::now();
        ::kill(pid, SIGTERM);
        const int status = workbench_process::WaitForExit(pid, test_support::ScaledMs(60'000));
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        std::printf("[ %s ] ended %lld ms after SIGTERM, status %d\n", row.name,
                    static_cast<long long>(took.count()), status);
        ASSERT_TRUE(downloading) << row.name;
        const std::string errorOutput = read(std::string(row.name) + "/stderr.txt");
        EXPECT_EQ(status, 0) << row.name << ": " << errorOutput;
        EXPECT_TRUE(workbench_process::EndedPromptly(errorOutput, took)) << row.name;

        EXPECT_EQ(read(std::string(row.name) + "/dialogs.jsonl"), dialogsAtTheEnd) << row.name;
        const bool offered = dialogsAtTheEnd.find("已有新版本，是否立即升级？") != std::string::npos;
        EXPECT_EQ(offered, row.askFlag != 0) << row.name << ": " << dialogsAtTheEnd;
        EXPECT_FALSE(fs::exists(opened)) << row.name << ": " << read(std::string(row.name) + "/opened.txt");

        const std::string settings = read(std::string(row.name) + "/软件配置.ini");
        ASSERT_GT(settings.size(), 2u) << row.name;
        const WideText text = FromUtf16LeBytes(std::string_view(settings).substr(2));
        EXPECT_EQ(text.contains(ForcedMark), row.askFlag == 0) << row.name;
    }
}

}  // namespace
