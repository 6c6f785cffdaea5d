#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <thread>

#include "platform/fake/fake_outside_world.h"
#include "server/offline_backend.h"
#include "support/fake_relay.h"
#include "support/loopback_http_server.h"
#include "support/memory_watch.h"
#include "support/own_relay_addresses.h"
#include "support/platform_test_application.h"
#include "tests/windows/connection_fixture.h"

namespace {

WideText OfflineAnswer(const WideText& prompt) {
    TextRequestFields fields;
    fields.prompt = prompt;
    fields.modelIndex = 0;
    const auto parsed = TextRequestFields::parse(FromUtf16LeBytes(
        {reinterpret_cast<const char*>(fields.toPayload().data()), fields.toPayload().size()}));
    return OfflineAnswerFor(parsed ? *parsed : fields);
}

}  // namespace

// The first start against the offline relay: version check with client id 0, the card hidden,
// this month's log begun with its mark, and no info-file request while the address came from the
// built-in default.
TEST_F(ConnectionTest, StartsAgainstTheOfflineRelay) {
    test_support::RelayChild relay(data, test_support::RelayConfigJson());
    ASSERT_TRUE(relay.running());
    test_support::LoopbackHttpServer infoHost([](const test_support::ReceivedRequest&, int) {
        return test_support::ServerReply::text("qxr:127.0.0.1");
    });
    StartHolder(relay.relayPort(), infoHost.url("/qxr.txt"));
    EXPECT_TRUE(connection().IsConnected());
    ASSERT_TRUE(PumpUntil([&] { return !relay.framesWithCommand(RelayVersionCheckCommand).empty(); }));
    const auto checks = relay.framesWithCommand(RelayVersionCheckCommand);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].size, 20u);
    EXPECT_EQ(checks[0].clientId, 0);
    EXPECT_FALSE(cardShown());
    EXPECT_FALSE(card().ConnectButton().window().isVisible());
    EXPECT_EQ(buttonText(), u"连接成功");
    EXPECT_EQ(card().ProgressText(), u" 等待服务器回应...");
    EXPECT_EQ(card().LogLineText(), u"主动连接");
    const ByteBuffer log = logBytes();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], 0xFF);
    EXPECT_EQ(log[1], 0xFE);
    EXPECT_EQ(logLines(), std::vector<WideText>{u"主动连接"});
    const DateTimeValue now = NowAsDateTime();
    EXPECT_TRUE(connection().LogPath().endsWith(
        u"日志/RelayLog/" +
        RelayLogFileName(GetDateTimePart(kPartYear, now), GetDateTimePart(kPartMonth, now))));
    EXPECT_EQ(infoHost.requestCount(), 0);
    EXPECT_EQ(statuses.entries.front(), u"正在连接|请稍候");
    EXPECT_TRUE(statuses.entries.back().startsWith(u"已连接|"));
    // Starting on the default address writes no settings file.
    EXPECT_FALSE(PathExists(SettingsPath()));
    EXPECT_EQ(RelayServerAddress, DefaultRelayServerAddress);
    EXPECT_EQ(connection().BuildUrl(), u"ws://127.0.0.1:" + WideText::number(relay.relayPort()));
}

