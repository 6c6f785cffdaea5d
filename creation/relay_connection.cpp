/*
 * Keeps one websocket connection to the relay server and runs its request–reply traffic, its
 * reconnects, its status card and its monthly log. SendRequest registers a request ID in
 * PendingReplyTable, sends the frame, then polls while pumping messages. OnMessage files each
 * reply under the ID in its first eight bytes, or posts a push to the window. OnUiThread,
 * RaiseStatus and the retry chain all go through window_, so CreateControls must run before Start;
 * stopping_, set by Stop and the destructor, silences the callbacks and the reconnects.
 */
#include "creation/relay_connection.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <fstream>
#include <sstream>

#include "platform/application.h"
#include "platform/system_helpers.h"
#include "relay/relay_frame.h"
#include "settings/typed_settings.h"
#include "util/date_time.h"
#include "util/digest.h"
#include "util/file_basics.h"
#include "util/globals.h"
#include "util/random_numbers.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"
#include "util/text_encodings.h"
#include "util/text_helpers.h"
#include "web/http_client.h"
#include "widgets/font_description.h"

namespace {

const WideText SettingsSection = u"主界面";
const WideText AddressKey = u"服务器地址";
// Timeout for fetching the info file that names the relay host.
constexpr int InfoFileTimeoutMs = 60'000;
// After three failed lookups, a new one is tried only once this long has passed since the last.
constexpr int64_t LookupIntervalSeconds = 3'600;
// Attempts are numbered from 0, so the chain makes at most 100 connection tries.
constexpr int LastRetryAttempt = 99;
constexpr int64_t RetryGapMs = 1'000;
// The close operation that, before any open, is read as a refusal by the server rather than a
// failed connect.
constexpr int32_t OrderlyClose = 5;

// Test override: a port above 0 and a non-empty address replace the defaults; both are guarded by
// overrideLock.
std::mutex overrideLock;
int overridePort = 0;
WideText overrideInfoAddress;

// Settings values hold no line breaks; the typed store keeps "\r\n" as U+001E.
WideText ReadAddressSetting(rg_KorvaneNeiCunPeiZhiJiLei* settings, const WideText& fallback) {
    if (!settings) return fallback;
    if (auto* typed = dynamic_cast<rg_KorvanePeiZhiLei*>(settings)) {
        // CurrentSection is set before every read because the typed store takes the section from
        // the object.
        typed->CurrentSection = SettingsSection;
        return typed->GetText(AddressKey, fallback);
    }
    WideText value = settings->GetValue(SettingsSection, AddressKey, fallback);
    value.replaceText(u"\x1E", u"\r\n");
    return value;
}

void StoreAddressSetting(rg_KorvaneNeiCunPeiZhiJiLei* settings, const WideText& address) {
    if (!settings) return;
    if (auto* typed = dynamic_cast<rg_KorvanePeiZhiLei*>(settings)) {
        typed->CurrentSection = SettingsSection;
        typed->SetText(AddressKey, address);
    } else {
        WideText value = address;
        value.replaceText(u"\r\n", u"\x1E");
        settings->SetValue(SettingsSection, AddressKey, value);
    }
    // Either store is saved at once, so a looked-up address survives a restart.
    settings->Save();
}

}  // namespace

int64_t RelayReplyLimitMs(int32_t kind) {
    // Kinds from 0 to RelayReplyInteger get 20 s; the text kind and any other kind get 420 s.
    return kind >= 0 && kind <= RelayReplyInteger ? 20'000 : 420'000;
}

