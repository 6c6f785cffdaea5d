#include "relay/relay_connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "relay/relay_frame.h"
#include "relay/request_fields.h"
#include "support/own_addresses.h"
#include "support/relay_child.h"
#include "support/wait_for.h"
#include "util/file_basics.h"
#include "util/globals.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"

// The session on its own against the real relay: no window, no Qt. The test thread is the thread
// that connects and retries; the listener records what the session tells a card.
namespace {

class RecordingListener : public RelayConnectionListener {
public:
    void ButtonTextChanged(const WideText& text) override { add(buttonTexts_, text); }
    void LogLineWritten(const WideText& text) override { add(logLines_, text); }
    void RetryWanted(int64_t attempt) override {
        std::lock_guard lock(lock_);
        retries_.push_back(attempt);
        changed_.notify_all();
    }

    [[nodiscard]] std::vector<WideText> buttonTexts() const { return copy(buttonTexts_); }
    [[nodiscard]] std::vector<WideText> logLines() const { return copy(logLines_); }
    [[nodiscard]] size_t retryCount() const {
        std::lock_guard lock(lock_);
        return retries_.size();
    }
    // The next retry asked for, waiting up to `limitMs` (scaled).
    [[nodiscard]] std::optional<int64_t> nextRetry(int limitMs = 30'000) {
        std::unique_lock lock(lock_);
        if (!changed_.wait_for(lock, std::chrono::milliseconds(test_support::ScaledMs(limitMs)),
                               [&] { return !retries_.empty(); }))
            return std::nullopt;
        const int64_t attempt = retries_.front();
        retries_.pop_front();
        return attempt;
    }

private:
    void add(std::vector<WideText>& list, const WideText& text) {
        std::lock_guard lock(lock_);
        list.push_back(text);
    }
    std::vector<WideText> copy(const std::vector<WideText>& list) const {
        std::lock_guard lock(lock_);
        return list;
    }

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<WideText> buttonTexts_;
    std::vector<WideText> logLines_;
    std::deque<int64_t> retries_;
};

// Records the session's status events, from whichever thread raises them.
class StatusRecorder : public Generated<StatusRecorder> {
public:
    QUORELLA_OBJECT(StatusRecorder)

    int32_t OnStatus(ObjectBase*, int32_t, const WideText& status, const WideText& tooltip) {
        std::lock_guard lock(lock_);
        entries_.push_back(status + u"|" + tooltip);
        return 0;
    }
    EventReceiver* receiver() { return events_.get(this); }
    [[nodiscard]] std::vector<WideText> entries() const {
        std::lock_guard lock(lock_);
        return entries_;
    }

private:
    mutable std::mutex lock_;
    std::vector<WideText> entries_;
    OwnEventReceiver events_;
};

// What reached the session from its client: the answers of the text replies and how many closed
// events it has handled, recorded on the network thread.
class ClientEvents {
public:
    static WideText AnswerOf(const ByteBuffer& frame) {
        WideText answer;
        WideText message;
        DecodeRelayReply(RelayTextCommand, RelayReplyText, frame, {}, answer, message);
        return answer;
    }
    // After the session has handled the frame.
    void Handled(const WideText& answer) {
        std::lock_guard lock(lock_);
        answers_.push_back(answer);
    }
    void ClosedHandled() { ++closedHandled_; }
    // Steady-clock moments, in milliseconds: the last open, the last closed event's arrival.
    void Opened() { openedAtMs_ = NowMs(); }
    void Closing() { closedAtMs_ = NowMs(); }
    [[nodiscard]] int64_t openedAtMs() const { return openedAtMs_; }
    [[nodiscard]] int64_t closedAtMs() const { return closedAtMs_; }
    static int64_t NowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    [[nodiscard]] bool answered(const WideText& answer) const {
        std::lock_guard lock(lock_);
        return std::find(answers_.begin(), answers_.end(), answer) != answers_.end();
    }
    [[nodiscard]] int closedHandled() const { return closedHandled_; }

private:
    mutable std::mutex lock_;
    std::vector<WideText> answers_;
    std::atomic<int> closedHandled_{0};
    std::atomic<int64_t> openedAtMs_{0};
    std::atomic<int64_t> closedAtMs_{0};
};

class RelayConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        folder_ =
            std::filesystem::temp_directory_path() / ("quorella-session-test-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
        setenv("QUORELLA_DATA_DIR", folder_.c_str(), 1);
        RelayServerAddress.clear();
    }