// Many threads wait at once, each for its own reply; the stop command goes out as a bare header
// with the installation's id.
TEST_F(ConnectionTest, ConcurrentRequestsEachGetTheirOwnAnswer) {
    test_support::RelayChild relay(data, test_support::RelayConfigJson());
    StartHolder(relay.relayPort(), relay.infoFileAddress());
    ASSERT_TRUE(connection().IsConnected());
    constexpr int Threads = 8;
    constexpr int PerThread = 20;
    std::vector<std::vector<std::pair<WideText, WideText>>> results(Threads);
    std::vector<int> failures(Threads, 0);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < PerThread; ++i) {
                const WideText prompt = WideText(static_cast<size_t>(1 + t * PerThread + i), u'问');
                WideText answer;
                WideText message;
                if (!RequestText(prompt, answer, message)) ++failures[t];
                results[t].emplace_back(prompt, answer);
            }
            ++done;
        });
    }
    // The waits on other threads sleep; this thread keeps the windows going meanwhile.
    ASSERT_TRUE(PumpUntil([&] { return done == Threads; }, 60'000));
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(failures[t], 0) << t;
        for (const auto& [prompt, answer] : results[t])
            EXPECT_EQ(answer, OfflineAnswer(prompt)) << prompt.length();
    }
    WideText answer;
    WideText message;
    EXPECT_TRUE(connection().SendRequest(RelayStopPictureRetriesCommand, InstallationClientId(), nullptr, 0,
                                         {}, answer, message));
    ASSERT_TRUE(PumpUntil([&] { return !relay.framesWithCommand(RelayStopPictureRetriesCommand).empty(); }));
    const auto stops = relay.framesWithCommand(RelayStopPictureRetriesCommand);
    EXPECT_EQ(stops[0].size, 20u);
    EXPECT_EQ(stops[0].clientId, InstallationClientId());
    EXPECT_EQ(relay.framesWithCommand(RelayTextCommand).size(), static_cast<size_t>(Threads * PerThread));
    // Nothing answered is left behind.
    EXPECT_EQ(connection().Replies().Size(), 0u);
}

// Not connected: nothing is sent and the answer stays as the caller passed it; without a relay the
// start ends on the manual-connect failure text.
TEST_F(ConnectionTest, NotConnected) {
    // Held by the test and refused at once: no relay, nor another test's, listens there.
    const test_support::OwnLoopbackPort closed;
    const int port = closed.port();
    {
        RelayConnection unstarted;
        WideText answer = u"untouched";
        WideText message;
        TextRequestFields fields;
        fields.prompt = u"问";
        const ByteBuffer payload = fields.toPayload();
        EXPECT_FALSE(
            unstarted.SendRequest(RelayTextCommand, 1, &payload, RelayReplyText, {}, answer, message));
        EXPECT_EQ(answer, u"untouched");
        EXPECT_EQ(message, u"请先连接");
    }
    test_support::LoopbackHttpServer infoHost([](const test_support::ReceivedRequest&, int) {
        return test_support::ServerReply::text("<html><body>维护中</body></html>");
    });
    StartHolder(port, infoHost.url("/qxr.txt"));
    EXPECT_FALSE(connection().IsConnected());
    EXPECT_EQ(buttonText(), u"连接失败，点击重试");
    EXPECT_TRUE(cardShown());
    // The failed connect looked the address up once; a page without the marker counts as a miss.
    EXPECT_EQ(infoHost.requestCount(), 1);
    EXPECT_EQ(connection().LookupCounter(), 1);
    EXPECT_FALSE(infoHost.requests()[0].hasHeader("Referer"));
    EXPECT_TRUE(statuses.entries.back().startsWith(u"未连接|"));
    WideText answer = u"untouched";
    WideText message;
    EXPECT_FALSE(RequestText(u"问", answer, message));
    EXPECT_EQ(answer, u"untouched");
    EXPECT_EQ(message, u"请先连接");
    // A click connects by hand once the relay is there.
}

// A relay that never answers: with the fake clock taking over after the open, the wait gives up
// only once more than the kind's limit of virtual time has passed.
TEST_F(ConnectionTest, NoReplyWaitsTheKindsLimitOfVirtualTime) {
    test_support::RelayChild relay(data,
                                   test_support::ScriptConfigJson(R"([{"match": "长等", "action": "none"},
                                                   {"match": "短等", "action": "none"}])"));
    StartHolder(relay.relayPort(), relay.infoFileAddress());
    ASSERT_TRUE(connection().IsConnected());
    plat::FakeOutsideWorld fake;
    const struct {
        WideText prompt;
        int32_t kind;
        int64_t limitMs;
    } rows[] = {{u"长等", RelayReplyText, 420'000}, {u"短等", RelayReplyReal, 20'000}};
    for (const auto& row : rows) {
        const int64_t before = fake.tick;
        WideText answer;
        WideText message;
        EXPECT_FALSE(RequestText(row.prompt, answer, message, row.kind));
        const int64_t waited = fake.tick - before;
        EXPECT_GT(waited, row.limitMs) << row.limitMs;
        EXPECT_LE(waited, row.limitMs + 10) << row.limitMs;
        EXPECT_EQ(message, u"调用生文接口失败！服务器没有回复，请稍后重试。");
        EXPECT_TRUE(answer.isEmpty());
    }
    EXPECT_TRUE(connection().IsConnected());
}

