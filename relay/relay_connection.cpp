#include "relay/relay_connection.h"

#include "relay/relay_frame.h"
#include "util/globals.h"
#include "util/random_numbers.h"
#include "util/system_hooks.h"

namespace {

constexpr int LastRetryAttempt = 99;
constexpr int64_t RetryGapMs = 1'000;
constexpr int64_t ConnectWaitMs = 10'000;
constexpr int32_t OrderlyClose = 5;

const WideText NotConnectedTip = u"没有连接到服务器，请点击连接按钮重试";

}  // namespace

RelayConnection::RelayConnection()
    : client_({[this] { OnOpened(); }, [this](int32_t operation) { OnClosed(operation); },
               [this](ByteBuffer data) { OnMessage(std::move(data)); }}) {}

RelayConnection::~RelayConnection() {
    stopping_ = true;
    client_.stop();
    // The members the handlers use go before the client does.
    client_.dropHandlers();
    log_.Close();
}

bool RelayConnection::equals(const ObjectBase& other) const {
    return &other == this;
}
std::unique_ptr<ObjectBase> RelayConnection::clone() const {
    return std::make_unique<RelayConnection>();
}
bool RelayConnection::assignFrom(const ObjectBase& other) {
    return dynamic_cast<const RelayConnection*>(&other) != nullptr;
}
void RelayConnection::resetToDefault() {}
std::string RelayConnection::debugText() const {
    return "RelayConnection{}";
}
// A session is live state, not a value: nothing of it is streamed.
void RelayConnection::save(ObjectStream&) const {}
void RelayConnection::load(ObjectStream&) {}

void RelayConnection::Cross(const std::function<void()>& event) {
    if (stopping_) return;
    const std::function<void()> guarded = [&] {
        if (!stopping_) event();
    };
    if (RelayConnectionListener* listener = listener_.load()) {
        listener->Deliver(guarded);
    } else {
        guarded();
    }
}

void RelayConnection::Tell(const std::function<void(RelayConnectionListener&)>& event) {
    if (RelayConnectionListener* listener = listener_.load()) event(*listener);
}

void RelayConnection::Start() {
    ResolveAddress();
    log_.Open();
    ManualConnect();
}

bool RelayConnection::ResolveAddress() {
    return resolver_.Resolve(Settings);
}

WideText RelayConnection::BuildUrl() const {
    return RelayUrl();
}

bool RelayConnection::IsConnected() const {
    return client_.isStarted();
}

bool RelayConnection::Connect() {
    if (client_.isStarted()) return true;
    // After the stop or the program's end nothing connects: a start would undo the stop, and its
    // wait would hold the end for the whole connect limit.
    if (ending()) return false;
    refused_ = 0;
    connectFinished_ = 0;
    Tell([](RelayConnectionListener& l) { l.ConnectingChanged(true); });
    RaiseStatus(u"正在连接", u"请稍候");
    Tell([](RelayConnectionListener& l) { l.ProgressChanged(u" 正在连接服务器..."); });
    client_.setKeepAliveMs(RelayKeepAliveMsInUse());
    client_.start(BuildUrl());
    Tell([](RelayConnectionListener& l) { l.ProgressChanged(u" 等待服务器回应..."); });
    WaitPumpingUntil(ConnectWaitMs, [this] { return connectFinished_.load() != 0 || ending(); });
    Tell([](RelayConnectionListener& l) { l.ConnectingChanged(false); });
    return client_.isStarted();
}

void RelayConnection::ManualConnect() {
    if (client_.state() != WebSocketClient::State::Stopped) return;
    Tell([](RelayConnectionListener& l) { l.ButtonTextChanged(u"正在连接.."); });
    WriteLog(u"主动连接");
    // Stopped during the wait (the window closed): no look-up, the end never waits on the network.
    if (!Connect() && !ending() && ResolveAddress() && !ending()) {
        client_.stop();
        Connect();
    }
    if (refused_) {
        Tell([](RelayConnectionListener& l) { l.ButtonTextChanged(u"黑名单！无法连接"); });
        RaiseStatus(u"黑名单！", u"您因为频繁操作被暂时拉入黑名单，请稍后再试");
        return;
    }
    const bool started = client_.isStarted();
    Tell([started](RelayConnectionListener& l) {
        l.ButtonTextChanged(WideText(u"连接") + (started ? u"成功" : u"失败，点击重试"));
    });
    RaiseStatus(started ? u"已连接" : u"未连接",
                started ? u"已连接到服务器 " + RelayServerAddress : NotConnectedTip);
}

void RelayConnection::Stop() {
    // Once is enough: nothing connects again after it.
    if (stopping_.exchange(true)) return;
    ++StopCount;
    client_.stop();
    // The stop waits for the network only so long: whatever the connection still raises after it
    // (its closed event included) is dropped, so the card can go.
    client_.dropHandlers();
}