    void TearDown() override {
        session.reset();
        relay.reset();
        hooks::ResetAll();  // a test that asked for the program's end
        SetRelayTestOverride(0, {});
        SetRelayKeepAliveForTesting(0);
        RelayServerAddress.clear();
        unsetenv("QUORELLA_DATA_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // The relay answering model 0 from `script` (`settings`: more members of its configuration);
    // the session started against it, its address from the built-in default (no info file is
    // fetched).
    void StartWith(const std::string& script, const std::string& settings = {}) {
        script_ = script;
        settings_ = settings;
        relay = StartRelay(0, "relay");
        ASSERT_TRUE(relay->running());
        SetRelayTestOverride(relay->relayPort(), u"http://127.0.0.1:1/qxr.txt");
        session = std::make_unique<RelayConnection>();
        // The session's own handlers, watched on their way.
        RelayConnection* connection = session.get();
        session->Client().setHandlers({[this, connection] {
                                           clientEvents.Opened();
                                           connection->OnOpened();
                                       },
                                       [this, connection](int32_t operation) {
                                           clientEvents.Closing();
                                           connection->OnClosed(operation);
                                           clientEvents.ClosedHandled();
                                       },
                                       [this, connection](ByteBuffer data) {
                                           const WideText answer = ClientEvents::AnswerOf(data);
                                           connection->OnMessage(std::move(data));
                                           clientEvents.Handled(answer);
                                       }});
        session->SetListener(&listener);
        session->StatusChanged.bind(&StatusRecorder::OnStatus, statuses.receiver());
        session->Start();
    }

    // The relay of StartWith's configuration on `port` (0: a port of its own choosing), every frame
    // recorded in `name`-frames.jsonl.
    std::unique_ptr<test_support::RelayChild> StartRelay(int port, const std::string& name) const {
        const std::filesystem::path config = folder_ / (name + ".json");
        std::ofstream(config) << R"({"relayPort": )" << port
                              << R"(, "httpPort": 0, "groups": {"scripted": {"kind": "script"}},
                                    "models": [{"index": 0, "group": "scripted"}], "script": )"
                              << script_ << settings_ << "}";
        return std::make_unique<test_support::RelayChild>(config, folder_ / (name + "-frames.jsonl"));
    }

    // Runs the attempts of the retry chain as the card does, on this thread, until the session is
    // connected or no further attempt is asked for within `limitMs` (scaled).
    void RunRetryChain(int limitMs) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(test_support::ScaledMs(limitMs));
        while (!session->IsConnected() && std::chrono::steady_clock::now() < until) {
            const auto attempt = listener.nextRetry(limitMs);
            if (!attempt) return;
            session->OnRetryNotice(*attempt);
        }
    }

    bool Request(const WideText& prompt, WideText& answer, WideText& message, int32_t kind = RelayReplyText) {
        TextRequestFields fields;
        fields.prompt = prompt;
        fields.modelIndex = 0;
        const ByteBuffer payload = fields.toPayload();
        return session->SendRequest(RelayTextCommand, InstallationClientId(), &payload, kind, {}, answer,
                                    message);
    }

    // The log file's lines, its byte-order mark checked.
    [[nodiscard]] std::vector<WideText> logFileLines() const {
        const ByteBuffer bytes = ReadFileBytes(session->LogPath());
        std::vector<WideText> lines;
        if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return lines;
        const WideText text =
            FromUtf16LeBytes({reinterpret_cast<const char*>(bytes.data()) + 2, bytes.size() - 2});
        int start = 0;
        for (int at = text.indexOf(u"\r\n"); at >= 0; at = text.indexOf(u"\r\n", start)) {
            lines.push_back(text.mid(start, at - start));
            start = at + 2;
        }
        return lines;
    }

    std::filesystem::path folder_;
    std::string script_;
    std::string settings_;
    std::unique_ptr<test_support::RelayChild> relay;
    RecordingListener listener;
    StatusRecorder statuses;
    ClientEvents clientEvents;
    std::unique_ptr<RelayConnection> session;
};

}  // namespace