// The relay closes in order while a request waits: the request fails at once, and a second later
// the retry chain reconnects and sends the version check again.
TEST_F(ConnectionTest, OrderlyCloseFailsTheRequestAndReconnects) {
    test_support::RelayChild relay(
        data, test_support::ScriptConfigJson(R"([{"match": "关闭", "action": "close"}])"));
    StartHolder(relay.relayPort(), relay.infoFileAddress());
    ASSERT_TRUE(connection().IsConnected());
    // The opened handler sends its version check only after the UI thread has hidden the card, so
    // on a busy machine it can leave after the request below; the relay, closing on that request,
    // would never read it. The close waits until the relay has it.
    ASSERT_TRUE(PumpUntil([&] { return relay.framesWithCommand(RelayVersionCheckCommand).size() == 1; }));
    WideText answer;
    WideText message;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(RequestText(u"请关闭", answer, message));
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::seconds(60));  // far below the 420 s wait
    EXPECT_EQ(message, u"调用生文接口失败！服务器没有回复，请稍后重试。");
    ASSERT_TRUE(PumpUntil([&] { return logHas(u"第1次重试连接成功"); }));
    EXPECT_EQ(logLines(), (std::vector<WideText>{u"主动连接", u"被断开..重试", u"第1次重试连接成功"}));
    EXPECT_TRUE(connection().IsConnected());
    EXPECT_FALSE(cardShown());
    EXPECT_EQ(buttonText(), u"重试连接成功");
    ASSERT_TRUE(PumpUntil([&] { return relay.framesWithCommand(RelayVersionCheckCommand).size() == 2; }));
    const auto closedOn = relay.framesWithCommand(RelayTextCommand);
    ASSERT_EQ(closedOn.size(), 1u);
    const auto checks = relay.framesWithCommand(RelayVersionCheckCommand);
    EXPECT_GE(checks[1].timeMs - closedOn[0].timeMs, 1000);
    // The connection works again.
    EXPECT_TRUE(RequestText(u"再来", answer, message));
    EXPECT_EQ(answer, OfflineAnswer(u"再来"));
}

// A reset ends the connection as an orderly close does: the request fails at once, the status
// stops saying connected, the card shows, and the retry chain reconnects to the relay, which
// answers again.
TEST_F(ConnectionTest, ResetEndsLikeAnOrderlyClose) {
    test_support::RelayChild relay(
        data, test_support::ScriptConfigJson(R"([{"match": "重置", "action": "reset"}])"));
    StartHolder(relay.relayPort(), relay.infoFileAddress());
    ASSERT_TRUE(connection().IsConnected());
    ASSERT_TRUE(statuses.entries.back().startsWith(u"已连接|"));
    const size_t statusesBefore = statuses.entries.size();
    WideText answer;
    WideText message;
    EXPECT_FALSE(RequestText(u"重置", answer, message));
    EXPECT_EQ(message, u"调用生文接口失败！服务器没有回复，请稍后重试。");
    ASSERT_TRUE(PumpUntil([&] { return statuses.entries.size() > statusesBefore; }));
    EXPECT_EQ(statuses.entries[statusesBefore], u"未连接|没有连接到服务器，请点击连接按钮重试");
    ASSERT_TRUE(PumpUntil([&] { return logHas(u"第1次重试连接成功"); }));
    EXPECT_EQ(logLines(), (std::vector<WideText>{u"主动连接", u"被断开..重试", u"第1次重试连接成功"}));
    EXPECT_TRUE(connection().IsConnected());
    EXPECT_TRUE(PumpUntil([&] { return !cardShown(); }));
    EXPECT_TRUE(statuses.entries.back().startsWith(u"已连接|"));
    EXPECT_TRUE(RequestText(u"再来", answer, message));
    EXPECT_EQ(answer, OfflineAnswer(u"再来"));
}

