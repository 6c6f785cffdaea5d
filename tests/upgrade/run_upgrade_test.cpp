#include "upgrade/run_upgrade.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QApplication>
#include <QWidget>
#include <atomic>
#include <chrono>

#include "platform/fake/fake_outside_world.h"
#include "platform/timer.h"
#include "settings/settings_file.h"
#include "support/loopback_http_server.h"
#include "support/platform_test_application.h"
#include "upgrade/upgrade_context.h"
#include "upgrade/upgrade_signature.h"
#include "upgrade/upgrade_window.h"
#include "upgrade_test_support.h"
#include "util/globals.h"
#include "util/safe_file_write.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"
#include "web/http_client.h"

namespace {

namespace fs = std::filesystem;
using test_support::LoopbackHttpServer;
using test_support::ReceivedRequest;
using test_support::ServerReply;
using upgrade_test::readFile;
using upgrade_test::writeFile;
using upgrade_test::ZipEntry;

const WideText SignatureRefused = u"升级包签名验证失败，已停止升级！";
const WideText UpgradeFailed = u"升级失败！请在接下来弹出的浏览器页面自己下载新版本，直接解压覆盖！";
const WideText NoKeyRefused =
    u"此版本没有配置升级签名公钥，在线升级已关闭，本次不升级。请在接下来弹出的浏览器页面自己下载新版本，直接"
    u"解压覆盖！";
const WideText DownloadFailed = u"下载失败，请检查网络是否畅通，再重试下载！";
const WideText ClosingQuestion = u"当前正在升级中，确定退出升级吗？";
const WideText HomePage = u"http://home.example/";

std::string standardArchive() {
    const fs::path file =
        fs::temp_directory_path() / ("quorella-standard-" + std::to_string(getpid()) + ".zip");
    upgrade_test::writeZip(file,
                           {upgrade_test::folderEntry("Korvane·Quorella/"),
                            {"Korvane·Quorella/Korvane·Quorella", "new program", ZipEntry::Kind::File, 0755},
                            {"Korvane·Quorella/new.txt", "new text"}});
    std::string bytes = readFile(file);
    fs::remove(file);
    return bytes;
}

// Scripted boxes and pages; time is virtual unless a test needs real processes to keep pace with it.
class TestWorld : public plat::FakeOutsideWorld {
public:
    void useRealTime() {
        realTime_ = true;
        hooks::SetSleep(nullptr);
    }
    int64_t tickCount() override {
        if (!realTime_) return FakeOutsideWorld::tickCount();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

private:
    bool realTime_ = false;
};

// A program folder "app/" inside a temporary folder, the upgrade context pointing at it, a fake
// outside world and a server for the archive and its signature.
class RunUpgradeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { HttpGlobalInit(); }

    void SetUp() override {
        folder = temp.path() / "app";
        fs::create_directories(folder);
        writeFile(folder / "quorella", "old program");
        fs::permissions(folder / "quorella", fs::perms(0755));
        settings.SetValue(u"升级控制", u"签名公钥", FromUtf8(key.publicHex()));
        UpgradeContext& context = CurrentUpgradeContext();
        context.programFolder = FromUtf8(folder.string() + "/");
        context.programFileName = u"quorella";
        context.settings = &settings;
        context.saveState = [this] { events.push_back("saved"); };
        context.endProcess = [this](int code) { events.push_back("exit " + std::to_string(code)); };
        // Each box is an event too, so their order against the save and the exit shows.
        world.onMessageBox = [this](const plat::FakeOutsideWorld::MessageBoxCall& call) {
            events.push_back("box " + ToUtf8(call.text));
        };
        BrandEditionName.clear();
    }
    void TearDown() override { CurrentUpgradeContext() = UpgradeContext(); }

