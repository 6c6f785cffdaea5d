#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/window.h"
#include "relay/websocket_client.h"
#include "settings/settings_file.h"
#include "util/byte_buffer.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/wide_text.h"
#include "widgets/button.h"
#include "widgets/control_states.h"

// Window messages of the connection window.
constexpr uint32_t RelayPushMessage =
    1992;  // wParam push type, lParam a heap ByteBuffer* the handler deletes
constexpr uint32_t RelayRetryMessage = 40962;  // wParam 1, lParam the attempt number
// A change of the connection's controls handed over from the network thread (lParam: the work).
constexpr uint32_t RelayControlMessage = 40963;

constexpr int RelayServicePort = 1992;
// The maker's info file that names the relay host, under the maker's web host.
inline const WideText RelayInfoFileName = u"qxr.txt";

// How the waiting caller reads the reply body; the frame does not say.
enum RelayReplyKind : int32_t {
    RelayReplyReal = 0,     // a 64-bit real, then an optional message
    RelayReplyFlag = 1,     // a 32-bit value nobody reads, then an optional message
    RelayReplyInteger = 2,  // a signed 64-bit integer, then an optional message
    RelayReplyText = 3,     // the answer, optionally followed by FieldSeparator and a message
};

// The longest wait for a reply of that kind: 20 s for the small kinds, 7 minutes for the rest.
[[nodiscard]] int64_t RelayReplyLimitMs(int32_t kind);

// Where a kind-0 or kind-2 reply puts its number; either may be null.
struct RelayReplyNumber {
    double* real = nullptr;
    int64_t* integer = nullptr;
};

// Decodes a whole reply frame (id included) for the caller of `command`, as the waiting request does.
void DecodeRelayReply(int32_t command, int32_t kind, const ByteBuffer& frame, const RelayReplyNumber& number,
                      WideText& answer, WideText& message);

// Replies waiting for their callers, by request id. One lock, held for one table operation only.
// A reply is kept only while its caller waits: one that nobody waits for (it came after its caller
// gave up, answers a command that awaits nothing, or carries an unknown id) is dropped at once, so a
// relay cannot fill the table.
class PendingReplyTable {
public:
    // The caller of `requestId` begins to wait; call before sending the request.
    void Expect(int64_t requestId);
    // Files the reply when its caller waits, replacing an earlier one; false when it was dropped.
    bool Insert(int64_t requestId, ByteBuffer frame);
    [[nodiscard]] bool Contains(int64_t requestId) const;
    // Takes the entry out and ends the wait for that id; empty when no reply came.
    [[nodiscard]] std::optional<ByteBuffer> Take(int64_t requestId);
    // Replies filed and not yet taken.
    [[nodiscard]] size_t Size() const;

private:
    mutable std::mutex PendingReplyLock;
    // Every waiting id; the reply once it came.
    std::map<int64_t, std::optional<ByteBuffer>> entries_;
};

// The relay's port and the info file's address, for tests; set before the connection starts.
// A port of 0 and an empty address restore the built-in values.
void SetRelayTestOverride(int port, const WideText& infoFileAddress);
[[nodiscard]] int RelayPortInUse();
[[nodiscard]] WideText RelayInfoFileAddressInUse();

// The id the relay knows this installation by: a non-zero 63-bit value that stays the same for
// one machine and data folder, and is never stored anywhere.
[[nodiscard]] int64_t InstallationClientId();

// "日志/RelayLog/" in the data folder, and the month's file name in it ("20261.txt" for January 2026).
[[nodiscard]] WideText RelayLogFolder();
[[nodiscard]] WideText RelayLogFileName(int year, int month);
// The most a month's log file grows to; later lines are dropped after one line that says so.
constexpr int64_t RelayLogMaxBytes = 10ll * 1024 * 1024;
inline const WideText RelayLogFullLine = u"本月日志已满 10 MB，之后的日志不再写入";

// The program's one connection to the relay service. Requests may be sent from any thread; the
// connection's own work (connecting, reconnecting, its controls) runs on the user-interface thread,
// and the network thread hands every change of a control to it synchronously.
class RelayConnection : public ObjectBase {
public:
    QUORELLA_HAND_WRITTEN_OBJECT(RelayConnection)

