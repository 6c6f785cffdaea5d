#include "windows/relay_push.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/main_window.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/timer.h"
#include "support/loopback_http_server.h"
#include "tests/windows/connection_fixture.h"
#include "tests/windows/pushing_relay.h"
#include "upgrade/upgrade_context.h"
#include "util/safe_file_write.h"
#include "widgets/control_states.h"

namespace {

namespace box = plat::message_box;

const WideText HomePage = u"http://home.example/";
const WideText DownloadFailed = u"下载失败，请检查网络是否畅通，再重试下载！";
const WideText UpgradeFailed = u"升级失败！请在接下来弹出的浏览器页面自己下载新版本，直接解压覆盖！";
const WideText SignatureRefused = u"升级包签名验证失败，已停止升级！";
const WideText NoKeyRefused =
    u"此版本没有配置升级签名公钥，在线升级已关闭，本次不升级。请在接下来弹出的浏览器页面自己下载新版本，直接"
    u"解压覆盖！";
// Any well-formed Ed25519 public key lets the upgrade fetch the signature and the archive.
const WideText SigningKeyHex = u"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

// Boxes and opened pages are scripted; time is real, so the connection's waits behave as in the
// program.
class RealTimeWorld : public plat::FakeOutsideWorld {
public:
    RealTimeWorld() { hooks::SetSleep(nullptr); }
    int64_t tickCount() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

ByteBuffer NoticeFrame(const WideText& text, size_t headerBytes = RelayNoticeHeaderBytes) {
    ByteBuffer frame;
    AppendInt64Le(frame, RelayNoticePush);
    frame.resize(headerBytes, 0);
    frame.append(ByteBuffer(text));
    return frame;
}

ByteBuffer VersionFrame(int32_t version, int32_t askFlag, const WideText& text) {
    ByteBuffer frame;
    AppendInt64Le(frame, RelayVersionPush);
    frame.appendInt32(version);
    frame.appendInt32(askFlag);
    frame.append(ByteBuffer(text));
    return frame;
}

std::string Json(const WideText& text) {
    return nlohmann::json(ToUtf8(text)).dump();
}

// The settings file's text (UTF-16LE after its mark); empty when there is none.
WideText SettingsFileText(const WideText& path) {
    const ByteBuffer bytes = ReadFileBytes(path);
    if (bytes.size() < 2) return {};
    return FromUtf16LeBytes({reinterpret_cast<const char*>(bytes.data()) + 2, bytes.size() - 2});
}

// A connection on a plain form, GlobalSettings loaded from the test's data folder, the upgrade
// pointed at a program folder of its own (so it ends no other process) with its exit recorded.
class RelayPushTest : public ConnectionTest {
protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        GlobalSettings.Load(SettingsPath());
        const WideText programFolder = GetDataFolder() + u"app/";
        CreateFolderPath(programFolder);
        UpgradeContext& context = CurrentUpgradeContext();
        context.programFolder = programFolder;
        context.programFileName = u"quorella-push-test";
        context.settings = &GlobalSettings;
        GlobalSettings.SetValue(UpgradeControlSection, u"签名公钥", SigningKeyHex);
        context.endProcess = [this](int code) { events.push_back("exit " + std::to_string(code)); };
        world.onMessageBox = [this](const plat::FakeOutsideWorld::MessageBoxCall& call) {
            events.push_back("box " + ToUtf8(call.text));
        };
    }
    void TearDown() override {
        CurrentUpgradeContext() = UpgradeContext();
        // Later windows of this executable must not save into the removed data folder.
        GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
        ConnectionTest::TearDown();
    }