    // Serves `archive` at /Quorella.rar and `signature` (when given) at /Quorella.rar.sig.
    void serve(std::string archive, std::optional<std::string> signature,
               std::function<ServerReply(ServerReply)> shape = {}) {
        server = std::make_unique<LoopbackHttpServer>([archive = std::move(archive),
                                                       signature = std::move(signature),
                                                       shape](const ReceivedRequest& request, int) {
            if (request.target == "/Quorella.rar.sig")
                return signature ? ServerReply::text(*signature) : ServerReply::text("", 404);
            if (request.target != "/Quorella.rar") return ServerReply::text("", 404);
            ServerReply reply = ServerReply::text(archive);
            return shape ? shape(reply) : reply;
        });
    }
    void serveSigned(const std::string& archive, std::function<ServerReply(ServerReply)> shape = {}) {
        serve(archive, key.sign(archive), std::move(shape));
    }
    int run() { return RunUpgrade(FromUtf8(server->url("/Quorella.rar")), {}, HomePage, u"Quorella"); }

    std::vector<WideText> boxTexts() const {
        std::vector<WideText> texts;
        for (const auto& box : world.messageBoxes) texts.push_back(box.text);
        return texts;
    }
    void expectRefused(const std::vector<WideText>& boxes, bool archiveStays) {
        EXPECT_EQ(boxTexts(), boxes);
        for (const auto& box : world.messageBoxes) {
            EXPECT_EQ(box.caption, u"Quorella");
            EXPECT_EQ(box.flags, plat::message_box::Ok | plat::message_box::IconInformation);
        }
        EXPECT_EQ(world.openedUrls, std::vector<WideText>{HomePage});
        EXPECT_TRUE(world.startedPrograms.empty());
        std::vector<std::string> expected{"app", "app/quorella"};
        if (archiveStays) expected.insert(expected.begin() + 1, "app/Quorella.rar");
        EXPECT_EQ(upgrade_test::listTree(temp.path()), expected);
        EXPECT_EQ(readFile(folder / "quorella"), "old program");
    }