// Replies nobody waits for are dropped as they come: 500 of 1 MiB with unknown ids, and one that
// comes after its caller gave up, leave nothing in the table and do not grow the process.
TEST_F(ConnectionTest, UnclaimedRepliesAreDropped) {
    std::atomic<int> unclaimedSent{0};
    std::atomic<int64_t> lateId{0};
    FakeRelay relay([&](const ByteBuffer& frame, const FakeRelay::Send& send) {
        const auto header = DecodeRequestHeader(frame.data(), frame.size());
        if (!header) return;
        if (header->command == RelayVersionCheckCommand) {
            ByteBuffer reply(1024 * 1024, 0x41);
            for (int i = 0; i < 500; ++i) {
                const ByteBuffer id = EncodeAnswerReply(1'000'000 + i, {}, {});
                std::copy(id.begin(), id.begin() + 8, reply.begin());
                send(reply);
                ++unclaimedSent;
            }
            return;
        }
        const auto fields = TextRequestFields::parse(
            DecodeFrameText(frame.data() + RelayRequestHeaderBytes, frame.size() - RelayRequestHeaderBytes));
        if (!fields) return;
        if (fields->prompt == u"迟") {
            lateId = header->requestId;  // answered only once its caller has given up
            return;
        }
        if (lateId != 0) send(EncodeAnswerReply(lateId, u"晚了", {}));
        send(EncodeAnswerReply(header->requestId, u"好", {}));
    });
    test_support::MemoryWatch memory(4ll << 30);
    StartHolder(relay.port(), "http://127.0.0.1:1/qxr.txt");
    ASSERT_TRUE(connection().IsConnected());
    ASSERT_TRUE(PumpUntil([&] { return unclaimedSent == 500; }));
    WideText answer;
    WideText message;
    // Frames come in order: this answer comes after all 500.
    ASSERT_TRUE(RequestText(u"问", answer, message));
    EXPECT_EQ(answer, u"好");
    EXPECT_EQ(connection().Replies().Size(), 0u);
    {
        // The caller of "迟" gives up after the 20 s of virtual time; its reply comes afterwards.
        plat::FakeOutsideWorld fake;
        EXPECT_FALSE(RequestText(u"迟", answer, message, RelayReplyReal));
    }
    // Virtual time can run out the wait before the relay's thread has read the request.
    ASSERT_TRUE(WaitFor([&] { return lateId != 0; }));
    ASSERT_TRUE(RequestText(u"问", answer, message));
    EXPECT_EQ(answer, u"好");
    EXPECT_EQ(connection().Replies().Size(), 0u);
    EXPECT_LT(memory.growth(), 200ll << 20) << (memory.growth() >> 20) << " MB";
}

// A denied address: refused before the open, told on the button, in the log and through both
// status texts, and never tried again by itself.
TEST_F(ConnectionTest, DenyListRefusal) {
    test_support::RelayChild relay(data, test_support::RelayConfigJson(R"("denyList": ["127.0.0.1"])"));
    StartHolder(relay.relayPort(), relay.infoFileAddress());
    EXPECT_FALSE(connection().IsConnected());
    EXPECT_EQ(buttonText(), u"黑名单！无法连接");
    EXPECT_TRUE(cardShown());
    EXPECT_TRUE(logHas(u"服务器拒绝连接，可能你的IP存在频繁操作被暂时拉入黑名单，请稍后再试"));
    EXPECT_TRUE(statuses.has(u"黑名单！|您因为频繁操作被暂时拉入黑名单，请稍后再试"));
    EXPECT_TRUE(statuses.has(u"黑名单！|你因为频繁操作被暂时拉入黑名单，请稍后再试"));
    EXPECT_FALSE(statuses.entries.back().startsWith(u"未连接|"));
    const auto lines = logLines();
    PumpFor(2500);
    EXPECT_EQ(logLines(), lines);
    EXPECT_EQ(countLog(u"被断开..重试"), 0);
    EXPECT_TRUE(relay.frames().empty());
}