    void StartWithHomePage(int port, const std::string& infoFileAddress) {
        StartHolder(port, infoFileAddress, [] { return HomePage; });
    }
    void push(uint32_t type, const ByteBuffer& frame) {
        card().OnPush(RelayPushMessage, type, reinterpret_cast<intptr_t>(new ByteBuffer(frame)));
    }
    [[nodiscard]] std::vector<WideText> boxTexts() const {
        std::vector<WideText> texts;
        for (const auto& call : world.messageBoxes) texts.push_back(call.text);
        return texts;
    }
    [[nodiscard]] WideText storedForcedVersion() {
        rg_KorvaneNeiCunPeiZhiJiLei stored;
        stored.Load(SettingsPath());
        return stored.GetValue(UpgradeControlSection, ForcedUpgradeVersionKey, {});
    }
    // Nothing of the upgrade control was written.
    [[nodiscard]] bool upgradeControlUnwritten() {
        return !SettingsFileText(SettingsPath()).contains(UpgradeControlSection);
    }

    RealTimeWorld world;
    std::vector<std::string> events;
};

// The relay's configured notice reaches the log file and the log line after the open.
TEST_F(RelayPushTest, RelayNoticeIsLogged) {
    const WideText notice = u"公告：今晚维护";
    test_support::RelayChild relay(data, test_support::RelayConfigJson("\"notice\": " + Json(notice)));
    ASSERT_TRUE(relay.running());
    StartWithHomePage(relay.relayPort(), relay.infoFileAddress());
    ASSERT_TRUE(PumpUntil([&] { return logHas(notice); }));
    EXPECT_EQ(countLog(notice), 1);
    EXPECT_EQ(card().LogLineText(), notice);
    EXPECT_TRUE(world.messageBoxes.empty());

    // A notice of a megabyte arrives whole.
    holder.reset();
    const WideText large(1 << 20, u'告');
    test_support::RelayChild bigRelay(data, test_support::RelayConfigJson("\"notice\": " + Json(large)),
                                      "big");
    StartWithHomePage(bigRelay.relayPort(), bigRelay.infoFileAddress());
    ASSERT_TRUE(PumpUntil([&] { return logHas(large); }));
    EXPECT_EQ(card().LogLineText(), large);
}

// Announcements of the own version or an older one do nothing, with either flag.
TEST_F(RelayPushTest, RelayAnnouncingTheOwnVersionChangesNothing) {
    for (const bool ask : {true, false}) {
        test_support::RelayChild relay(
            data,
            test_support::RelayConfigJson(std::string(R"("version": {"number": 11, "ask": )") +
                                          (ask ? "true" : "false") +
                                          R"(, "address": "http://127.0.0.1:9/a.rar", "notes": "n"})"),
            ask ? "ask" : "forced");
        StartWithHomePage(relay.relayPort(), relay.infoFileAddress());
        ASSERT_TRUE(PumpUntil([&] { return !relay.framesWithCommand(RelayVersionCheckCommand).empty(); }));
        // A reply queued after the announcement arrives after it.
        WideText answer;
        WideText message;
        EXPECT_TRUE(RequestText(u"你好", answer, message));
        PumpFor(100);
        EXPECT_TRUE(world.messageBoxes.empty()) << ask;
        EXPECT_TRUE(world.openedUrls.empty()) << ask;
        EXPECT_TRUE(upgradeControlUnwritten()) << ask;
        holder.reset();
    }
}

// The offer: Yes runs the upgrade with the pushed address, no download page, the banner's home
// page and the product name (its failure is told under that name and ends on the home page).
// No changes nothing, and the next announcement asks again.
TEST_F(RelayPushTest, RelayOfferAsksAndYesUpgrades) {
    test_support::RelayChild relay(
        data,
        test_support::RelayConfigJson(
            R"("version": {"number": 12, "ask": true, "address": "http://127.0.0.1:9/a.rar", "notes": "修复若干问题"})"));
    const WideText offer = u"已有新版本，是否立即升级？\r\n\r\n新版本说明：修复若干问题";
    world.messageBoxAnswers = {box::IdYes};
    StartWithHomePage(relay.relayPort(), relay.infoFileAddress());
    ASSERT_TRUE(PumpUntil([&] { return world.messageBoxes.size() >= 3; }, 30'000));
    // The signature next to the address is fetched first; nothing listens there.
    EXPECT_EQ(boxTexts(), (std::vector<WideText>{offer, SignatureRefused, UpgradeFailed}));
    EXPECT_EQ(world.messageBoxes[0].caption, u"程序升级");
    EXPECT_EQ(world.messageBoxes[0].flags, box::YesNo);
    EXPECT_EQ(world.messageBoxes[2].caption, UpgradeProductName);
    EXPECT_EQ(world.openedUrls, std::vector<WideText>{HomePage});
    EXPECT_TRUE(upgradeControlUnwritten());

    world.messageBoxes.clear();
    world.openedUrls.clear();
    world.messageBoxAnswers = {box::IdNo};
    holder.reset();
    StartWithHomePage(relay.relayPort(), relay.infoFileAddress());
    ASSERT_TRUE(PumpUntil([&] { return !world.messageBoxes.empty(); }));
    PumpFor(100);
    EXPECT_EQ(boxTexts(), std::vector<WideText>{offer});
    EXPECT_TRUE(world.openedUrls.empty());
    EXPECT_TRUE(upgradeControlUnwritten());
    world.messageBoxes.clear();
    world.messageBoxAnswers = {box::IdNo};
    holder.reset();
    StartWithHomePage(relay.relayPort(), relay.infoFileAddress());
    ASSERT_TRUE(PumpUntil([&] { return !world.messageBoxes.empty(); }));
    EXPECT_EQ(boxTexts(), std::vector<WideText>{offer});
}

// A newer version without address or notes is a 16-byte frame: the no-address box, nothing else.
TEST_F(RelayPushTest, RelayVersionWithoutAddress) {
    test_support::RelayChild relay(
        data, test_support::RelayConfigJson(R"("version": {"number": 12, "ask": false})"));
    StartWithHomePage(relay.relayPort(), relay.infoFileAddress());
    ASSERT_TRUE(PumpUntil([&] { return !world.messageBoxes.empty(); }));
    PumpFor(100);
    ASSERT_EQ(world.messageBoxes.size(), 1u);
    EXPECT_EQ(world.messageBoxes[0].text, MissingUpgradeAddressText);
    EXPECT_EQ(world.messageBoxes[0].caption, u"信息:");
    EXPECT_EQ(world.messageBoxes[0].flags, box::Ok | box::IconInformation);
    EXPECT_TRUE(world.openedUrls.empty());
    EXPECT_TRUE(upgradeControlUnwritten());
}

// The forced road stores the running version before the upgrade starts downloading from the
// pushed address; the failed download then ends on the home page, without ending the program, and
// clears the stored version again: the failure is known, so the next start must not take it for an
// upgrade that never started the new version.
TEST_F(RelayPushTest, RelayForcedUpgradeStoresTheVersionWhileItRuns) {
    std::mutex lock;
    std::vector<std::string> targets;
    WideText settingsAtDownload;
    const WideText settingsPath = SettingsPath();
    test_support::LoopbackHttpServer host([&](const test_support::ReceivedRequest& request, int) {
        std::lock_guard guard(lock);
        targets.push_back(request.target);
        if (targets.size() == 1) settingsAtDownload = SettingsFileText(settingsPath);
        // A signature of the right size; the archive itself is missing.
        if (request.target == "/a.rar.sig") return test_support::ServerReply::text(std::string(64, 'S'));
        return test_support::ServerReply::text("", 404);
    });
    test_support::RelayChild relay(
        data, test_support::RelayConfigJson(R"("version": {"number": 12, "ask": false, "address": )" +
                                            nlohmann::json(host.url("/a.rar")).dump() + "}"));
    StartWithHomePage(relay.relayPort(), relay.infoFileAddress());
    ASSERT_TRUE(PumpUntil([&] { return world.messageBoxes.size() >= 2; }, 30'000));
    {
        std::lock_guard guard(lock);
        // The client tries an empty body once more.
        ASSERT_GE(targets.size(), 2u);
        EXPECT_EQ(targets[0], "/a.rar.sig");
        EXPECT_EQ(targets[1], "/a.rar");
        EXPECT_TRUE(settingsAtDownload.contains(u"[升级控制]\r\n上次强制升级的当前版本=11\r\n"))
            << ToUtf8(settingsAtDownload);
    }
    EXPECT_EQ(boxTexts(), (std::vector<WideText>{DownloadFailed, UpgradeFailed}));
    EXPECT_EQ(world.openedUrls, std::vector<WideText>{HomePage});
    EXPECT_EQ(storedForcedVersion(), u"");
    EXPECT_EQ(std::count(events.begin(), events.end(), "exit 0"), 0);
}

// A forced upgrade that cannot be verified (no key is configured) is not taken: the box says that
// upgrades are off, no other running copy of the program ends, and nothing is left that would end
// a later start.
TEST_F(RelayPushTest, UnverifiedForcedUpgradeEndsNoOtherCopy) {
    const WideText programFolder = CurrentUpgradeContext().programFolder;
    const std::filesystem::path program = ToFsPath(programFolder + u"quorella-push-test");
    std::filesystem::copy_file("/bin/sleep", program);
    const pid_t other = fork();
    if (other == 0) {
        execl(program.c_str(), "quorella-push-test", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_TRUE(PumpUntil([&] {
        std::error_code ec;
        return std::filesystem::read_symlink("/proc/" + std::to_string(other) + "/exe", ec) == program;
    }));
    GlobalSettings.SetValue(UpgradeControlSection, u"签名公钥", u"");
    test_support::RelayChild relay(data, test_support::RelayConfigJson());
    StartWithHomePage(relay.relayPort(), relay.infoFileAddress());
    push(7, VersionFrame(12, 0, u"http://127.0.0.1:9/a.rar"));
    EXPECT_EQ(boxTexts(), (std::vector<WideText>{NoKeyRefused}));
    EXPECT_EQ(waitpid(other, nullptr, WNOHANG), 0);
    EXPECT_EQ(storedForcedVersion(), u"");
    EXPECT_EQ(std::count(events.begin(), events.end(), "exit 0"), 0);
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
}

// Frames the relay never sends, straight to the handler. Offers are answered No.
TEST_F(RelayPushTest, FramesOfEveryShape) {
    test_support::RelayChild relay(data, test_support::RelayConfigJson());
    StartWithHomePage(relay.relayPort(), relay.infoFileAddress());
    ASSERT_TRUE(connection().IsConnected());
    const WideText offer = UpgradeOfferText + UpgradeNotesHeading;
    struct Row {
        const char* name;
        uint32_t type;
        ByteBuffer frame;
        std::vector<WideText> boxes;
        std::vector<WideText> logLines;
    };
    std::vector<Row> rows = {
        {"notice of exactly 20 bytes", 2, NoticeFrame({}), {}, {u""}},
        {"notice ends at a zero code unit", 2, NoticeFrame(WideText(u"甲\0乙", 3)), {}, {u"甲"}},
        {"version 11 offered", 7, VersionFrame(11, 1, u"A" + FieldSeparator + u"B"), {}, {}},
        {"version 11 forced", 7, VersionFrame(11, 0, u"A" + FieldSeparator + u"B"), {}, {}},
        {"older version", 7, VersionFrame(-5, 0, u"A"), {}, {}},
        {"16-byte frame", 7, VersionFrame(12, 1, {}), {MissingUpgradeAddressText}, {}},
        {"empty address before the separator",
         7,
         VersionFrame(12, 0, FieldSeparator + u"说明"),
         {MissingUpgradeAddressText},
         {}},
        {"address without separator", 7, VersionFrame(12, 1, u"A"), {offer}, {}},
        {"three pieces",
         7,
         VersionFrame(12, 1, u"A" + FieldSeparator + u"B" + FieldSeparator + u"C"),
         {offer + u"B"},
         {}},
        {"empty notes", 7, VersionFrame(13, 1, u"A" + FieldSeparator), {offer}, {}},
        {"no packet", 7, {}, {}, {}},
        {"unknown type 3", 3, NoticeFrame(u"x"), {}, {}},
        {"unknown type 0", 0, NoticeFrame(u"x"), {}, {}},
        {"unknown type 8", 8, VersionFrame(12, 1, u"A"), {}, {}},
    };
    for (size_t size = 8; size < 20; ++size) {
        ByteBuffer frame = NoticeFrame({});
        frame.resize(size);
        rows.push_back({"short notice", 2, frame, {}, {}});
        if (size < 16) {
            ByteBuffer version = VersionFrame(12, 1, {});
            version.resize(size);
            rows.push_back({"short version", 7, version, {}, {}});
        }
    }
    for (const Row& row : rows) {
        world.messageBoxes.clear();
        world.defaultMessageBoxAnswer = box::IdNo;
        const std::vector<WideText> before = logLines();
        if (std::string(row.name) == "no packet")
            card().OnPush(RelayPushMessage, row.type, 0);
        else
            push(row.type, row.frame);
        EXPECT_EQ(boxTexts(), row.boxes) << row.name << " " << row.frame.size();
        const std::vector<WideText> after = logLines();
        ASSERT_GE(after.size(), before.size()) << row.name;
        EXPECT_EQ(std::vector<WideText>(after.begin() + static_cast<long>(before.size()), after.end()),
                  row.logLines)
            << row.name << " " << row.frame.size();
        if (!row.logLines.empty()) {
            EXPECT_EQ(card().LogLineText(), row.logLines.back()) << row.name;
        }
    }
    EXPECT_TRUE(world.openedUrls.empty());
    EXPECT_TRUE(upgradeControlUnwritten());
    EXPECT_EQ(std::count(events.begin(), events.end(), "exit 0"), 0);
}

// A box dispatches messages while it is open. A version push handled there opens no box inside it:
// of 5,000, only the newest is offered, once the open box is answered; a repeat of the announcement
// being answered is dropped. Notices are still logged at once.
TEST_F(RelayPushTest, PushesWhileABoxIsOpenWaitForIt) {
    test_support::RelayChild relay(data, test_support::RelayConfigJson());
    StartWithHomePage(relay.relayPort(), relay.infoFileAddress());
    const auto offer = [](int number) {
        return VersionFrame(12 + number, 1, u"A" + FieldSeparator + u"说明" + WideText::number(number));
    };
    int open = 0;
    int mostOpen = 0;
    world.onMessageBox = [&](const plat::FakeOutsideWorld::MessageBoxCall&) {
        mostOpen = std::max(mostOpen, ++open);
        if (world.messageBoxes.size() == 1) {
            push(2, NoticeFrame(u"框里的通知"));
            for (int number = 1; number < 5000; ++number) push(7, offer(number));
            EXPECT_TRUE(logHas(u"框里的通知"));
        } else if (world.messageBoxes.size() == 2) {
            push(7, offer(4999));
        }
        --open;
    };
    world.defaultMessageBoxAnswer = box::IdNo;
    push(7, offer(0));
    EXPECT_EQ(boxTexts(), (std::vector<WideText>{UpgradeOfferText + UpgradeNotesHeading + u"说明0",
                                                 UpgradeOfferText + UpgradeNotesHeading + u"说明4999"}));
    EXPECT_EQ(mostOpen, 1);

    // Yes on the offer runs the upgrade, whose own boxes dispatch messages too.
    world.messageBoxes.clear();
    world.messageBoxAnswers = {box::IdYes};
    world.onMessageBox = [&](const plat::FakeOutsideWorld::MessageBoxCall& call) {
        mostOpen = std::max(mostOpen, ++open);
        if (call.text == NoKeyRefused && open == 1) push(7, VersionFrame(20, 0, u"B"));
        --open;
    };
    GlobalSettings.SetValue(UpgradeControlSection, u"签名公钥", u"");
    push(7, offer(1));
    EXPECT_EQ(boxTexts(), (std::vector<WideText>{UpgradeOfferText + UpgradeNotesHeading + u"说明1",
                                                 NoKeyRefused, NoKeyRefused}));
    EXPECT_EQ(mostOpen, 1);
}

// Release notes are shown up to a few thousand characters, ending with the cut mark; a surrogate
// pair at the cut stays whole.
TEST_F(RelayPushTest, LongReleaseNotesAreCut) {
    test_support::RelayChild relay(data, test_support::RelayConfigJson());
    StartWithHomePage(relay.relayPort(), relay.infoFileAddress());
    world.defaultMessageBoxAnswer = box::IdNo;
    const WideText heading = UpgradeOfferText + UpgradeNotesHeading;
    const WideText notes(1'000'000, u'新');
    push(7, VersionFrame(12, 1, u"A" + FieldSeparator + notes));
    ASSERT_EQ(world.messageBoxes.size(), 1u);
    EXPECT_EQ(world.messageBoxes[0].text, heading + notes.left(PushedTextShownChars) + u"……");

    struct Case {
        WideText notes;
        WideText shown;
    };
    const WideText pair = u"\U0001F600";
    const WideText exact(PushedTextShownChars, u'a');
    const Case cases[] = {
        {exact, exact},
        {exact + u"b", exact + u"……"},
        {WideText(PushedTextShownChars - 1, u'a') + pair, WideText(PushedTextShownChars - 1, u'a') + u"……"},
        {WideText(PushedTextShownChars - 2, u'a') + pair + u"b",
         WideText(PushedTextShownChars - 2, u'a') + pair + u"……"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShownPushedText(c.notes), c.shown) << c.notes.length();
}

// A forced announcement finding the stored own version: the value is emptied in the file, the
// failure box shows, the home page opens, the main window closes the normal way (its destroy
// handler runs), and the program ends with exit code 0. Runs on the real main window with the
// card made as its first activation makes it.
TEST_F(RelayPushTest, ForcedAgainAfterAFailedUpgradeEndsOnTheHomePage) {
    GlobalSettings.SetValue(UpgradeControlSection, ForcedUpgradeVersionKey, OwnVersionNumberText);
    ASSERT_TRUE(GlobalSettings.Save());
    ASSERT_EQ(storedForcedVersion(), u"11");
    test_support::RelayChild relay(
        data,
        test_support::RelayConfigJson(
            R"("version": {"number": 12, "ask": false, "address": "http://127.0.0.1:9/a.rar", "notes": "n"})"));
    ASSERT_TRUE(relay.running());

    auto mainWindow = std::make_unique<rg_ZhuChuangKouLei>();
    // The card keeps the program's own settings, so its address write and the window's state
    // land in one file instead of racing each other.
    RelayHolder& card = mainWindow->RelayHolder;
    world.onMessageBox = [&](const plat::FakeOutsideWorld::MessageBoxCall& call) {
        events.push_back("box " + ToUtf8(call.text) + " stored " + ToUtf8(storedForcedVersion()));
    };
    // The first activation's card tries a loopback port that refuses at once, so the title is
    // typed before the announcement; then the card connects to the relay, as its button does.
    SetRelayTestOverride(9, u"http://127.0.0.1:9/qxr.txt");
    ASSERT_TRUE(mainWindow->CreateForm());
    ASSERT_TRUE(card.window().exists());
    // Typed before the announcement: the close on the forced road keeps it.
    mainWindow->MainTitleBox.SetText(u"强制升级前输入的标题");
    // The builder gives the banner the program's own home page; this test's comes after it.
    mainWindow->BrandBanner.SetHomePageAddress(HomePage);
    SetRelayTestOverride(relay.relayPort(), FromUtf8(relay.infoFileAddress()));
    card.Connection.ManualConnect();
    ASSERT_TRUE(PumpUntil([&] { return !events.empty() && events.back() == "exit 0"; }, 30'000));

    EXPECT_EQ(events,
              (std::vector<std::string>{"box " + ToUtf8(ForcedUpgradeFailedText) + " stored ", "exit 0"}));
    ASSERT_EQ(world.messageBoxes.size(), 1u);
    EXPECT_EQ(world.messageBoxes[0].caption, u"信息:");
    EXPECT_EQ(world.messageBoxes[0].flags, box::Ok);
    EXPECT_EQ(world.openedUrls, std::vector<WideText>{HomePage});
    EXPECT_EQ(storedForcedVersion(), u"");
    EXPECT_FALSE(mainWindow->WindowExists());
    EXPECT_EQ(mainWindow->Counts().destroyed, 1);
    EXPECT_EQ(card.Connection.StopCount, 1);
    const WideText saved = SettingsFileText(SettingsPath());
    const int topic = saved.indexOf(u"[创作主题]\r\n");
    ASSERT_GE(topic, 0) << ToUtf8(saved);
    EXPECT_GT(saved.indexOf(u"组合框主标题.内容=强制升级前输入的标题\r\n", topic), topic) << ToUtf8(saved);
    PumpFor(20);
    mainWindow.reset();
}

// The same road when the close cannot save: the user is asked, and after "no" the window stays and
// the program goes on instead of ending without the session's work.
TEST_F(RelayPushTest, ForcedAgainKeepsTheWindowTheUserKeptAtAFailedSave) {
    GlobalSettings.SetValue(UpgradeControlSection, ForcedUpgradeVersionKey, OwnVersionNumberText);
    ASSERT_TRUE(GlobalSettings.Save());
    test_support::RelayChild relay(
        data,
        test_support::RelayConfigJson(
            R"("version": {"number": 12, "ask": false, "address": "http://127.0.0.1:9/a.rar", "notes": "n"})"));
    ASSERT_TRUE(relay.running());

    auto mainWindow = std::make_unique<rg_ZhuChuangKouLei>();
    RelayHolder& card = mainWindow->RelayHolder;
    world.onMessageBox = [&](const plat::FakeOutsideWorld::MessageBoxCall& call) {
        events.push_back("box " + ToUtf8(call.text));
    };
    SetRelayTestOverride(9, u"http://127.0.0.1:9/qxr.txt");
    ASSERT_TRUE(mainWindow->CreateForm());
    ASSERT_TRUE(card.window().exists());
    mainWindow->MainTitleBox.SetText(u"强制升级前输入的标题");
    mainWindow->BrandBanner.SetHomePageAddress(HomePage);
    hooks::SetFileWriteFault(
        [](hooks::FileWriteStage stage, const WideText&) { return stage == hooks::FileWriteStage::Write; });
    world.messageBoxAnswers = {box::IdOk, box::IdNo};
    SetRelayTestOverride(relay.relayPort(), FromUtf8(relay.infoFileAddress()));
    card.Connection.ManualConnect();
    const std::string saveQuestion = "box " + ToUtf8(rg_ZhuChuangKouLei::SaveFailedAtCloseText);
    ASSERT_TRUE(PumpUntil([&] { return !events.empty() && events.back() == saveQuestion; }, 30'000));
    // The push's handler goes on synchronously after the answer; an end would show at once.
    PumpFor(500);
    hooks::SetFileWriteFault({});

    EXPECT_EQ(events, (std::vector<std::string>{"box " + ToUtf8(ForcedUpgradeFailedText), saveQuestion}));
    EXPECT_TRUE(mainWindow->WindowExists());
    EXPECT_EQ(mainWindow->MainTitleBox.GetText(), u"强制升级前输入的标题");
    plat::CloseForm(mainWindow->window());
    EXPECT_FALSE(mainWindow->WindowExists());
    PumpFor(20);
    mainWindow.reset();
}

// The platform's own message boxes, shown (offscreen) and answered by a watcher that runs inside
// their wait; the pushes come from a relay that sends nothing else.
class RelayPushBoxTest : public ConnectionTest {
protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        ::unsetenv(plat::DialogLogVariable);
        GlobalSettings.Load(SettingsPath());
        StoreAddress(u"127.0.0.1");
    }
    void TearDown() override {
        ::setenv(plat::DialogLogVariable, "/dev/null", 0);
        GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
        ConnectionTest::TearDown();
    }

    static std::vector<QMessageBox*> shownBoxes() {
        std::vector<QMessageBox*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<QMessageBox*>(widget); shown && shown->isVisible())
                boxes.push_back(shown);
        return boxes;
    }
    static int64_t residentBytes() {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
        return 0;
    }
    // Watches the boxes every 10 ms: records how many are open at once, the resident memory and
    // each box's text, and answers a box (No, by its Escape) once `ready` holds.
    void watch(std::function<bool()> ready, std::function<void(QMessageBox&)> inspect = {}) {
        watcher = std::make_unique<plat::WindowlessTimer>([this, ready, inspect] {
            ++watcherTicks;
            peakResident = std::max(peakResident, residentBytes());
            const std::vector<QMessageBox*> boxes = shownBoxes();
            mostShown = std::max(mostShown, static_cast<int>(boxes.size()));
            if (boxes.empty() || !ready()) return;
            QMessageBox& box = *boxes.back();
            texts.push_back(WideText(box.text().toStdU16String()));
            if (inspect) inspect(box);
            box.reject();
        });
        watcher->setInterval(10);
    }

    std::unique_ptr<plat::WindowlessTimer> watcher;
    int watcherTicks = 0;
    int mostShown = 0;
    int64_t peakResident = 0;
    std::vector<WideText> texts;
};

// 5,000 version pushes while the first offer is open: one box at a time, the newest offered after
// the first is answered; the window keeps pumping and the memory stays small.
TEST_F(RelayPushBoxTest, FloodOfVersionPushesShowsOneBoxAtATime) {
    std::vector<ByteBuffer> frames;
    for (int number = 0; number < 5000; ++number)
        frames.push_back(EncodeVersionPush(12 + number, true, u"http://127.0.0.1:9/a.rar",
                                           u"说明" + WideText::number(number)));
    frames.push_back(NoticeFrame(u"全部发出"));
    PushingRelay relay(std::move(frames));
    const int64_t before = residentBytes();
    peakResident = before;
    watch([this] { return card().LogLineText() == u"全部发出"; });
    StartHolder(relay.port(), "http://127.0.0.1:9/qxr.txt");
    ASSERT_TRUE(PumpUntil([&] { return texts.size() >= 2 && shownBoxes().empty(); }, 120'000))
        << watcherTicks << " " << texts.size() << " " << relay.allSent() << " " << connection().IsConnected()
        << " " << ToUtf8(card().LogLineText()) << " " << mostShown;
    PumpFor(100);
    const WideText offer = UpgradeOfferText + UpgradeNotesHeading;
    EXPECT_EQ(texts, (std::vector<WideText>{offer + u"说明0", offer + u"说明4999"}));
    EXPECT_EQ(mostShown, 1);
    EXPECT_GT(watcherTicks, 0);
    EXPECT_LT(peakResident - before, int64_t{256} << 20) << before << " " << peakResident;
    EXPECT_LT(peakResident, int64_t{1} << 30);
    holder.reset();
}

// A million characters of release notes, then fifty thousand: each box shows a cut text ending
// with the mark, fits the work area with its buttons inside it, and is answered at once.
TEST_F(RelayPushBoxTest, LongReleaseNotesGiveABoxThatFitsTheScreen) {
    PushingRelay relay({EncodeVersionPush(12, true, u"http://127.0.0.1:9/a.rar", WideText(1'000'000, u'长')),
                        EncodeVersionPush(13, true, u"http://127.0.0.1:9/a.rar", WideText(50'000, u'宽'))});
    std::vector<std::string> misfits;
    watch([] { return true; },
          [&](QMessageBox& box) {
              const QRect area = box.screen()->availableGeometry();
              if (!area.contains(box.frameGeometry())) misfits.push_back("box");
              for (QAbstractButton* button : box.buttons())
                  if (!area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())))
                      misfits.push_back(button->text().toStdString());
          });
    StartHolder(relay.port(), "http://127.0.0.1:9/qxr.txt");
    ASSERT_TRUE(PumpUntil([&] { return texts.size() >= 2 && shownBoxes().empty(); }, 120'000));
    ASSERT_EQ(texts.size(), 2u);
    const WideText offer = UpgradeOfferText + UpgradeNotesHeading;
    for (const WideText& text : texts) {
        EXPECT_TRUE(text.startsWith(offer + u"长") || text.startsWith(offer + u"宽")) << text.length();
        EXPECT_TRUE(text.endsWith(u"……")) << text.length();
        EXPECT_LE(text.length(), offer.length() + PushedTextShownChars + 2);
    }
    EXPECT_TRUE(misfits.empty()) << misfits.size() << " " << (misfits.empty() ? "" : misfits[0]);
    holder.reset();
}

}  // namespace