    upgrade_test::TempFolder temp;
    fs::path folder;
    upgrade_test::SigningKey key;
    rg_KorvaneNeiCunPeiZhiJiLei settings;
    TestWorld world;
    std::unique_ptr<LoopbackHttpServer> server;
    std::vector<std::string> events;
};

TEST_F(RunUpgradeTest, SignedArchiveIsUnpackedCopiedSavedStartedAndThenHandedOver) {
    serveSigned(standardArchive());
    // The data folder is let go after the save and before the copy starts the new program.
    CurrentUpgradeContext().releaseDataFolder = [this] {
        events.push_back(world.startedPrograms.empty() ? "released" : "released after the start");
    };
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(world.messageBoxes.empty());
    EXPECT_EQ(events, (std::vector<std::string>{"saved", "released", "exit 0"}));
    const std::string app = folder.string() + "/";
    ASSERT_EQ(world.startedPrograms.size(), 1u);
    EXPECT_EQ(world.startedPrograms[0].program, FromUtf8(app + "升级自身_quorella"));
    EXPECT_EQ(world.startedPrograms[0].arguments,
              (std::vector<WideText>{u"1", FromUtf8(app + "升级目录/"), u"quorella"}));
    // The archive's program took the running program's own name; the archive is gone.
    EXPECT_EQ(upgrade_test::listTree(folder),
              (std::vector<std::string>{"quorella", "升级目录", "升级目录/new.txt", "升级目录/quorella",
                                        "升级自身_quorella"}));
    EXPECT_EQ(readFile(folder / "升级目录/quorella"), "new program");
    EXPECT_EQ(upgrade_test::modeOf(folder / "升级目录/quorella"), 0755u);
    EXPECT_EQ(upgrade_test::modeOf(folder / "升级目录/new.txt"), 0644u);
    EXPECT_EQ(upgrade_test::modeOf(folder / "升级自身_quorella"), 0755u);
    // No Referer on either request.
    for (const ReceivedRequest& request : server->requests()) EXPECT_FALSE(request.hasHeader("Referer"));

    // The upgrade copy's turn: the files move over the program folder and the new program starts.
    CurrentUpgradeContext().programFileName = u"升级自身_quorella";
    world.startedPrograms.clear();
    EXPECT_TRUE(
        HandleUpgradeCommandLine(std::vector<WideText>{u"1", FromUtf8(app + "升级目录/"), u"quorella"}));
    EXPECT_EQ(readFile(folder / "quorella"), "new program");
    EXPECT_EQ(upgrade_test::listTree(folder),
              (std::vector<std::string>{"new.txt", "quorella", "升级自身_quorella"}));
    ASSERT_EQ(world.startedPrograms.size(), 1u);
    EXPECT_EQ(world.startedPrograms[0].program, FromUtf8(app + "quorella"));
    EXPECT_EQ(world.startedPrograms[0].arguments,
              (std::vector<WideText>{u"2", FromUtf8(app + "升级自身_quorella")}));

    // The new program's turn: the copy is deleted and the start goes on.
    CurrentUpgradeContext().programFileName = u"quorella";
    EXPECT_FALSE(HandleUpgradeCommandLine(std::vector<WideText>{u"2", FromUtf8(app + "升级自身_quorella")}));
    EXPECT_EQ(upgrade_test::listTree(folder), (std::vector<std::string>{"new.txt", "quorella"}));
}

TEST_F(RunUpgradeTest, ArchiveWithoutTheTopFolderIsUsedAsItIs) {
    const fs::path file = temp.path() / "plain.zip";
    upgrade_test::writeZip(
        file, {{"Korvane·Quorella", "new program", ZipEntry::Kind::File, 0755}, {"new.txt", "t"}});
    const std::string archive = readFile(file);
    fs::remove(file);
    serveSigned(archive);
    run();
    EXPECT_EQ(events, (std::vector<std::string>{"saved", "exit 0"}));
    EXPECT_EQ(upgrade_test::listTree(folder / "升级目录"), (std::vector<std::string>{"new.txt", "quorella"}));
}

TEST_F(RunUpgradeTest, EditionNameRenamesThePackagedProgram) {
    BrandEditionName = u"品牌版";
    BrandWebsite = u"brand.example";
    serveSigned(standardArchive());
    run();
    BrandEditionName.clear();
    EXPECT_EQ(events, (std::vector<std::string>{"saved", "exit 0"}));
    EXPECT_EQ(readFile(folder / "升级目录/quorella"), "new program");
    EXPECT_EQ(upgrade_test::listTree(folder / "升级目录"), (std::vector<std::string>{"new.txt", "quorella"}));
}

struct SignatureCase {
    const char* what;
    int variant;
};

class SignatureRefusal : public RunUpgradeTest, public ::testing::WithParamInterface<SignatureCase> {};

// Nothing is written, nothing started; the old upgrade folder stays as it was.
TEST_P(SignatureRefusal, RefusesBeforeAnythingIsWritten) {
    const std::string archive = standardArchive();
    fs::create_directories(folder / "升级目录");
    writeFile(folder / "升级目录" / "left.txt", "left over");
    upgrade_test::SigningKey other;
    switch (GetParam().variant) {
        case 0:  // no signature file
            serve(archive, std::nullopt);
            break;
        case 1:  // 63 bytes
            serve(archive, key.sign(archive).substr(0, 63));
            break;
        case 2:  // signed with another key
            serve(archive, other.sign(archive));
            break;
        case 3: {  // one byte changed after signing
            std::string changed = archive;
            changed[changed.size() / 2] ^= 0x20;
            serve(changed, key.sign(archive));
            break;
        }
    }
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(boxTexts(), (std::vector<WideText>{SignatureRefused, UpgradeFailed}));
    EXPECT_EQ(world.openedUrls, std::vector<WideText>{HomePage});
    EXPECT_TRUE(world.startedPrograms.empty());
    EXPECT_EQ(upgrade_test::listTree(temp.path()),
              (std::vector<std::string>{"app", "app/quorella", "app/升级目录", "app/升级目录/left.txt"}));
    EXPECT_TRUE(events.size() == 2 && events[0] == "box " + ToUtf8(SignatureRefused));
}

INSTANTIATE_TEST_SUITE_P(Signatures, SignatureRefusal,
                         ::testing::Values(SignatureCase{"NoSignature", 0}, SignatureCase{"Bytes63", 1},
                                           SignatureCase{"OtherKey", 2}, SignatureCase{"ChangedByte", 3}),
                         [](const auto& info) { return std::string(info.param.what); });

// Without a usable key the offer is not taken: nothing is fetched (not even the signature), the
// box says that this build has no upgrade key (or a malformed one) and upgrades are off, blames no
// signature, and the download page opens; other copies and the files stay as they are.
TEST_F(RunUpgradeTest, WithoutAKeyUpgradesAreOffAndNothingIsFetched) {
    struct KeyCase {
        const char* what;
        const char16_t* setting;
        const char16_t* box;
    };
    const KeyCase cases[] = {
        {"no key", u"",
         u"此版本没有配置升级签名公钥，在线升级已关闭，本次不升级。请在接下来弹出的浏览器页面自己下载新版本，"
         u"直接解压覆盖！"},
        {"blank key", u"  ",
         u"此版本没有配置升级签名公钥，在线升级已关闭，本次不升级。请在接下来弹出的浏览器页面自己下载新版本，"
         u"直接解压覆盖！"},
        {"malformed key", u"xyz",
         u"升级签名公钥的设置格式不正确，在线升级已关闭，本次不升级。请在接下来弹出的浏览器页面自己下载新版本"
         u"，直接解压覆盖！"},
    };
    if (!CompiledUpgradeKeyText().isEmpty()) GTEST_SKIP() << "this build carries an upgrade key";
    const std::string archive = standardArchive();
    int requests = 0;
    server = std::make_unique<LoopbackHttpServer>([&](const ReceivedRequest&, int) {
        ++requests;
        return ServerReply::text(archive);
    });
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        world.messageBoxes.clear();
        world.openedUrls.clear();
        events.clear();
        settings.SetValue(u"升级控制", u"签名公钥", c.setting);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(boxTexts(), std::vector<WideText>{c.box});
        for (const auto& box : world.messageBoxes) {
            EXPECT_FALSE(box.text.contains(u"签名验证失败"));
            EXPECT_EQ(box.caption, u"Quorella");
        }
        EXPECT_EQ(world.openedUrls, std::vector<WideText>{HomePage});
        EXPECT_EQ(requests, 0);
        EXPECT_TRUE(world.startedPrograms.empty());
        EXPECT_EQ(events, std::vector<std::string>{"box " + ToUtf8(c.box)});
        EXPECT_EQ(upgrade_test::listTree(temp.path()), (std::vector<std::string>{"app", "app/quorella"}));
    }
}

