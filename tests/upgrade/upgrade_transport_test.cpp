// The download's transfer: incomplete bodies, bodies without a length, closing the window while
// bytes are awaited, and the pace of the progress title.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <atomic>
#include <fstream>

#include "platform/fake/fake_outside_world.h"
#include "platform/timer.h"
#include "settings/settings_file.h"
#include "support/loopback_http_server.h"
#include "upgrade/run_upgrade.h"
#include "upgrade/upgrade_context.h"
#include "upgrade_test_support.h"
#include "util/globals.h"
#include "util/text_codec.h"
#include "web/http_client.h"

namespace {

namespace fs = std::filesystem;
using test_support::LoopbackHttpServer;
using test_support::ReceivedRequest;
using test_support::ServerReply;
using upgrade_test::readFile;
using upgrade_test::ZipEntry;

// These are the exact message-box texts the upgrade shows; the tests compare boxes against these
// strings.
const WideText UpgradeFailed = u"升级失败！请在接下来弹出的浏览器页面自己下载新版本，直接解压覆盖！";
const WideText DownloadFailed = u"下载失败，请检查网络是否畅通，再重试下载！";
const WideText ClosingQuestion = u"当前正在升级中，确定退出升级吗？";
const WideText SignatureRefused = u"升级包签名验证失败，已停止升级！";
const WideText ArchiveTooLarge = u"升级包过大（超过1 GB），已停止升级！";

// The process's resident memory (VmRSS) in bytes.
int64_t residentBytes() {
    // VmRSS is given in kB, hence the factor of 1024; a missing line gives 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return 0;
}

// Records every title the modal upgrade window gets, with the (virtual) tick it got it at.
class TitleRecorder : public QObject {
public:
    // As an application-wide filter, it sees the title changes of every widget.
    explicit TitleRecorder(plat::FakeOutsideWorld& world) : world_(world) { qApp->installEventFilter(this); }
    ~TitleRecorder() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only top-level windows with a non-empty title are recorded, tagged with the fake world's
        // tick. Returning false lets every event through unchanged.
        if (event->type() == QEvent::WindowTitleChange)
            if (auto* widget = qobject_cast<QWidget*>(watched);
                widget && widget->isWindow() && !widget->windowTitle().isEmpty())
                titles.emplace_back(world_.tick, widget->windowTitle().toStdString());
        return false;
    }
    std::vector<std::pair<int64_t, std::string>> titles;

private:
    plat::FakeOutsideWorld& world_;
};

class UpgradeTransportTest : public ::testing::Test {
protected:
    // Sets up the HTTP client's global state once for the whole suite, before any test downloads.
    static void SetUpTestSuite() { HttpGlobalInit(); }