void DecodeRelayReply(int32_t command, int32_t kind, const ByteBuffer& frame, const RelayReplyNumber& number,
                      WideText& answer, WideText& message) {
    const size_t size = frame.size();
    const uint8_t* data = frame.data();
    if (kind == RelayReplyText) {
        const RelayAnswer decoded = DecodeAnswerReply(data, size);
        answer = decoded.answer;
        message = decoded.message;
        return;
    }
    // Kinds outside RelayReplyReal..RelayReplyText leave answer and message untouched.
    if (kind < RelayReplyReal || kind > RelayReplyText) return;
    if (kind == RelayReplyReal && number.real)
        *number.real = std::bit_cast<double>(ReadInt64Le(data, size, 8));
    if (kind == RelayReplyInteger && number.integer) *number.integer = ReadInt64Le(data, size, 8);
    // A flag reply writes no number. Any number kind may carry a message after the header and the
    // value's width, 4 bytes for a flag and 8 otherwise, prefixed with the command's name and "：".
    const size_t width = kind == RelayReplyFlag ? 4 : 8;
    if (size > RelayReplyHeaderBytes + width) {
        const size_t start = RelayReplyHeaderBytes + width;
        message = RelayCommandName(command) + u"：" + DecodeFrameText(data + start, size - start);
    } else {
        message.clear();
    }
}

void PendingReplyTable::Expect(int64_t requestId) {
    std::lock_guard lock(PendingReplyLock);
    // Makes an empty slot; an existing one, filled or not, is kept as it is.
    entries_.try_emplace(requestId);
}

bool PendingReplyTable::Insert(int64_t requestId, ByteBuffer frame) {
    std::lock_guard lock(PendingReplyLock);
    const auto it = entries_.find(requestId);
    // Only expected IDs take a reply, so one arriving after its caller gave up and took the slot
    // is dropped. A second reply for a waiting ID replaces the first.
    if (it == entries_.end()) return false;
    it->second = std::move(frame);
    return true;
}

bool PendingReplyTable::Contains(int64_t requestId) const {
    std::lock_guard lock(PendingReplyLock);
    const auto it = entries_.find(requestId);
    // True only once the slot has been filled, not merely expected.
    return it != entries_.end() && it->second.has_value();
}

std::optional<ByteBuffer> PendingReplyTable::Take(int64_t requestId) {
    std::lock_guard lock(PendingReplyLock);
    const auto it = entries_.find(requestId);
    // The slot goes in every case: an unfilled one yields an empty optional, as an unknown ID
    // does.
    if (it == entries_.end()) return std::nullopt;
    std::optional<ByteBuffer> frame = std::move(it->second);
    entries_.erase(it);
    return frame;
}

size_t PendingReplyTable::Size() const {
    std::lock_guard lock(PendingReplyLock);
    // Counts filled slots only; slots still waiting are not counted.
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                             [](const auto& entry) { return entry.second.has_value(); }));
}

void SetRelayTestOverride(int port, const WideText& infoFileAddress) {
    std::lock_guard lock(overrideLock);
    overridePort = port;
    overrideInfoAddress = infoFileAddress;
}

int RelayPortInUse() {
    std::lock_guard lock(overrideLock);
    return overridePort > 0 ? overridePort : RelayServicePort;
}

WideText RelayInfoFileAddressInUse() {
    std::lock_guard lock(overrideLock);
    return overrideInfoAddress.isEmpty() ? MakerWebHostAddress + RelayInfoFileName : overrideInfoAddress;
}

int64_t InstallationClientId() {
    // Computed once per process, and depends only on the machine ID file's first line and the data
    // folder path.
    static const int64_t id = [] {
        std::string machine;
        std::ifstream file("/etc/machine-id");
        std::getline(file, machine);
        const std::string seed = ToUtf8(u"quorella-client|" + FromUtf8(machine) + u"|" + GetDataFolder());
        const WideText digest = Sha1Text(ByteBuffer(seed.begin(), seed.end()));
        uint64_t value = 0;
        for (int i = 0; i < 16 && i < digest.length(); ++i) {
            const char16_t c = digest[i];
            // Hex digits of either case are accepted: 'A' | 0x20 is 'a', giving 10. Sixteen digits
            // fill the 64 bits.
            const int nibble = c >= u'0' && c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10;
            value = (value << 4) | static_cast<uint64_t>(nibble & 0xF);
        }
        // The top bit is cleared so the ID is never negative, and 0 becomes 1.
        value &= 0x7FFF'FFFF'FFFF'FFFFull;
        return static_cast<int64_t>(value == 0 ? 1 : value);
    }();
    return id;
}