struct ExtractionCase {
    const char* what;
    std::vector<ZipEntry> entries;
    const char* passphrase = nullptr;
};

class ExtractionRefusal : public RunUpgradeTest, public ::testing::WithParamInterface<ExtractionCase> {};

TEST_P(ExtractionRefusal, KeepsTheArchiveAndOffersTheHomePage) {
    std::vector<ZipEntry> entries{{"Korvane·Quorella", "new program", ZipEntry::Kind::File, 0755}};
    entries.insert(entries.end(), GetParam().entries.begin(), GetParam().entries.end());
    const fs::path file = temp.path() / "bad.zip";
    ASSERT_TRUE(upgrade_test::writeZip(file, entries, GetParam().passphrase));
    const std::string archive = readFile(file);
    fs::remove(file);
    serveSigned(archive);
    EXPECT_EQ(run(), 0);
    expectRefused({UnpackFailureText(u""), UpgradeFailed}, true);
    EXPECT_EQ(readFile(folder / "Quorella.rar"), archive);
}

std::vector<ZipEntry> manyEmptyFiles() {
    std::vector<ZipEntry> entries(200'000);
    for (size_t i = 0; i < entries.size(); ++i) entries[i].name = std::to_string(i);
    return entries;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ExtractionRefusal,
    ::testing::Values(ExtractionCase{"DotDot", {{"../escape.txt", "x"}}},
                      ExtractionCase{"Absolute", {{"/abs.txt", "x"}}},
                      ExtractionCase{"Symlink", {{"lib", "/etc", ZipEntry::Kind::Symlink, 0777}}},
                      ExtractionCase{"Encrypted", {{"secret.txt", "secret"}}, "zipcrypt-pass"},
                      ExtractionCase{"TwoHundredThousandFiles", manyEmptyFiles()}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(RunUpgradeTest, UnpackFailureWithAnEditionNameDeletesTheArchiveAndOpensTheBrandSite) {
    BrandEditionName = u"品牌版";
    BrandWebsite = u"brand.example/down";
    serveSigned("not an archive at all");
    run();
    BrandEditionName.clear();
    EXPECT_EQ(boxTexts(), (std::vector<WideText>{UnpackFailureText(u"品牌版"), UpgradeFailed}));
    EXPECT_EQ(UnpackFailureText(u"品牌版") +
                  u"\r\n\r\n你也可以手动去软件目录下找到本软件压缩包，解压到软件目录下。",
              UnpackFailureText(u""));
    EXPECT_EQ(world.openedUrls, std::vector<WideText>{u"http://brand.example/down"});
    EXPECT_EQ(upgrade_test::listTree(folder), std::vector<std::string>{"quorella"});
}

// The archive arrives in the upgrade folder and, once verified, moves to its place in the program
// folder; where either cannot be written, the box names the place and nothing is left behind.
TEST_F(RunUpgradeTest, ArchiveThatCannotBeSavedIsReportedWithItsPath) {
    struct Case {
        const char* name;
        const char* occupied;  // a path taken by something else
        bool asFolder;
        const char* reported;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"upgrade folder is a file",
         "升级目录",
         false,
         "升级目录/Quorella.rar.download",
         {"app", "app/quorella", "app/升级目录"}},
        {"archive place is a folder",
         "Quorella.rar/inside",
         true,
         "Quorella.rar",
         {"app", "app/Quorella.rar", "app/Quorella.rar/inside", "app/quorella"}},
    };
    serveSigned(standardArchive());
    for (const Case& c : cases) {
        world.messageBoxes.clear();
        world.openedUrls.clear();
        if (c.asFolder)
            fs::create_directories(folder / c.occupied);
        else
            writeFile(folder / c.occupied, "taken");
        EXPECT_EQ(run(), 0) << c.name;
        const WideText path = FromUtf8((folder / c.reported).string());
        EXPECT_EQ(boxTexts(),
                  (std::vector<WideText>{u"已经下载成功，但是无法保存下载文件，请检查该位置是否可用：" + path,
                                         UpgradeFailed}))
            << c.name;
        EXPECT_EQ(world.openedUrls, std::vector<WideText>{HomePage}) << c.name;
        EXPECT_TRUE(world.startedPrograms.empty()) << c.name;
        EXPECT_EQ(upgrade_test::listTree(temp.path()), c.left) << c.name;
        fs::remove_all(folder / fs::path(c.occupied).begin()->string());
    }
}

TEST_F(RunUpgradeTest, EmptyAddressIsReportedWithoutDownloading) {
    EXPECT_EQ(RunUpgrade(u"", u"down.example/page", HomePage, u"Quorella"), 0);
    EXPECT_EQ(boxTexts(), (std::vector<WideText>{u"异常：没有下载地址！", UpgradeFailed}));
    EXPECT_EQ(world.openedUrls, std::vector<WideText>{u"http://down.example/page"});
}

// The program's end (a logout, the close box) cuts the signature's or the archive's transfer, once
// also closing the upgrade window as the signals do: no box, no page, no program started, and no
// part of the archive left. The end cannot be taken back, so each row runs in a process of its own.
TEST_F(RunUpgradeTest, ATransferCutByTheProgramsEndIsNoFailureToTheUser) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char* name;
        const char* cutTarget;
        bool windowsClosed;  // every shown window is closed once the end is asked for
    };
    const Row rows[] = {
        {"during the archive", "/Quorella.rar", false},
        {"during the signature", "/Quorella.rar.sig", false},
        {"during the archive, windows closed", "/Quorella.rar", true},
    };
    const std::string archive = standardArchive();
    for (const Row& row : rows) {
        EXPECT_EXIT(
            {
                // Once half of the cut body has gone out, the end is asked for on the user-interface
                // thread, as the signals ask for it there.
                std::atomic<bool> halfSent{false};
                server = std::make_unique<LoopbackHttpServer>([&](const ReceivedRequest& request, int) {
                    ServerReply reply = ServerReply::text(
                        request.target == "/Quorella.rar.sig" ? key.sign(archive) : archive);
                    if (request.target == row.cutTarget) {
                        reply.kind = ServerReply::Kind::PauseAfterHalf;
                        reply.resume = [&halfSent] {
                            halfSent = true;
                            return false;
                        };
                    }
                    return reply;
                });
                plat::WindowlessTimer ender([&] {
                    if (!halfSent || ProgramEndRequested()) return;
                    RequestProgramEnd();
                    if (!row.windowsClosed) return;
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (w->isVisible()) w->close();
                });
                ender.setInterval(5);
                const int32_t result = run();
                std::string seen;
                for (const WideText& text : boxTexts()) seen += "box " + ToUtf8(text) + "\n";
                for (const WideText& url : world.openedUrls) seen += "opened " + ToUtf8(url) + "\n";
                for (const auto& program : world.startedPrograms)
                    seen += "started " + ToUtf8(program.program) + "\n";
                for (const std::string& path : upgrade_test::listTree(temp.path())) seen += path + "\n";
                const std::string expected = "app\napp/quorella\n";
                const bool cut = ProgramEndRequested() && server->requests().back().target == row.cutTarget;
                std::fprintf(stderr, "%s", seen.c_str());
                std::fflush(stderr);
                std::_Exit(result == 0 && cut && seen == expected ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << row.name;
    }
}

}  // namespace

namespace {

// A copy of `program` sleeping for a minute; with `ignoringTerm` it does not end on SIGTERM.
pid_t startCopyOf(const fs::path& program, bool ignoringTerm = false) {
    const pid_t child = fork();
    if (child == 0) {
        if (ignoringTerm) signal(SIGTERM, SIG_IGN);
        execl(program.c_str(), "quorella", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Wait until the process runs the copy (before exec it still shows the test's own image).
    for (int i = 0; i < 5000; ++i) {
        std::error_code ec;
        if (fs::read_symlink("/proc/" + std::to_string(child) + "/exe", ec) == program) break;
        usleep(1000);
    }
    return child;
}

// The signal that ended the process, waiting for it; 0 when it ended without one.
int endingSignal(pid_t process) {
    int status = 0;
    if (waitpid(process, &status, 0) != process) return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

const WideText OtherCopiesBox =
    u"准备升级的时候发现本程序存在多开！点击确定按钮后，将自动结束所有多开的本程序，请检查多开程序中的内容已"
    u"经保"
    u"存好再确定";

// Every upgrade that fails leaves other copies of the program running: one without an address, one
// without a key, one whose signature does not match. A verified upgrade, once its copy is made,
// asks them to close the normal way (SIGTERM, on which the workbench closes and saves like its
// close box) and kills only what still runs after the grace time; then it saves and hands over.
// A copy started from another folder is another program and is left alone.
TEST_F(RunUpgradeTest, OnlyAVerifiedUpgradeEndsOtherCopiesAndAsksThemFirst) {
    world.useRealTime();
    CurrentUpgradeContext().otherCopiesGraceMs = 2000;
    fs::remove(folder / "quorella");
    fs::copy_file("/bin/sleep", folder / "quorella");
    fs::create_directories(temp.path() / "elsewhere");
    fs::copy_file("/bin/sleep", temp.path() / "elsewhere" / "quorella");
    const pid_t closing = startCopyOf(folder / "quorella");
    const pid_t stubborn = startCopyOf(folder / "quorella", true);
    const pid_t elsewhere = startCopyOf(temp.path() / "elsewhere" / "quorella");
    const auto running = [](pid_t process) { return waitpid(process, nullptr, WNOHANG) == 0; };

    const std::string archive = standardArchive();
    EXPECT_EQ(RunUpgrade(u"", {}, HomePage, u"Quorella"), 0);
    settings.SetValue(u"升级控制", u"签名公钥", u"");
    serveSigned(archive);
    EXPECT_EQ(run(), 0);
    settings.SetValue(u"升级控制", u"签名公钥", FromUtf8(key.publicHex()));
    serve(archive, upgrade_test::SigningKey().sign(archive));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(boxTexts(), (std::vector<WideText>{u"异常：没有下载地址！", UpgradeFailed, NoKeyRefused,
                                                 SignatureRefused, UpgradeFailed}));
    EXPECT_TRUE(running(closing));
    EXPECT_TRUE(running(stubborn));
    EXPECT_TRUE(events.size() == 5 && std::count(events.begin(), events.end(), "saved") == 0);

    events.clear();
    world.messageBoxes.clear();
    serveSigned(archive);
    run();
    EXPECT_EQ(boxTexts(), std::vector<WideText>{OtherCopiesBox});
    EXPECT_EQ(world.messageBoxes[0].caption, u"Quorella");
    EXPECT_EQ(events, (std::vector<std::string>{"box " + ToUtf8(OtherCopiesBox), "saved", "exit 0"}));
    EXPECT_EQ(endingSignal(closing), SIGTERM);
    EXPECT_EQ(endingSignal(stubborn), SIGKILL);
    EXPECT_TRUE(running(elsewhere));
    kill(elsewhere, SIGKILL);
    waitpid(elsewhere, nullptr, 0);
}

TEST_F(RunUpgradeTest, NoOtherCopyMeansNoBoxAndNoWait) {
    const int64_t tickBefore = world.tick;
    RunUpgrade(u"", {}, HomePage, u"Quorella");
    ASSERT_FALSE(world.messageBoxes.empty());
    EXPECT_EQ(world.messageBoxes[0].text, u"异常：没有下载地址！");
    EXPECT_LT(world.tick - tickBefore, 1000);
}

TEST_F(RunUpgradeTest, UpgradeCopyThatCannotBeMadeIsReported) {
    serveSigned(standardArchive());
    // The running program's file is unreadable to the copy: a folder in its place.
    fs::remove(folder / "quorella");
    fs::create_directories(folder / "quorella");
    run();
    EXPECT_EQ(boxTexts(), std::vector<WideText>{u"创建升级自身程序失败！请检查是否被杀毒拦截"});
    EXPECT_EQ(world.messageBoxes[0].caption, u"信息:");
    EXPECT_TRUE(world.openedUrls.empty());
    EXPECT_TRUE(world.startedPrograms.empty());
    EXPECT_TRUE(events.size() == 1);  // the box only: no save, no exit
}

TEST_F(RunUpgradeTest, CommandLinesThatAreNoUpgradeStepTouchNothing) {
    for (const std::vector<WideText>& arguments :
         {std::vector<WideText>{u"3", u"x"}, std::vector<WideText>{u"1"}, std::vector<WideText>{}}) {
        const int64_t tickBefore = world.tick;
        EXPECT_FALSE(HandleUpgradeCommandLine(arguments));
        EXPECT_EQ(world.tick, tickBefore);
    }
    EXPECT_TRUE(world.startedPrograms.empty());
    EXPECT_EQ(upgrade_test::listTree(temp.path()), (std::vector<std::string>{"app", "app/quorella"}));
}

TEST_F(RunUpgradeTest, ModeTwoWithAMissingCopyWaitsOneRound) {
    const int64_t tickBefore = world.tick;
    EXPECT_FALSE(HandleUpgradeCommandLine(
        std::vector<WideText>{u"2", FromUtf8((folder / "升级自身_quorella").string())}));
    EXPECT_GE(world.tick - tickBefore, 1000);
    EXPECT_LT(world.tick - tickBefore, 2000);
}

TEST_F(RunUpgradeTest, ModeOneWithoutProgramStartsTheOwnNameWithoutThePrefix) {
    const std::string app = folder.string() + "/";
    fs::create_directories(folder / "升级目录");
    writeFile(folder / "升级目录" / "new.txt", "n");
    CurrentUpgradeContext().programFileName = u"升级自身_quorella";
    EXPECT_TRUE(HandleUpgradeCommandLine(std::vector<WideText>{u"1", FromUtf8(app + "升级目录/")}));
    ASSERT_EQ(world.startedPrograms.size(), 1u);
    EXPECT_EQ(world.startedPrograms[0].program, FromUtf8(app + "quorella"));
    EXPECT_EQ(readFile(folder / "new.txt"), "n");
}

TEST_F(RunUpgradeTest, ModeOneThatCannotMoveTellsTheUserAndStartsNothing) {
    CurrentUpgradeContext().programFileName = u"升级自身_quorella";
    EXPECT_TRUE(HandleUpgradeCommandLine(
        std::vector<WideText>{u"1", FromUtf8((folder / "missing").string() + "/"), u"quorella"}));
    EXPECT_EQ(boxTexts(),
              std::vector<WideText>{
                  u"已成功下载并解压，但是自动覆盖旧版本时失败，请检查杀毒拦截，手动下载新版本覆盖!"});
    EXPECT_EQ(world.messageBoxes[0].caption, u"信息:");
    EXPECT_TRUE(world.startedPrograms.empty());
}

}  // namespace