// A stored address with nothing behind it: the info file names another host, which is used and
// stored (trimmed) in the settings file.
TEST_F(ConnectionTest, InfoFileMovesTheClientToAnotherHost) {
    const std::filesystem::path webRoot = data.path() / "web";
    std::filesystem::create_directories(webRoot);
    std::ofstream(webRoot / "qxr.txt", std::ios::binary) << "qxr:127.0.0.1\r\n";
    test_support::RelayChild relay(
        data, test_support::RelayConfigJson(R"("webRoot": ")" + webRoot.string() + "\""));
    StoreAddress(u"127.0.0.2");
    StartHolder(relay.relayPort(), relay.infoFileAddress());
    EXPECT_TRUE(connection().IsConnected());
    EXPECT_EQ(RelayServerAddress, u"127.0.0.1");
    EXPECT_EQ(buttonText(), u"连接成功");
    EXPECT_EQ(connection().LookupCounter(), 10);
    const ByteBuffer file = ReadFileBytes(SettingsPath());
    ASSERT_GE(file.size(), 2u);
    const WideText text = FromUtf16LeBytes({reinterpret_cast<const char*>(file.data()) + 2, file.size() - 2});
    EXPECT_TRUE(text.contains(u"服务器地址=127.0.0.1\r\n")) << ToUtf8(text);
    EXPECT_FALSE(text.contains(u"127.0.0.2"));
}

// Three missed look-ups, then no more fetches within the hour.
TEST_F(ConnectionTest, MissedLookupsStopAfterThree) {
    // Held by the test and refused at once: no relay, nor another test's, listens there.
    const test_support::OwnLoopbackPort closed;
    const int port = closed.port();
    test_support::LoopbackHttpServer infoHost([](const test_support::ReceivedRequest&, int) {
        return test_support::ServerReply::text("no marker here");
    });
    StartHolder(port, infoHost.url("/qxr.txt"));
    EXPECT_EQ(infoHost.requestCount(), 1);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(connection().ResolveAddress());
    EXPECT_EQ(infoHost.requestCount(), 3);
    EXPECT_EQ(connection().LookupCounter(), 3);
    EXPECT_EQ(RelayServerAddress, DefaultRelayServerAddress);
}

// With the relay gone after an orderly close, the retry chain keeps a second between attempts.
TEST_F(ConnectionTest, RetriesKeepASecondApart) {
    test_support::RelayChild relay(
        data, test_support::ScriptConfigJson(R"([{"match": "关闭", "action": "close"}])"));
    StartHolder(relay.relayPort(), relay.infoFileAddress());
    ASSERT_TRUE(connection().IsConnected());
    WideText answer;
    WideText message;
    EXPECT_FALSE(RequestText(u"关闭", answer, message));
    relay.stop();
    PumpFor(3000);
    const int retries = countLog(u"被断开..重试");
    EXPECT_GE(retries, 1);
    EXPECT_LE(retries, 4);
    // Attempt n + 1 carries its number from the second attempt on.
    std::vector<WideText> attempts;
    for (const auto& line : logLines())
        if (line.startsWith(u"被断开..重试")) attempts.push_back(line);
    for (size_t n = 0; n < attempts.size(); ++n)
        EXPECT_EQ(attempts[n],
                  n == 0 ? WideText(u"被断开..重试") : u"被断开..重试" + WideText::number(n + 1));
    EXPECT_EQ(countLog(u"第"), 0);
    // Each failed attempt ends in the closed handler.
    EXPECT_EQ(buttonText(), u"已断开");
}

// Closing the main window while connected: the destroy handler's stop retries nothing and sends
// nothing more.
TEST_F(ConnectionTest, StopOnDestroyRetriesNothing) {
    test_support::RelayChild relay(data, test_support::RelayConfigJson());
    StartHolder(relay.relayPort(), relay.infoFileAddress());
    ASSERT_TRUE(connection().IsConnected());
    ASSERT_TRUE(PumpUntil([&] { return !relay.frames().empty(); }));
    const WideText buttonBefore = buttonText();
    connection().Stop();
    EXPECT_EQ(connection().StopCount, 1);
    EXPECT_FALSE(connection().IsConnected());
    EXPECT_EQ(buttonText(), buttonBefore);
    EXPECT_FALSE(cardShown());
    form.destroy();
    const size_t frames = relay.frames().size();
    PumpFor(2000);
    EXPECT_EQ(relay.frames().size(), frames);
    EXPECT_EQ(countLog(u"被断开..重试"), 0);
}