bool RelayConnection::SendRequest(int32_t command, int64_t clientId, const ByteBuffer* payload, int32_t kind,
                                  const RelayReplyNumber& number, WideText& answer, WideText& message) {
    if (!client_.isStarted()) {
        message = u"请先连接";
        return false;
    }
    RelayRequestFrame frame;
    frame.requestId = MakeTimeBasedId();
    frame.command = command;
    frame.clientId = clientId;
    if (payload) frame.payload = *payload;
    const int64_t requestId = frame.requestId;
    ByteBuffer bytes = EncodeRequestFrame(frame);
    const bool awaitsReply = command != RelayStopPictureRetriesCommand && command != RelayVersionCheckCommand;
    // Waiting before the send: the reply may come before the send returns.
    if (awaitsReply) replies_.Expect(requestId);
    const int64_t start = GetTickCountMs();
    if (!client_.send(std::move(bytes))) {
        if (awaitsReply) (void)replies_.Take(requestId);
        message = RelayCommandName(command) + u"失败！发送没有成功，请检查是否被杀毒拦截。";
        return false;
    }
    if (!awaitsReply) return true;
    const int64_t limitMs = RelayReplyLimitMs(kind);
    for (;;) {
        if (replies_.Contains(requestId)) break;
        if (!client_.isStarted()) break;
        ProcessPendingMessages();
        SleepMs(10);
        if (GetTickCountMs() - start > limitMs) break;
    }
    const std::optional<ByteBuffer> reply = replies_.Take(requestId);
    if (!reply) {
        message = RelayCommandName(command) + u"失败！服务器没有回复，请稍后重试。";
        return false;
    }
    DecodeRelayReply(command, kind, *reply, number, answer, message);
    return true;
}

void RelayConnection::OnMessage(ByteBuffer data) {
    if (data.size() < RelayReplyHeaderBytes) return;
    const int64_t word = ReadInt64Le(data.data(), data.size(), 0);
    if (word == RelayNoticePush || word == RelayVersionPush) {
        Tell([&](RelayConnectionListener& l) { l.PushArrived(word, std::move(data)); });
        return;
    }
    // Dropped unless its caller still waits.
    (void)replies_.Insert(word, std::move(data));
}

void RelayConnection::OnOpened() {
    openTick_ = GetTickCountMs();
    connectFinished_ = 1;
    Cross([this] { Tell([](RelayConnectionListener& l) { l.ButtonShown(false); }); });
    WideText answer;
    WideText message;
    SendRequest(RelayVersionCheckCommand, 0, nullptr, RelayReplyReal, {}, answer, message);
}

void RelayConnection::OnClosed(int32_t operation) {
    if (stopping_) {
        openTick_ = 0;
        connectFinished_ = 1;
        return;
    }
    Cross([this] {
        Tell([](RelayConnectionListener& l) {
            l.ButtonTextChanged(u"已断开");
            l.ButtonShown(true);
        });
    });
    // An open connection that ends for any reason (a close, a reset, a read or write error) is
    // reconnected, and the status stops saying connected at once.
    if (openTick_ != 0) {
        refused_ = 0;
        openTick_ = 0;
        RaiseStatus(u"未连接", NotConnectedTip);
        WaitPumpingUntil(RetryGapMs, [this] { return ending(); });
        if (!ending()) Tell([](RelayConnectionListener& l) { l.RetryWanted(0); });
        return;
    }
    if (operation != OrderlyClose) {
        connectFinished_ = 1;
        return;
    }
    WriteLog(u"服务器拒绝连接，可能你的IP存在频繁操作被暂时拉入黑名单，请稍后再试");
    Cross([this] { Tell([](RelayConnectionListener& l) { l.ButtonTextChanged(u"黑名单！无法连接"); }); });
    openTick_ = 0;
    refused_ = 1;
    connectFinished_ = 1;
    RaiseStatus(u"黑名单！", u"你因为频繁操作被暂时拉入黑名单，请稍后再试");
}

void RelayConnection::OnRetryNotice(int64_t attempt) {
    if (ending()) return;
    // Linux refuses a closed port at once: keep the attempts a second apart.
    if (attempt > 0 && lastRetryTick_ != 0) {
        const int64_t waited = GetTickCountMs() - lastRetryTick_;
        if (waited < RetryGapMs) WaitPumpingUntil(RetryGapMs - waited, [this] { return ending(); });
        if (ending()) return;
    }
    lastRetryTick_ = GetTickCountMs();
    WideText text = u"被断开..重试";
    if (attempt > 0) text += WideText::number(attempt + 1);
    Tell([&](RelayConnectionListener& l) { l.ButtonTextChanged(text); });
    WriteLog(text);
    // The look-up may fetch the info file, and the window may close meanwhile.
    if (ResolveAddress() && !ending()) client_.stop();
    if (ending()) return;
    Connect();
    if (ending()) return;
    if (client_.isStarted()) {
        Tell([](RelayConnectionListener& l) { l.ButtonTextChanged(u"重试连接成功"); });
        WriteLog(u"第" + WideText::number(attempt + 1) + u"次重试连接成功");
        RaiseStatus(u"已连接", u"已连接到服务器 " + RelayServerAddress);
        return;
    }
    if (attempt >= LastRetryAttempt) {
        Tell([](RelayConnectionListener& l) { l.ButtonTextChanged(u"重试连接失败"); });
        WriteLog(u"连续重试连接失败");
        RaiseStatus(u"未连接", NotConnectedTip);
        return;
    }
    if (refused_) return;
    RaiseStatus(u"未连接", NotConnectedTip);
    Tell([attempt](RelayConnectionListener& l) { l.RetryWanted(attempt + 1); });
}

bool RelayConnection::ending() const {
    return stopping_.load() || ProgramEndRequested();
}

void RelayConnection::WriteLog(const WideText& text) {
    Cross([this, &text] { Tell([&](RelayConnectionListener& l) { l.LogLineWritten(text); }); });
    log_.Write(text);
}

void RelayConnection::RaiseStatus(const WideText& status, const WideText& tooltip) {
    // The receiver changes the main window's controls: on the listener's thread.
    Cross([this, &status, &tooltip] { StatusChanged.fire(this, status, tooltip); });
}
