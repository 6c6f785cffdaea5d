/*
 * Hosts the relay connection's card, a bordered container window with a button and two text lines,
 * and acts as the connection's listener. Create makes the window and the controls and then starts
 * the connection; the destructor stops the connection before it takes the window down. Callbacks
 * from the network thread reach the window in two ways: Deliver runs them on the UI thread, and
 * pushes and retry notices are posted as messages. onMessage then routes those messages to OnPush
 * or to Connection.OnRetryNotice. The button asks the connection for a manual connect.
 */
#include "windows/relay_holder.h"

#include <memory>

#include "platform/application.h"
#include "platform/ui_thread.h"
#include "widgets/control_states.h"
#include "widgets/font_description.h"

// The connection reads the global settings and reports to this holder; both are set here, before
// Create starts it.
RelayHolder::RelayHolder() {
    Connection.Settings = &GlobalSettings;
    Connection.SetListener(this);
}

RelayHolder::~RelayHolder() {
    // The network thread must find neither a retry to schedule nor a window to talk to.
    Connection.Stop();
    Connection.SetListener(nullptr);
    events_.detach();
    window_.setListener(nullptr);
    if (window_.exists()) window_.destroy();
}

// A holder is equal only to itself. A clone is a new, empty holder, and assignFrom copies nothing:
// it only reports whether the source is a holder.
bool RelayHolder::equals(const ObjectBase& other) const {
    return &other == this;
}
std::unique_ptr<ObjectBase> RelayHolder::clone() const {
    return std::make_unique<RelayHolder>();
}
bool RelayHolder::assignFrom(const ObjectBase& other) {
    return dynamic_cast<const RelayHolder*>(&other) != nullptr;
}
void RelayHolder::resetToDefault() {}
std::string RelayHolder::debugText() const {
    return "RelayHolder{}";
}
// The holder keeps no state of its own that survives the window.
void RelayHolder::save(ObjectStream&) const {}
void RelayHolder::load(ObjectStream&) {}

bool RelayHolder::Create(const plat::Window& parent, int x, int y, int width, int height, int id) {
    // A second Create while the window is alive fails and leaves the first window in place.
    if (window_.exists()) return false;
    window_ = plat::Window::createChild(plat::WindowKind::Container, parent, x, y, width, height, id,
                                        plat::style::Visible | plat::style::ThinBorder, this);
    if (!window_.exists()) return false;
    window_.raiseNoActivate();
    CreateControls(window_);
    // The connection starts only after the window and the controls exist, so Deliver and the
    // posted messages have a window to reach.
    Connection.Start();
    return true;
}

// Push messages end here and return 0; every other message goes to HandleWindowMessage, which sets
// the result to 0.
intptr_t RelayHolder::onMessage(const plat::Window&, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == RelayPushMessage) {
        OnPush(message, wParam, lParam);
        return 0;
    }
    intptr_t result = 0;
    HandleWindowMessage(message, wParam, lParam, result);
    return result;
}

void RelayHolder::CreateControls(const plat::Window& window) {
    controlsWindow_ = window;
    controlsWindow_.setBackgroundColour(0xFFFFFF);
    const int width = controlsWindow_.clientRect().width();
    const int height = controlsWindow_.clientRect().height();
    // At a 1:1 design scale, a 200-pixel-high card gives a block of 40+14+2*24+4 = 106 pixels and
    // a button top of (200-106)/2 = 47.
    const int margin = plat::DesignToPixels(12);
    const int buttonWidth = width / 2;
    const int buttonHeight = plat::DesignToPixels(40);
    const int lineHeight = plat::DesignToPixels(24);
    const int gap = plat::DesignToPixels(14);
    const int spacing = plat::DesignToPixels(4);
    // The button and the two lines as one block, centred in the card.
    const int buttonTop = (height - (buttonHeight + gap + 2 * lineHeight + spacing)) / 2;
    button_.BindClicked(&RelayHolder::OnButtonClicked, events_.get(this));
    button_.ApplyDefaultTheme();
    button_.Create(controlsWindow_, width / 2 - buttonWidth / 2, buttonTop, buttonWidth, buttonHeight, 1);
    int top = buttonTop + buttonHeight + gap;
    // The progress line gets id 2 and black text, the log line id 3 and grey text; each line
    // starts lineHeight plus spacing below the one before.
    for (plat::Window* line : {&progressLine_, &logLine_}) {
        *line = plat::Window::createChild(plat::WindowKind::Label, controlsWindow_, margin, top,
                                          width - 2 * margin, lineHeight, line == &progressLine_ ? 2 : 3,
                                          plat::style::Visible, nullptr);
        line->setBackgroundColour(0xFFFFFF);
        line->setFont(FontSpecFromDescription(u"微软雅黑, 10, 0, 0, 0, 0, 0"));
        line->setTextColour(line == &progressLine_ ? 0x000000 : 0x808080);
        top += lineHeight + spacing;
    }
}

bool RelayHolder::HandleWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
    result = 0;
    // A retry notice goes to the connection only when wParam is 1; a notice with any other wParam
    // is dropped but still reported as handled.
    if (message == RelayRetryMessage) {
        if (wParam == 1) Connection.OnRetryNotice(lParam);
        return true;
    }
    return false;
}

int32_t RelayHolder::OnButtonClicked(ObjectBase*, int32_t) {
    Connection.ManualConnect();
    return 0;
}

WideText RelayHolder::ProgressText() const {
    return progressLine_.exists() ? progressLine_.text() : WideText();
}

WideText RelayHolder::LogLineText() const {
    return logLine_.exists() ? logLine_.text() : WideText();
}

void RelayHolder::Deliver(const std::function<void()>& event) {
    plat::RunOnUiThread(controlsWindow_, event);
}

void RelayHolder::ButtonTextChanged(const WideText& text) {
    button_.SetText(text);
}

void RelayHolder::ButtonShown(bool shown) {
    if (button_.window().exists()) button_.window().show(shown);
    // The card is there for the button: it shows while the button does.
    if (controlsWindow_.exists()) controlsWindow_.show(shown);
    button_.Redraw();
}

void RelayHolder::ConnectingChanged(bool connecting) {
    button_.visualState = connecting ? StateDisabled : StateNormal;
    button_.Redraw();
}

void RelayHolder::ProgressChanged(const WideText& text) {
    if (progressLine_.exists()) progressLine_.setText(text);
}

void RelayHolder::LogLineWritten(const WideText& text) {
    if (logLine_.exists()) logLine_.setText(text);
}

void RelayHolder::PushArrived(int64_t type, ByteBuffer frame) {
    // Posted, not sent: the push's boxes never hold the network thread.
    auto packet = std::make_unique<ByteBuffer>(std::move(frame));
    // The frame moves to the heap and its pointer travels in lParam together with a deleter; the
    // push type goes in wParam.
    plat::PostWindowMessage(controlsWindow_, RelayPushMessage, static_cast<uintptr_t>(type),
                            reinterpret_cast<intptr_t>(packet.release()),
                            [](intptr_t lParam) { delete reinterpret_cast<ByteBuffer*>(lParam); });
}

void RelayHolder::RetryWanted(int64_t attempt) {
    // wParam 1 is the marker that HandleWindowMessage checks before it passes the attempt number
    // to OnRetryNotice.
    plat::PostWindowMessage(controlsWindow_, RelayRetryMessage, 1, static_cast<intptr_t>(attempt));
}