    RelayConnection();
    // Copies start unconnected and without windows.
    RelayConnection(const RelayConnection&) : RelayConnection() {}
    RelayConnection& operator=(const RelayConnection&) { return *this; }
    ~RelayConnection() override;

    // The settings set the server address is read from and stored in; none: the built-in address
    // is used and nothing is stored. Tests give their own.
    rg_KorvaneNeiCunPeiZhiJiLei* Settings = &GlobalSettings;
    // The home page an upgrade falls back to (the main window's banner); none: no page.
    std::function<WideText()> HomePageSource;

    // Makes the button and the two lines inside `window` (the connection window, which also
    // receives RelayPushMessage and RelayRetryMessage) at the window's size.
    void CreateControls(const plat::Window& window);
    [[nodiscard]] const plat::Window& ConnectionWindow() const { return window_; }
    // The connection window's messages; false for messages that are not the connection's.
    bool HandleWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& result);

    void Start();
    bool ResolveAddress();
    [[nodiscard]] WideText BuildUrl() const;
    bool Connect();
    [[nodiscard]] bool IsConnected() const;
    void ManualConnect();
    // The main window's stop when it is destroyed: no reconnect, no 1,000 ms wait, no control touched.
    void Stop();
    // How often Stop ran (user-interface thread only).
    int32_t StopCount = 0;

    bool SendRequest(int32_t command, int64_t clientId, const ByteBuffer* payload, int32_t kind,
                     const RelayReplyNumber& number, WideText& answer, WideText& message);

    void OnOpened();
    void OnClosed(int32_t operation);
    void OnMessage(ByteBuffer data);
    void OnRetryNotice(uintptr_t wParam, intptr_t lParam);
    // RelayPushMessage on the connection window: notices and new versions (relay_push.cpp).
    void OnPush(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void WriteLog(const WideText& text);
    void RaiseStatus(const WideText& status, const WideText& tooltip);

    // Status text, tooltip text.
    EventSlot<const WideText&, const WideText&> StatusChanged;

    // For the owner's layout and for tests.
    [[nodiscard]] rg_KorvaneAnNiu1& ConnectButton() { return button_; }
    [[nodiscard]] WideText ProgressText() const;
    void SetProgressText(const WideText& text);
    [[nodiscard]] WideText LogLineText() const;
    [[nodiscard]] WebSocketClient& Client() { return client_; }
    [[nodiscard]] PendingReplyTable& Replies() { return replies_; }
    [[nodiscard]] int32_t LookupCounter() const { return lookupCounter_; }
    // The current log file's path; empty before Start or when it could not be opened.
    [[nodiscard]] WideText LogPath() const { return logPath_; }

private:
    int32_t OnButtonClicked(ObjectBase* sender, int32_t extra);
    // Runs `work` on the user-interface thread, waiting for it; dropped when the window is gone or
    // the connection is stopping.
    void OnUiThread(const std::function<void()>& work);
    void SetButtonText(const WideText& text);
    void ShowButton(bool shown);
    void CloseLog();
    void LayoutControls();
    // One version push's boxes and upgrade (relay_push.cpp).
    void HandleVersionPush(const ByteBuffer& frame);

    WebSocketClient client_;
    PendingReplyTable replies_;
    std::atomic<int32_t> connectFinished_{0};
    std::atomic<int32_t> refused_{0};
    std::atomic<int64_t> openTick_{0};
    int32_t lookupCounter_ = 0;
    int64_t lookupTime_ = 0;
    std::atomic<int> logFile_{-1};
    // Bytes in the log file, counted before each line is written.
    std::atomic<int64_t> logBytes_{0};
    std::atomic<bool> logFull_{false};
    WideText logPath_;
    plat::Window window_;
    rg_KorvaneAnNiu1 button_;
    plat::Window progressLine_;
    plat::Window logLine_;
    std::atomic<bool> stopping_{false};
    int64_t lastRetryTick_ = 0;
    OwnEventReceiver events_;
    // A version push is being handled (its box or upgrade is open); the newest push that arrives
    // meanwhile waits for it.
    bool versionPushBusy_ = false;
    std::optional<ByteBuffer> waitingVersionPush_;
};