    // Builds an app folder holding the old program and an archive holding the new program plus
    // filler. The settings name this fixture's public key, so the archive's signature verifies,
    // and the context points at the folder and settings.
    void SetUp() override {
        folder = temp.path() / "app";
        fs::create_directories(folder);
        upgrade_test::writeFile(folder / "quorella", "old program");
        const fs::path file = temp.path() / "a.zip";
        std::vector<ZipEntry> entries{{"Korvane·Quorella", "new program", ZipEntry::Kind::File, 0755}};
        // Incompressible filler, so that the body arrives in several pieces.
        std::string filler;
        uint32_t seed = 12345;
        for (int i = 0; i < 200'000; ++i)
            filler += static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
        entries.push_back({"filler.bin", filler});
        upgrade_test::writeZip(file, entries);
        // The served bytes are kept in archive, so the zip file itself is no longer needed.
        archive = readFile(file);
        fs::remove(file);
        settings.SetValue(u"升级控制", u"签名公钥", FromUtf8(key.publicHex()));
        UpgradeContext& context = CurrentUpgradeContext();
        context.programFolder = FromUtf8(folder.string() + "/");
        context.programFileName = u"quorella";
        context.settings = &settings;
        // Exit codes are recorded instead of ending the test process.
        context.endProcess = [this](int code) { exitCodes.push_back(code); };
        // Cleared so that the default maker prefix applies, which is the prefix the archive's
        // entry name uses.
        BrandEditionName.clear();
    }
    // The global context is reset, so settings and endProcess pointing at this fixture do not
    // outlive it.
    void TearDown() override { CurrentUpgradeContext() = UpgradeContext(); }

    void serve(std::function<ServerReply(ServerReply, int)> shape) {
        // A signature request always gets a valid signature of the archive. Any other request gets
        // the archive reply reshaped by shape, which also receives how many archive requests came
        // before it.
        server = std::make_unique<LoopbackHttpServer>([this, shape](const ReceivedRequest& request, int) {
            if (request.target == "/Quorella.rar.sig") return ServerReply::text(key.sign(archive));
            return shape(ServerReply::text(archive), archiveRequests++);
        });
    }
    int run() {
        // Runs the whole upgrade against the loopback server's archive address; what it returns is
        // checked by the tests, and its exits go to exitCodes.
        return RunUpgrade(FromUtf8(server->url("/Quorella.rar")), {}, u"http://home.example/", u"Quorella");
    }
    std::vector<WideText> boxTexts() const {
        std::vector<WideText> texts;
        for (const auto& box : world.messageBoxes) texts.push_back(box.text);
        return texts;
    }
    // Closes the modal window by its close box once `ready` holds (checked on the UI thread).
    std::unique_ptr<plat::WindowlessTimer> closeWhen(std::function<bool()> ready) {
        auto timer = std::make_unique<plat::WindowlessTimer>([this, ready] {
            QWidget* modal = QApplication::activeModalWidget();
            // The timer fires repeatedly; closeRequested makes the close happen once, and only
            // when a modal window is up and ready holds.
            if (closeRequested || !modal || !ready()) return;
            closeRequested = true;
            modal->close();
            // closed is set only after close returns, which includes answering the closing
            // question, so a resume check sees true only after the close has been handled.
            closed = true;
        });
        timer->setInterval(5);
        return timer;
    }

    upgrade_test::TempFolder temp;
    fs::path folder;
    std::string archive;
    upgrade_test::SigningKey key;
    rg_KorvaneNeiCunPeiZhiJiLei settings;
    plat::FakeOutsideWorld world;
    std::unique_ptr<LoopbackHttpServer> server;
    // These flags are read or written by the server thread, hence the atomics; closeRequested is
    // touched only on the UI thread.
    std::atomic<int> archiveRequests{0};
    std::atomic<bool> halfSent{false};
    std::atomic<bool> closed{false};
    bool closeRequested = false;
    std::vector<int> exitCodes;
};

TEST_F(UpgradeTransportTest, BodyClosedAfterHalfIsADownloadFailure) {
    serve([](ServerReply reply, int) {
        reply.kind = ServerReply::Kind::CloseAfterHalf;
        return reply;
    });
    // A body cut off halfway is a download failure: the download box appears, then the upgrade
    // failure box, nothing is started and the folder is untouched.
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(boxTexts(), (std::vector<WideText>{DownloadFailed, UpgradeFailed}));
    EXPECT_TRUE(world.startedPrograms.empty());
    EXPECT_EQ(upgrade_test::listTree(folder), std::vector<std::string>{"quorella"});
}

TEST_F(UpgradeTransportTest, BodyWithoutLengthIsComplete) {
    serve([](ServerReply reply, int) {
        reply.withoutLength = true;
        return reply;
    });
    // Without a length, the body ends when the connection closes, and that counts as complete: no
    // boxes, one exit with code 0, one program started, and the new program extracted.
    run();
    EXPECT_TRUE(world.messageBoxes.empty());
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_EQ(world.startedPrograms.size(), 1u);
    EXPECT_EQ(readFile(folder / "升级目录" / "quorella"), "new program");
}

// Closed while no bytes arrive: the transfer is not aborted until bytes come again, and then the
// download finds its window gone and says nothing.
TEST_F(UpgradeTransportTest, ClosedWhileStalledEndsSilentlyWhenTheRestArrives) {
    serve([this](ServerReply reply, int) {
        reply.kind = ServerReply::Kind::PauseAfterHalf;
        reply.resume = [this] {
            halfSent = true;
            return closed.load();
        };
        return reply;
    });
    // The close waits until the server has sent half and begun polling resume, and resume returns
    // true only once closed is set.
    const auto closer = closeWhen([this] { return halfSent.load(); });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(closed.load());
    EXPECT_EQ(boxTexts(), (std::vector<WideText>{ClosingQuestion, UpgradeFailed}));
    // With no answer queued, the OK/Cancel question lets the close go ahead, and the upgrade
    // failure box follows.
    EXPECT_EQ(world.messageBoxes[0].caption, u"信息:");
    EXPECT_EQ(world.messageBoxes[0].flags, plat::message_box::OkCancel);
    EXPECT_TRUE(world.startedPrograms.empty());
    EXPECT_EQ(upgrade_test::listTree(folder), std::vector<std::string>{"quorella"});
}

TEST_F(UpgradeTransportTest, CancelInTheClosingQuestionKeepsTheDownloadGoing) {
    // The queued Cancel answers the closing question, so the window stays and the download
    // finishes: only the question box appears, followed by a normal exit.
    world.messageBoxAnswers = {plat::message_box::IdCancel};
    serve([this](ServerReply reply, int) {
        reply.kind = ServerReply::Kind::PauseAfterHalf;
        reply.resume = [this] {
            halfSent = true;
            return closed.load();
        };
        return reply;
    });
    const auto closer = closeWhen([this] { return halfSent.load(); });
    run();
    EXPECT_EQ(boxTexts(), std::vector<WideText>{ClosingQuestion});
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_EQ(readFile(folder / "升级目录" / "quorella"), "new program");
}

TEST_F(UpgradeTransportTest, ProgressTitleChangesAtMostOnceASecond) {
    // A slow body: about 200 KB in pieces, with the clock running as the window pumps.
    serve([this](ServerReply reply, int) {
        reply.kind = ServerReply::Kind::PauseAfterHalf;
        // The body pauses halfway and resumes after 2500 polls; the mutable lambda keeps its own
        // counter across calls.
        reply.resume = [this, polls = 0]() mutable { return ++polls > 2500; };
        return reply;
    });
    TitleRecorder recorder(world);
    run();
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    std::vector<std::pair<int64_t, std::string>> progress;
    for (const auto& title : recorder.titles)
        if (title.second.find(" > ") != std::string::npos) progress.push_back(title);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(recorder.titles.front().second, "准备下载中..");
    EXPECT_EQ(recorder.titles.back().second, "下载已完成");
    const int64_t span = recorder.titles.back().first - recorder.titles.front().first;
    // At most one progress title is allowed per 1000 ticks of the span from first to last title,
    // plus one; for example, a 3500-tick span allows 4.
    EXPECT_LE(static_cast<int64_t>(progress.size()), span / 1000 + 1) << span;
    for (const auto& title : progress)
        EXPECT_NE(title.second.find("(每秒"), std::string::npos) << title.second;
}

// One oversized-download case: which of the two downloads is huge and whether its length is
// announced, with name labelling the instantiated test.
struct OversizedCase {
    const char* name;
    bool signature;  // the signature is the oversized download, else the archive
    bool announced;  // its length is announced
};

class OversizedDownload : public UpgradeTransportTest, public ::testing::WithParamInterface<OversizedCase> {};

// A 2 GiB archive or a 1 GiB signature, made while it is sent: neither is ever held in memory.
// The signature is refused past a few hundred bytes and the archive at its cap, both as soon as an
// announced length shows it; nothing of the archive stays on disk, nothing is started, and the
// window answers throughout.
TEST_P(OversizedDownload, IsRefusedWithoutBeingHeld) {
    const OversizedCase& c = GetParam();
    const ServerReply huge =
        ServerReply::generated(c.signature ? int64_t{1} << 30 : int64_t{2} << 30, c.announced);
    server = std::make_unique<LoopbackHttpServer>([&](const ReceivedRequest& request, int) {
        if (request.target == "/Quorella.rar.sig")
            return c.signature ? huge : ServerReply::text(key.sign(archive));
        return c.signature ? ServerReply::text(archive) : huge;
    });
    const int64_t before = residentBytes();
    std::atomic<int64_t> peak{before};
    int samples = 0;
    int samplesWhileArriving = 0;
    // Samples resident memory every 20 ticks while the modal window pumps. It also counts the
    // samples taken while the huge body is partway sent, which shows the window kept running
    // during the transfer.
    plat::WindowlessTimer sampler([&] {
        ++samples;
        const int64_t sent = huge.generatedSent->load();
        if (sent > 0 && sent < huge.generatedBytes) ++samplesWhileArriving;
        peak = std::max(peak.load(), residentBytes());
    });
    sampler.setInterval(20);

    EXPECT_EQ(run(), 0);
    peak = std::max(peak.load(), residentBytes());
    EXPECT_EQ(boxTexts(),
              (std::vector<WideText>{c.signature ? SignatureRefused : ArchiveTooLarge, UpgradeFailed}));
    // Resident growth must stay under 256 MiB and the total under 1 GiB, so neither download can
    // have been held whole.
    EXPECT_LT(peak - before, int64_t{256} << 20) << "resident before " << before << ", at most " << peak;
    EXPECT_LT(peak.load(), int64_t{1} << 30);
    EXPECT_GT(samples, 0);
    // An announced length, or any signature, is refused before 64 MiB have been sent; a streamed
    // archive runs on to its cap, so samples must land while it arrives.
    if (c.signature || c.announced) {
        EXPECT_LT(huge.generatedSent->load(), int64_t{64} << 20);
    } else {
        EXPECT_GT(samplesWhileArriving, 0);
    }
    EXPECT_TRUE(world.startedPrograms.empty());
    EXPECT_EQ(upgrade_test::listTree(folder), std::vector<std::string>{"quorella"});
}

// The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Downloads, OversizedDownload,
                         ::testing::Values(OversizedCase{"AnnouncedArchive", false, true},
                                           OversizedCase{"StreamedArchive", false, false},
                                           OversizedCase{"AnnouncedSignature", true, true},
                                           OversizedCase{"StreamedSignature", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