// Start connects, says so to the card and in this month's log, and a request gets its answer.
TEST_F(RelayConnectionTest, ConnectsAndAnswers) {
    StartWith(R"([{"match": "问", "answer": "答"}])");
    ASSERT_TRUE(session->IsConnected());
    EXPECT_EQ(session->BuildUrl(), u"ws://127.0.0.1:" + WideText::number(relay->relayPort()));
    EXPECT_EQ(listener.buttonTexts(), (std::vector<WideText>{u"正在连接..", u"连接成功"}));
    EXPECT_EQ(listener.logLines(), std::vector<WideText>{u"主动连接"});
    EXPECT_TRUE(session->LogPath().startsWith(GetDataFolder() + u"日志/RelayLog/"));
    EXPECT_EQ(logFileLines(), std::vector<WideText>{u"主动连接"});
    const auto status = statuses.entries();
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.front(), u"正在连接|请稍候");
    EXPECT_EQ(status.back(), u"已连接|已连接到服务器 127.0.0.1");
    WideText answer;
    WideText message;
    EXPECT_TRUE(Request(u"问", answer, message));
    EXPECT_EQ(answer, u"答");
    EXPECT_EQ(session->Replies().Size(), 0u);
}

// A reply that comes after its caller gave up, or with an id nobody asked for, is not kept.
TEST_F(RelayConnectionTest, ReplyNobodyWaitsForIsDropped) {
    StartWith(R"([{"match": "迟", "answer": "晚了", "delayMs": 1500}, {"match": "问", "answer": "答"}])");
    ASSERT_TRUE(session->IsConnected());
    WideText answer;
    WideText message;
    {
        // A clock a second ahead at each reading: the 20 s wait of a small kind ends at once.
        std::atomic<int64_t> fakeTick{0};
        hooks::SetTickCount([&] { return fakeTick += 1000; });
        EXPECT_FALSE(Request(u"迟", answer, message, RelayReplyReal));
        hooks::SetTickCount(nullptr);
    }
    EXPECT_EQ(message, u"调用生文接口失败！服务器没有回复，请稍后重试。");
    // The late reply reaches the session, which keeps nothing of it.
    ASSERT_TRUE(WaitFor([&] { return clientEvents.answered(u"晚了"); }, 30'000));
    EXPECT_EQ(session->Replies().Size(), 0u);
    EXPECT_TRUE(Request(u"问", answer, message));
    EXPECT_EQ(answer, u"答");
    ByteBuffer unknown;
    AppendInt64Le(unknown, 123456789012345);
    session->OnMessage(unknown);
    EXPECT_EQ(session->Replies().Size(), 0u);
}

// The relay closes the connection while a request waits: the request fails at once, the session
// asks for a retry a second later, and the retry reconnects and writes its log lines.
TEST_F(RelayConnectionTest, ReconnectsAfterTheRelayCloses) {
    StartWith(R"([{"match": "关闭", "action": "close"}, {"match": "问", "answer": "答"}])");
    ASSERT_TRUE(session->IsConnected());
    WideText answer;
    WideText message;
    EXPECT_FALSE(Request(u"关闭", answer, message));
    EXPECT_EQ(message, u"调用生文接口失败！服务器没有回复，请稍后重试。");
    const auto attempt = listener.nextRetry();
    ASSERT_TRUE(attempt);
    EXPECT_EQ(*attempt, 0);
    EXPECT_TRUE(statuses.entries().back().startsWith(u"未连接|"));
    session->OnRetryNotice(*attempt);
    ASSERT_TRUE(session->IsConnected());
    EXPECT_EQ(logFileLines(), (std::vector<WideText>{u"主动连接", u"被断开..重试", u"第1次重试连接成功"}));
    EXPECT_EQ(listener.logLines(), logFileLines());
    EXPECT_EQ(listener.buttonTexts().back(), u"重试连接成功");
    EXPECT_EQ(statuses.entries().back(), u"已连接|已连接到服务器 127.0.0.1");
    EXPECT_TRUE(Request(u"问", answer, message));
    EXPECT_EQ(answer, u"答");
}

// The relay closes connections silent for 2 s; the session pings after 300 ms of silence. Idle
// through several of the relay's limits it stays on its one connection: nothing is retried,
// logged or said.
TEST_F(RelayConnectionTest, IdleConnectionIsKeptAliveByPings) {
    SetRelayKeepAliveForTesting(300);
    StartWith(R"([])", R"(, "idleTimeoutSeconds": 2)");
    ASSERT_TRUE(session->IsConnected());
    const size_t statusCount = statuses.entries().size();
    EXPECT_FALSE(listener.nextRetry(7'000));
    EXPECT_TRUE(session->IsConnected());
    EXPECT_EQ(statuses.entries().size(), statusCount);
    EXPECT_EQ(logFileLines(), std::vector<WideText>{u"主动连接"});
    EXPECT_EQ(listener.buttonTexts().back(), u"连接成功");
}

// A relay that stops answering (no pong comes) ends the connection within the keep-alive's limit
// as any failure does: status, retry chain, reconnect once the relay answers again.
TEST_F(RelayConnectionTest, UnansweredPingEndsTheConnection) {
    SetRelayKeepAliveForTesting(300);
    StartWith(R"([{"match": "问", "answer": "答"}])");
    ASSERT_TRUE(session->IsConnected());
    relay->pause();
    const auto attempt = listener.nextRetry(10'000);
    relay->resume();
    ASSERT_TRUE(attempt);
    EXPECT_EQ(*attempt, 0);
    EXPECT_FALSE(session->IsConnected());
    EXPECT_TRUE(statuses.entries().back().startsWith(u"未连接|"));
    session->OnRetryNotice(*attempt);
    ASSERT_TRUE(session->IsConnected());
    EXPECT_EQ(logFileLines(), (std::vector<WideText>{u"主动连接", u"被断开..重试", u"第1次重试连接成功"}));
    WideText answer;
    WideText message;
    EXPECT_TRUE(Request(u"问", answer, message));
    EXPECT_EQ(answer, u"答");
}

// Stopped: the close asks for no retry and raises nothing more.
TEST_F(RelayConnectionTest, StopRetriesNothing) {
    StartWith(R"([])");
    ASSERT_TRUE(session->IsConnected());
    const size_t statusCount = statuses.entries().size();
    session->Stop();
    EXPECT_FALSE(session->IsConnected());
    EXPECT_EQ(session->StopCount, 1);
    relay->stop();
    // The closed event of the stop has been handled: whatever it would ask for, it has asked.
    ASSERT_TRUE(WaitFor([&] { return clientEvents.closedHandled() >= 1; }, 30'000));
    EXPECT_EQ(statuses.entries().size(), statusCount);
    EXPECT_EQ(listener.retryCount(), 0u);
    EXPECT_EQ(logFileLines(), std::vector<WideText>{u"主动连接"});
}

// The program's end, asked for while the first connect waits on a relay that takes the connection
// and never answers its handshake, without the session's stop (the close may still be saving):
// the wait ends at once instead of at the connect's 10 s limit, no look-up or second connect
// follows, and a retry asked for afterwards connects nothing. The end never waits on the network.
TEST_F(RelayConnectionTest, TheProgramsEndEndsTheWaitsWithoutTheStop) {
    const test_support::OwnLoopbackPort silentRelay(0, test_support::OwnLoopbackPort::Mode::Hold);
    ASSERT_TRUE(silentRelay.held());
    SetRelayTestOverride(silentRelay.port(), u"http://127.0.0.1:1/qxr.txt");
    session = std::make_unique<RelayConnection>();
    session->SetListener(&listener);
    std::chrono::steady_clock::time_point askedAt;
    std::thread ender([&] {
        if (!silentRelay.waitForConnection(60)) return;
        askedAt = std::chrono::steady_clock::now();
        RequestProgramEnd();
    });
    session->Start();
    const auto returnedAt = std::chrono::steady_clock::now();
    ender.join();
    ASSERT_TRUE(ProgramEndRequested()) << "the connect never reached the relay";
    // Its own limit, not a test's deadline: a wait that ran to it did not see the end.
    constexpr std::chrono::seconds ConnectLimit{10};
    EXPECT_LT(returnedAt - askedAt, ConnectLimit);
    EXPECT_EQ(silentRelay.connections(), 1);
    EXPECT_FALSE(session->IsConnected());

    session->OnRetryNotice(1);
    EXPECT_EQ(silentRelay.connections(), 1);
    EXPECT_EQ(listener.logLines(), std::vector<WideText>{u"主动连接"});
    EXPECT_EQ(listener.retryCount(), 0u);
}

// The relay is killed and started again on its address 2 s later. The retry chain, its attempts a
// second apart, reaches the new relay at once: the ended connection holds none of them up.
TEST_F(RelayConnectionTest, ReconnectsSoonAfterTheRelayIsBackOnItsAddress) {
    StartWith(R"([])");
    ASSERT_TRUE(session->IsConnected());
    const int port = relay->relayPort();
    relay->kill();
    // The retry chain starts once the client has seen the loss.
    ASSERT_TRUE(WaitFor([&] { return !session->IsConnected(); }, 10'000));
    std::unique_ptr<test_support::RelayChild> restarted;
    int64_t restartedAtMs = 0;  // Unix milliseconds, as the relay records frames
    std::thread restarter([&] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        restarted = StartRelay(port, "restarted");
        restartedAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    });
    RunRetryChain(30'000);
    restarter.join();
    ASSERT_TRUE(restarted && restarted->running());
    ASSERT_TRUE(session->IsConnected());
    // The open's version check is the first frame the new relay gets.
    ASSERT_TRUE(WaitFor([&] { return !restarted->framesWithCommand(RelayVersionCheckCommand).empty(); }));
    const int64_t afterStartMs =
        restarted->framesWithCommand(RelayVersionCheckCommand).front().timeMs - restartedAtMs;
    EXPECT_LE(afterStartMs, test_support::ScaledMs(5'000));
    const auto lines = logFileLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], u"被断开..重试");
    EXPECT_EQ(lines.back(),
              u"第" + WideText::number(static_cast<int64_t>(lines.size()) - 2) + u"次重试连接成功");
}

// The relay ends a connection that stayed silent past its limit (the session's pings come too late
// here): the first attempt of the retry chain, a second after the close, connects again at once.
TEST_F(RelayConnectionTest, ReconnectsSoonAfterTheRelayEndsAnIdleConnection) {
    SetRelayKeepAliveForTesting(60'000);
    StartWith(R"([])", R"(, "idleTimeoutSeconds": 2)");
    ASSERT_TRUE(session->IsConnected());
    const int64_t firstOpenMs = clientEvents.openedAtMs();
    const auto attempt = listener.nextRetry(10'000);
    ASSERT_TRUE(attempt);
    EXPECT_EQ(*attempt, 0);
    session->OnRetryNotice(*attempt);
    ASSERT_TRUE(session->IsConnected());
    ASSERT_GT(clientEvents.closedAtMs(), firstOpenMs);
    EXPECT_LE(clientEvents.openedAtMs() - clientEvents.closedAtMs(), test_support::ScaledMs(3'000));
    EXPECT_EQ(logFileLines(), (std::vector<WideText>{u"主动连接", u"被断开..重试", u"第1次重试连接成功"}));
    // The new connection's version check is on its way: the relay records it when it arrives.
    EXPECT_TRUE(WaitFor([&] { return relay->framesWithCommand(RelayVersionCheckCommand).size() >= 2; }));
    EXPECT_EQ(relay->framesWithCommand(RelayVersionCheckCommand).size(), 2u);
}

// A relay that ends connections idle for 25 s, the limit a proxy on the way may have: resting for
// 80 s, the session keeps its one connection with its built-in pings. (Slow by nature: the rest is
// the point.)
TEST_F(RelayConnectionTest, BuiltInPingsOutlastA25SecondIdleLimit) {
    StartWith(R"([])", R"(, "idleTimeoutSeconds": 25)");
    ASSERT_TRUE(session->IsConnected());
    std::this_thread::sleep_for(std::chrono::seconds(80));
    EXPECT_TRUE(session->IsConnected());
    EXPECT_EQ(clientEvents.closedHandled(), 0);
    EXPECT_EQ(listener.retryCount(), 0u);
    EXPECT_EQ(relay->framesWithCommand(RelayVersionCheckCommand).size(), 1u);
    EXPECT_EQ(logFileLines(), std::vector<WideText>{u"主动连接"});
}