WideText RelayLogFolder() {
    return GetDataFolder() + u"日志/RelayLog/";
}

WideText RelayLogFileName(int year, int month) {
    // The month is not zero-padded: month 3 adds "3", not "03".
    return WideText::number(year) + WideText::number(month) + u".txt";
}

// The client's open, close and message callbacks land in OnOpened, OnClosed and OnMessage on this
// object.
RelayConnection::RelayConnection()
    : client_({[this] { OnOpened(); }, [this](int32_t operation) { OnClosed(operation); },
               [this](ByteBuffer data) { OnMessage(std::move(data)); }}) {}

RelayConnection::~RelayConnection() {
    // stopping_ goes first so that closes arriving during the stop take the quiet path and no work
    // is sent to the window. events_ is detached so clicks no longer reach this object.
    stopping_ = true;
    events_.detach();
    client_.stop();
    CloseLog();
}

bool RelayConnection::equals(const ObjectBase& other) const {
    return &other == this;
}
std::unique_ptr<ObjectBase> RelayConnection::clone() const {
    // A copy is a new, unconnected connection; assignFrom copies nothing and only tests the type.
    return std::make_unique<RelayConnection>();
}
bool RelayConnection::assignFrom(const ObjectBase& other) {
    return dynamic_cast<const RelayConnection*>(&other) != nullptr;
}
void RelayConnection::resetToDefault() {}
std::string RelayConnection::debugText() const {
    return "RelayConnection{}";
}
// A connection is live state, not a value: nothing of it is streamed.
void RelayConnection::save(ObjectStream&) const {}
void RelayConnection::load(ObjectStream&) {}

void RelayConnection::CreateControls(const plat::Window& window) {
    window_ = window;
    window_.setBackgroundColour(0xFFFFFF);
    const int width = window_.clientRect().width();
    const int height = window_.clientRect().height();
    const int margin = plat::DesignToPixels(12);
    const int buttonWidth = width / 2;
    const int buttonHeight = plat::DesignToPixels(40);
    const int lineHeight = plat::DesignToPixels(24);
    const int gap = plat::DesignToPixels(14);
    const int spacing = plat::DesignToPixels(4);
    // The button and the two lines as one block, centred in the card.
    const int buttonTop = (height - (buttonHeight + gap + 2 * lineHeight + spacing)) / 2;
    button_.BindClicked(&RelayConnection::OnButtonClicked, events_.get(this));
    button_.ApplyDefaultTheme();
    button_.Create(window_, width / 2 - buttonWidth / 2, buttonTop, buttonWidth, buttonHeight, 1);
    // Example in design units: the block is 40 + 14 + 2 × 24 + 4 = 106 high; the lines start 14
    // below the button and are 4 apart.
    int top = buttonTop + buttonHeight + gap;
    // Child ids follow the button's 1: 2 for the progress line and 3 for the log line. Each line
    // spans the card between the margins.
    for (plat::Window* line : {&progressLine_, &logLine_}) {
        *line = plat::Window::createChild(plat::WindowKind::Label, window_, margin, top, width - 2 * margin,
                                          lineHeight, line == &progressLine_ ? 2 : 3, plat::style::Visible,
                                          nullptr);
        line->setBackgroundColour(0xFFFFFF);
        line->setFont(FontSpecFromDescription(u"微软雅黑, 10, 0, 0, 0, 0, 0"));
        line->setTextColour(line == &progressLine_ ? 0x000000 : 0x808080);
        top += lineHeight + spacing;
    }
}