// Pushes go to the connection window as posted messages; short frames and replies nobody waits
// for are dropped.
TEST_F(ConnectionTest, BadFramesAndPushes) {
    RelayHolder card;
    RelayConnection& connection = card.Connection;
    struct PushCatcher : plat::WindowListener {
        std::vector<std::pair<uintptr_t, ByteBuffer>> pushes;
        intptr_t onMessage(const plat::Window&, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) override {
            if (message == RelayPushMessage) {
                std::unique_ptr<ByteBuffer> packet(reinterpret_cast<ByteBuffer*>(lParam));
                pushes.emplace_back(wParam, *packet);
            }
            return 0;
        }
    } catcher;
    plat::Window window = plat::Window::createChild(plat::WindowKind::Container, form, 0, 0, 523, 236,
                                                    HolderId, plat::style::Visible, &catcher);
    card.CreateControls(window);
    std::thread network([&] {
        for (size_t size = 0; size < 8; ++size) connection.OnMessage(ByteBuffer(size, 0x33));
        connection.OnMessage(EncodeNoticePush(u"通知"));
        connection.OnMessage(EncodeVersionPush(3, true, u"http://x/", u"说明"));
        ByteBuffer unclaimed;
        AppendInt64Le(unclaimed, 123456789012345);
        connection.OnMessage(unclaimed);
    });
    network.join();
    EXPECT_EQ(connection.Replies().Size(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return catcher.pushes.size() == 2; }));
    EXPECT_EQ(catcher.pushes[0].first, 2u);
    EXPECT_EQ(catcher.pushes[0].second, EncodeNoticePush(u"通知"));
    EXPECT_EQ(catcher.pushes[1].first, 7u);
    // Pushed to a window that is gone before the message arrives: the packet is freed, not leaked
    // (the sanitizer build would tell).
    connection.OnMessage(EncodeNoticePush(u"晚到"));
    window.destroy();
    PumpFor(20);
    EXPECT_EQ(catcher.pushes.size(), 2u);
}

// A log folder that cannot be made: no log, everything else works. A second start in the same
// month appends to the same file without a second mark.
TEST_F(ConnectionTest, LogFolderProblemsAndSecondStart) {
    test_support::RelayChild relay(data, test_support::RelayConfigJson());
    {
        std::ofstream(data.file("日志")) << "a file where the folder should be";
        StartHolder(relay.relayPort(), relay.infoFileAddress());
        EXPECT_TRUE(connection().IsConnected());
        EXPECT_TRUE(connection().LogPath().isEmpty());
        EXPECT_EQ(card().LogLineText(), u"主动连接");
        holder.reset();
        std::filesystem::remove(data.file("日志"));
    }
    RelayServerAddress.clear();
    for (int start = 0; start < 2; ++start) {
        StartHolder(relay.relayPort(), relay.infoFileAddress());
        EXPECT_TRUE(connection().IsConnected());
        EXPECT_FALSE(connection().LogPath().isEmpty());
        if (start == 0) holder.reset();
    }
    const ByteBuffer log = logBytes();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], 0xFF);
    EXPECT_EQ(log[1], 0xFE);
    EXPECT_NE(log[2], 0xFF);
    EXPECT_EQ(logLines(), (std::vector<WideText>{u"主动连接", u"主动连接"}));
}