bool RelayConnection::HandleWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                          intptr_t& result) {
    result = 0;
    if (message == RelayControlMessage) {
        // lParam points at the std::function that OnUiThread handed over; it is not called once
        // stopping has begun.
        if (lParam && !stopping_) (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return true;
    }
    if (message == RelayRetryMessage) {
        OnRetryNotice(wParam, lParam);
        return true;
    }
    // Any other message is left to the caller; pushes posted as RelayPushMessage are not handled
    // here.
    return false;
}

void RelayConnection::OnUiThread(const std::function<void()>& work) {
    if (stopping_) return;
    // On the user-interface thread the work runs directly; from another thread it goes to
    // HandleWindowMessage by address through RelayControlMessage.
    if (IsUserInterfaceThread()) {
        work();
        return;
    }
    plat::SendWindowMessage(window_, RelayControlMessage, 0, reinterpret_cast<intptr_t>(&work));
}

void RelayConnection::SetButtonText(const WideText& text) {
    button_.SetText(text);
}

void RelayConnection::ShowButton(bool shown) {
    if (button_.window().exists()) button_.window().show(shown);
    // The card is there for the button: it shows while the button does.
    if (window_.exists()) window_.show(shown);
    button_.Redraw();
}

void RelayConnection::SetProgressText(const WideText& text) {
    if (progressLine_.exists()) progressLine_.setText(text);
}

WideText RelayConnection::ProgressText() const {
    return progressLine_.exists() ? progressLine_.text() : WideText();
}

WideText RelayConnection::LogLineText() const {
    return logLine_.exists() ? logLine_.text() : WideText();
}

void RelayConnection::CloseLog() {
    // exchange lets only one caller close the descriptor, even if two threads close at once.
    // WriteLog then sees -1 and writes nothing to the file.
    const int fd = logFile_.exchange(-1);
    if (fd >= 0) ::close(fd);
}

void RelayConnection::Start() {
    // The address is resolved before the connect at the end builds its URL.
    ResolveAddress();
    const WideText folder = RelayLogFolder();
    if (!PathExists(folder)) CreateFolderPath(folder);
    const DateTimeValue now = NowAsDateTime();
    const WideText path =
        folder + RelayLogFileName(GetDateTimePart(kPartYear, now), GetDateTimePart(kPartMonth, now));
    // A second start closes any earlier file first.
    CloseLog();
    logPath_.clear();
    // Appending: every line lands at the end in one write, whichever thread writes it.
    const int fd = ::open(ToFsPath(path).c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        // A new file gets the UTF-16 byte-order mark; an existing one keeps what it has.
        if (::lseek(fd, 0, SEEK_END) == 0) {
            const ByteBuffer mark = ByteOrderMarkFor(u"UTF-16");
            if (::write(fd, mark.data(), mark.size()) < 0) {
                // An unwritable log only loses its lines.
            }
        }
        const off_t size = ::lseek(fd, 0, SEEK_END);
        // The cap counts from the file's size, so lines written earlier this month count against
        // it.
        logBytes_ = size > 0 ? static_cast<int64_t>(size) : 0;
        // Full since an earlier start this month: the file ends with the line saying so.
        const std::string fullLine = ToUtf16LeBytes(RelayLogFullLine + u"\r\n");
        std::string tail(fullLine.size(), '\0');
        const bool endsFull = size >= static_cast<off_t>(tail.size()) &&
                              ::pread(fd, tail.data(), tail.size(), size - static_cast<off_t>(tail.size())) ==
                                  static_cast<ssize_t>(tail.size()) &&
                              tail == fullLine;
        logFull_ = endsFull;
        logPath_ = path;
        // When the open fails, logFile_ stays -1 and only the card's log line shows entries.
        logFile_ = fd;
    }
    ManualConnect();
}

bool RelayConnection::ResolveAddress() {
    // Returns true when the address has changed, either read for the first time from the settings
    // or looked up and different from before.
    if (RelayServerAddress.isEmpty()) {
        RelayServerAddress = ReadAddressSetting(Settings, DefaultRelayServerAddress);
        if (!RelayServerAddress.isEmpty()) return true;
    }
    const int64_t now = DateTimeToUnixSeconds(NowAsDateTime());
    // A zero lookupTime_ counts as recent. Example: after three failures with the last lookup 30
    // minutes ago, nothing is fetched; at 61 minutes it is.
    const bool recent = lookupTime_ == 0 || now - lookupTime_ <= LookupIntervalSeconds;
    if (!(lookupCounter_ >= 3 && recent)) {
        lookupTime_ = now;
        rg_KorvaneWangYeFangWenLei http;
        ByteBuffer body =
            http.Fetch(RelayInfoFileAddressInUse(), std::nullopt, -1, InfoFileTimeoutMs, {}, {}, u"-1");
        // The body counts only up to its first zero byte.
        if (const auto zero = std::find(body.begin(), body.end(), uint8_t{0}); zero != body.end())
            body.erase(zero, body.end());
        const WideText text =
            FromUtf8(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        if (text.contains(u"qxr:")) {
            const WideText old = RelayServerAddress;
            int32_t position = 0;
            // A line break after the host is not part of it.
            RelayServerAddress = TextBetween(text, u"qxr:", {}, position, false, true).trimmed();
            StoreAddressSetting(Settings, RelayServerAddress);
            // Ten marks a success, so later lookups, like those after failures, come at most once
            // an hour.
            lookupCounter_ = 10;
            // The stored value may be empty; the default is then used in memory only.
            if (RelayServerAddress.isEmpty()) RelayServerAddress = DefaultRelayServerAddress;
            return RelayServerAddress != old;
        }
        ++lookupCounter_;
    }
    if (RelayServerAddress.isEmpty()) RelayServerAddress = DefaultRelayServerAddress;
    return false;
}

WideText RelayConnection::BuildUrl() const {
    return u"ws://" + RelayServerAddress + u":" + WideText::number(RelayPortInUse());
}

bool RelayConnection::IsConnected() const {
    return client_.isStarted();
}

bool RelayConnection::Connect() {
    if (client_.isStarted()) return true;
    refused_ = 0;
    connectFinished_ = 0;
    // The button stays disabled while the wait below pumps messages, so it cannot start a second
    // connect.
    button_.visualState = StateDisabled;
    button_.Redraw();
    RaiseStatus(u"正在连接", u"请稍候");
    SetProgressText(u" 正在连接服务器...");
    client_.start(BuildUrl());
    SetProgressText(u" 等待服务器回应...");
    // Returns once OnOpened or OnClosed sets connectFinished_; it was reset above so an old value
    // cannot end the wait.
    WaitForFlagPumpingMessages(connectFinished_);
    button_.visualState = StateNormal;
    button_.Redraw();
    return client_.isStarted();
}

void RelayConnection::ManualConnect() {
    // Only a fully stopped client is connected; a connecting or started one is left alone.
    if (client_.state() != WebSocketClient::State::Stopped) return;
    SetButtonText(u"正在连接..");
    WriteLog(u"主动连接");
    // When the first connect fails and a lookup finds a new host, the client is stopped and one
    // more connect is made to it.
    if (!Connect() && ResolveAddress()) {
        client_.stop();
        Connect();
    }
    // refused_ was set by OnClosed during the wait when the server closed in order before any
    // open.
    if (refused_) {
        SetButtonText(u"黑名单！无法连接");
        RaiseStatus(u"黑名单！", u"您因为频繁操作被暂时拉入黑名单，请稍后再试");
        return;
    }
    const bool started = client_.isStarted();
    SetButtonText(WideText(u"连接") + (started ? u"成功" : u"失败，点击重试"));
    RaiseStatus(started ? u"已连接" : u"未连接", started ? u"已连接到服务器 " + RelayServerAddress
                                                         : WideText(u"没有连接到服务器，请点击连接按钮重试"));
}

void RelayConnection::Stop() {
    ++StopCount;
    // stopping_ is set before the stop, so OnClosed only releases a waiting Connect and starts no
    // reconnect.
    stopping_ = true;
    client_.stop();
}

int32_t RelayConnection::OnButtonClicked(ObjectBase*, int32_t) {
    ManualConnect();
    return 0;
}

bool RelayConnection::SendRequest(int32_t command, int64_t clientId, const ByteBuffer* payload, int32_t kind,
                                  const RelayReplyNumber& number, WideText& answer, WideText& message) {
    if (!client_.isStarted()) {
        message = u"请先连接";
        return false;
    }
    RelayRequestFrame frame;
    // The request ID doubles as the key the reply comes back under, in its first eight bytes.
    frame.requestId = MakeTimeBasedId();
    frame.command = command;
    frame.clientId = clientId;
    if (payload) frame.payload = *payload;
    const int64_t requestId = frame.requestId;
    ByteBuffer bytes = EncodeRequestFrame(frame);
    // The version check and the stop of picture retries are sent without waiting; for them, true
    // only means the send went out.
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
    // Polls every 10 ms while pumping messages, so the window stays live. The loop ends on a
    // reply, a lost connection or the kind's time limit.
    for (;;) {
        if (replies_.Contains(requestId)) break;
        if (!client_.isStarted()) break;
        ProcessPendingMessages();
        SleepMs(10);
        if (GetTickCountMs() - start > limitMs) break;
    }
    // Take removes the slot even without a reply, so a reply that comes late is dropped by Insert.
    const std::optional<ByteBuffer> reply = replies_.Take(requestId);
    if (!reply) {
        message = RelayCommandName(command) + u"失败！服务器没有回复，请稍后重试。";
        return false;
    }
    // True once a reply came, whatever it says; callers read answer and message.
    DecodeRelayReply(command, kind, *reply, number, answer, message);
    return true;
}

void RelayConnection::OnMessage(ByteBuffer data) {
    if (data.size() < RelayReplyHeaderBytes) return;
    // The first eight bytes are either a push code or the request ID of a reply.
    const int64_t word = ReadInt64Le(data.data(), data.size(), 0);
    if (word == RelayNoticePush || word == RelayVersionPush) {
        // A notice, not a control change: posted, so its handler's boxes never hold this thread.
        auto packet = std::make_unique<ByteBuffer>(std::move(data));
        // The buffer's ownership travels in lParam; the function passed along deletes it.
        plat::PostWindowMessage(window_, RelayPushMessage, static_cast<uintptr_t>(word),
                                reinterpret_cast<intptr_t>(packet.release()),
                                [](intptr_t lParam) { delete reinterpret_cast<ByteBuffer*>(lParam); });
        return;
    }
    // Dropped unless its caller still waits.
    (void)replies_.Insert(word, std::move(data));
}

void RelayConnection::OnOpened() {
    // A non-zero openTick_ tells OnClosed that the connection had opened.
    openTick_ = GetTickCountMs();
    // Releases the wait in Connect.
    connectFinished_ = 1;
    OnUiThread([this] { ShowButton(false); });
    WideText answer;
    WideText message;
    // The version check is sent without waiting, so this returns at once.
    SendRequest(RelayVersionCheckCommand, 0, nullptr, RelayReplyReal, {}, answer, message);
}

void RelayConnection::OnClosed(int32_t operation) {
    // When stopping, the handler only releases a waiting Connect, with no status change or
    // reconnect.
    if (stopping_) {
        openTick_ = 0;
        connectFinished_ = 1;
        return;
    }
    OnUiThread([this] {
        SetButtonText(u"已断开");
        ShowButton(true);
    });
    // An open connection that ends for any reason (a close, a reset, a read or write error) is
    // reconnected, and the status stops saying connected at once.
    if (openTick_ != 0) {
        refused_ = 0;
        openTick_ = 0;
        RaiseStatus(u"未连接", u"没有连接到服务器，请点击连接按钮重试");
        // The wait ends early if stopping begins; otherwise the retry chain starts at attempt 0.
        WaitPumpingMessages(stopping_, RetryGapMs);
        if (!stopping_) plat::PostWindowMessage(window_, RelayRetryMessage, 1, 0);
        return;
    }
    // Never opened and not closed in order: a plain failed connect, left to the caller of Connect.
    if (operation != OrderlyClose) {
        connectFinished_ = 1;
        return;
    }
    // Never opened and closed in order is read as a refusal; refused_ then makes ManualConnect and
    // the retry chain stop trying.
    WriteLog(u"服务器拒绝连接，可能你的IP存在频繁操作被暂时拉入黑名单，请稍后再试");
    OnUiThread([this] { SetButtonText(u"黑名单！无法连接"); });
    openTick_ = 0;
    refused_ = 1;
    connectFinished_ = 1;
    RaiseStatus(u"黑名单！", u"你因为频繁操作被暂时拉入黑名单，请稍后再试");
}

void RelayConnection::OnRetryNotice(uintptr_t wParam, intptr_t lParam) {
    // wParam 1 marks a retry notice; lParam carries the attempt number, counted from 0.
    if (wParam != 1 || stopping_) return;
    const int64_t attempt = lParam;
    // Linux refuses a closed port at once: keep the attempts a second apart.
    if (attempt > 0 && lastRetryTick_ != 0) {
        const int64_t waited = GetTickCountMs() - lastRetryTick_;
        if (waited < RetryGapMs) WaitPumpingMessages(stopping_, RetryGapMs - waited);
        if (stopping_) return;
    }
    lastRetryTick_ = GetTickCountMs();
    WideText text = u"被断开..重试";
    // Attempt 0 shows "被断开..重试", attempt 1 shows "被断开..重试2", and so on.
    if (attempt > 0) text += WideText::number(attempt + 1);
    SetButtonText(text);
    WriteLog(text);
    // A changed address stops the client, so Connect starts again with the new host.
    if (ResolveAddress()) client_.stop();
    Connect();
    if (client_.isStarted()) {
        SetButtonText(u"重试连接成功");
        WriteLog(u"第" + WideText::number(attempt + 1) + u"次重试连接成功");
        RaiseStatus(u"已连接", u"已连接到服务器 " + RelayServerAddress);
        return;
    }
    if (attempt >= LastRetryAttempt) {
        SetButtonText(u"重试连接失败");
        WriteLog(u"连续重试连接失败");
        RaiseStatus(u"未连接", u"没有连接到服务器，请点击连接按钮重试");
        return;
    }
    if (refused_) return;
    RaiseStatus(u"未连接", u"没有连接到服务器，请点击连接按钮重试");
    // Each further attempt is posted, so the message loop runs between attempts.
    plat::PostWindowMessage(window_, RelayRetryMessage, 1, static_cast<intptr_t>(attempt + 1));
}

void RelayConnection::WriteLog(const WideText& text) {
    OnUiThread([this, &text] {
        if (logLine_.exists()) logLine_.setText(text);
    });
    const int fd = logFile_.load();
    if (fd < 0 || logFull_.load()) return;
    std::string bytes = ToUtf16LeBytes(text + u"\r\n");
    const int64_t size = static_cast<int64_t>(bytes.size());
    // fetch_add reserves the line's bytes, so concurrent writers count against the cap together.
    // Example: 10 bytes below the cap, a 20-byte line passes it, and the full line is written
    // instead.
    if (logBytes_.fetch_add(size) + size > RelayLogMaxBytes) {
        // A relay that pushes without end must not fill the disk: one line says the rest is dropped.
        if (logFull_.exchange(true)) return;
        // exchange lets only the first writer past the cap write the full line; later lines stop
        // at the logFull_ test above.
        bytes = ToUtf16LeBytes(RelayLogFullLine + u"\r\n");
    }
    if (::write(fd, bytes.data(), bytes.size()) < 0) {
        // A full disk only loses the line.
    }
}

void RelayConnection::RaiseStatus(const WideText& status, const WideText& tooltip) {
    // The receiver changes the main window's controls: on the user-interface thread.
    OnUiThread([this, &status, &tooltip] { StatusChanged.fire(this, status, tooltip); });
}