// The relay vanishes while a request waits, or answers with more than a message may hold: the
// request fails with the no-reply text, nothing crashes or hangs, and after the oversized answer the
// retry chain reconnects.
TEST_F(ConnectionTest, RelayVanishesOrOverflowsMidRequest) {
    {
        test_support::RelayChild relay(
            data, test_support::ScriptConfigJson(R"([{"match": "等", "action": "none"}])"));
        ASSERT_TRUE(relay.running());
        StartHolder(relay.relayPort(), relay.infoFileAddress());
        ASSERT_TRUE(connection().IsConnected());
        // The relay goes once the request has reached it and waits for its answer.
        std::thread killer([&] {
            WaitFor([&] { return !relay.framesWithCommand(RelayTextCommand).empty(); }, 30'000);
            relay.stop();
        });
        WideText answer;
        WideText message;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(RequestText(u"等", answer, message));
        killer.join();
        // Far below the 420 s the request would wait for an answer.
        EXPECT_LT(std::chrono::steady_clock::now() - started,
                  std::chrono::milliseconds(test_support::ScaledMs(10'000)));
        EXPECT_EQ(message, u"调用生文接口失败！服务器没有回复，请稍后重试。");
        holder.reset();
    }
    RelayServerAddress.clear();
    // A reply frame 8 bytes over the 64 MiB a message may hold: 32 Mi code units. A relay of the
    // test's own sends it at once; the relay service would first read that answer from its
    // configuration, seconds of work that a busy machine stretches beyond any start-up deadline.
    FakeRelay relay([](const ByteBuffer& frame, const FakeRelay::Send& send) {
        const auto header = DecodeRequestHeader(frame.data(), frame.size());
        if (header && header->command == RelayTextCommand)
            send(EncodeAnswerReply(header->requestId, WideText(32u * 1024 * 1024, u'a'), {}));
    });
    const test_support::OwnLoopbackPort noWebHost;
    StartHolder(relay.port(), noWebHost.url() + "qxr.txt");
    ASSERT_TRUE(connection().IsConnected());
    WideText answer;
    WideText message;
    EXPECT_FALSE(RequestText(u"大", answer, message));
    EXPECT_EQ(message, u"调用生文接口失败！服务器没有回复，请稍后重试。");
    ASSERT_TRUE(PumpUntil([&] { return logHas(u"第1次重试连接成功"); }));
    EXPECT_TRUE(connection().IsConnected());
    EXPECT_EQ(relay.connections(), 2);
}

// A month's log stops at its cap: one line says so, later lines (and later starts in the month)
// add nothing, while the log line still shows each text.
TEST_F(ConnectionTest, LogStopsAtItsMonthlyCap) {
    test_support::RelayChild relay(data, test_support::RelayConfigJson());
    StartHolder(relay.relayPort(), relay.infoFileAddress());
    ASSERT_TRUE(connection().IsConnected());
    const WideText line(50'000, u'告');  // 100,002 bytes with its line break
    // Lines from the network thread too; their log-line change waits for this thread's pump.
    std::atomic<bool> written{false};
    std::thread network([&] {
        for (int i = 0; i < 60; ++i) connection().WriteLog(line);
        written = true;
    });
    for (int i = 0; i < 60; ++i) connection().WriteLog(line);
    ASSERT_TRUE(PumpUntil([&] { return written.load(); }));
    network.join();
    connection().WriteLog(u"最后");
    EXPECT_EQ(card().LogLineText(), u"最后");
    const int64_t size = static_cast<int64_t>(logBytes().size());
    EXPECT_LE(size, RelayLogMaxBytes + 2 * (RelayLogFullLine.length() + 2));
    EXPECT_GT(size, RelayLogMaxBytes - 100'002);
    const auto lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), RelayLogFullLine);
    EXPECT_EQ(countLog(RelayLogFullLine), 1);
    holder.reset();
    RelayServerAddress.clear();
    StartHolder(relay.relayPort(), relay.infoFileAddress());
    ASSERT_TRUE(connection().IsConnected());
    connection().WriteLog(u"又一行");
    EXPECT_EQ(static_cast<int64_t>(logBytes().size()), size);
}

// The hundredth attempt that fails ends the chain; a retry notice with another wParam is ignored.
TEST_F(ConnectionTest, LastRetryEndsTheChain) {
    // Held by the test and refused at once: no relay, nor another test's, listens there.
    const test_support::OwnLoopbackPort closed;
    const int port = closed.port();
    StartHolder(port, "http://127.0.0.1:" + std::to_string(port) + "/qxr.txt");
    ASSERT_FALSE(connection().IsConnected());
    const auto before = logLines();
    plat::SendWindowMessage(holder->window(), RelayRetryMessage, 2, 0);
    EXPECT_EQ(logLines(), before);
    plat::SendWindowMessage(holder->window(), RelayRetryMessage, 1, 99);
    auto expected = before;
    expected.push_back(u"被断开..重试100");
    expected.push_back(u"连续重试连接失败");
    EXPECT_EQ(logLines(), expected);
    EXPECT_EQ(buttonText(), u"重试连接失败");
    EXPECT_EQ(card().LogLineText(), u"连续重试连接失败");
    PumpFor(1500);
    EXPECT_EQ(logLines(), expected);
}
