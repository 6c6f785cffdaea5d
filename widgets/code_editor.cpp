/*
 * Wraps a Scintilla editor window and acts as its window listener, turning the editor's notices
 * into events. Text, read-only and character wrap set before the window exists are kept in
 * members, and Create applies them in a fixed order. After that, each operation is a message sent
 * through editor_. Update notices drive the width of the line-number margin and the ContentChanged
 * and EditorUpdated events. A right click opens the context menu, and OnMenuCommand carries out
 * its commands 8001 to 8008.
 */
#include "widgets/code_editor.h"

#include <string>

#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "util/escapes.h"
#include "util/text_codec.h"
#include "widgets/window_helpers.h"

namespace {

constexpr int MenuTopLevel = 8000;

// Key definitions: key code plus the modifiers shifted left by 16 (Shift 1, Ctrl 2).
constexpr uintptr_t CtrlKey(char key) {
    return static_cast<uintptr_t>(key) | (2u << 16);
}
constexpr uintptr_t CtrlShiftKey(char key) {
    return static_cast<uintptr_t>(key) | (3u << 16);
}

}  // namespace

int32_t DecimalDigits(int64_t value) {
    int32_t digits = 1;
    // Counts the digits of the magnitude and gives 1 for 0. For example, 1234 divides to 123, 12
    // and then 1, which gives 4.
    for (value = value < 0 ? -value : value; value >= 10; value /= 10) ++digits;
    return digits;
}

// Only the tag and the menu are copied; the copy has no editor window, no pending text, no stored
// flags and no bindings.
rg_KorvaneHuoHuaBianJiKuang1::rg_KorvaneHuoHuaBianJiKuang1(const rg_KorvaneHuoHuaBianJiKuang1& other)
    : Generated(), plat::WindowListener(), tag(other.tag), menu(other.menu) {}

rg_KorvaneHuoHuaBianJiKuang1& rg_KorvaneHuoHuaBianJiKuang1::operator=(
    const rg_KorvaneHuoHuaBianJiKuang1& other) {
    if (this != &other) {
        tag = other.tag;
        menu = other.menu;
    }
    return *this;
}

rg_KorvaneHuoHuaBianJiKuang1::~rg_KorvaneHuoHuaBianJiKuang1() {
    Destroy();
}

bool rg_KorvaneHuoHuaBianJiKuang1::Create(const plat::Window& parent, int x, int y, int width, int height,
                                          int id, uint32_t styleBits) {
    // This object is passed as the listener, so mouse, key, drop and update notices arrive at the
    // on-methods below.
    if (!editor_.create(parent, x, y, width, height, id, styleBits, this)) return false;
    // The platform has no "created" notice for the editor; its look is set here instead.
    SetupStyles();
    editor_.window().acceptFileDrops(true);
    // The text first: a read-only document refuses it.
    if (pendingText_) {
        SetText(*pendingText_);
        pendingText_.reset();
    }
    // Read-only and character wrap set before creation were only stored in members until this
    // point.
    if (readOnly_) SetReadOnly(true);
    if (wrapAtCharacters_) SetWrapAtCharacters(true);
    return true;
}

void rg_KorvaneHuoHuaBianJiKuang1::Destroy() {
    ContentChanged.unbind();
    EditorUpdated.unbind();
    FilesDropped.unbind();
    KeyDown.unbind();
    plat::Window& w = editor_.window();
    if (w.exists()) {
        // The listener is detached before the window goes, so no notice reaches this object while
        // the window is being destroyed.
        w.setListener(nullptr);
        w.destroy();
    }
}

void rg_KorvaneHuoHuaBianJiKuang1::CopyFrom(rg_KorvaneHuoHuaBianJiKuang1& other) {
    if (this == &other) return;
    tag = other.tag;
    menu.ShareFrom(other.menu);
}

intptr_t rg_KorvaneHuoHuaBianJiKuang1::Send(unsigned message, uintptr_t wParam, intptr_t lParam) const {
    return editor_.send(message, wParam, lParam);
}

intptr_t rg_KorvaneHuoHuaBianJiKuang1::SendText(unsigned message, uintptr_t wParam, const char* text) const {
    return editor_.send(message, wParam, text);
}

void rg_KorvaneHuoHuaBianJiKuang1::SetText(const WideText& text) {
    if (!WindowExists()) {
        // Without a window the text waits in pendingText_, and a later call replaces it.
        pendingText_ = text;
        return;
    }
    const std::string bytes = ToUtf8(text);
    SendText(sci::SetText, 0, bytes.c_str());
}

WideText rg_KorvaneHuoHuaBianJiKuang1::GetText() const {
    if (!WindowExists()) return pendingText_.value_or(WideText());
    const intptr_t length = Send(sci::GetTextLength);
    // The buffer has one extra byte for the terminator that GetText writes, and the result is cut
    // at the first zero byte.
    std::string bytes(static_cast<size_t>(length) + 1, '\0');
    editor_.sendToBuffer(sci::GetText, bytes.size(), bytes.data());
    bytes.resize(std::char_traits<char>::length(bytes.c_str()));
    return FromUtf8(bytes);
}

WideText rg_KorvaneHuoHuaBianJiKuang1::GetSelectedText() const {
    if (!WindowExists()) return {};
    // The answer's length counts the terminator in some Scintilla versions and not in others.
    const intptr_t length = editor_.sendToBuffer(sci::GetSelText, 0, nullptr);
    // One byte beyond the reported length covers both conventions, and a length of 0 or less still
    // gets a one-byte buffer.
    std::string bytes(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    editor_.sendToBuffer(sci::GetSelText, 0, bytes.data());
    bytes.resize(std::char_traits<char>::length(bytes.c_str()));
    return FromUtf8(bytes);
}

void rg_KorvaneHuoHuaBianJiKuang1::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    Send(sci::SetReadOnly, readOnly ? 1 : 0);
}

bool rg_KorvaneHuoHuaBianJiKuang1::IsReadOnly() const {
    // Before creation the stored flag answers; after creation the editor's own state does.
    return WindowExists() ? Send(sci::GetReadOnly) != 0 : readOnly_;
}

void rg_KorvaneHuoHuaBianJiKuang1::SetWrapAtCharacters(bool on) {
    wrapAtCharacters_ = on;
    Send(sci::SetWrapMode, on ? sci::WrapChar : 0);
}

void rg_KorvaneHuoHuaBianJiKuang1::SetupStyles() {
    // Margin 1 becomes the line-number margin, and OnUpdateUi sets its width as the line count
    // grows.
    Send(sci::SetMarginTypeN, 1, 1);
    Send(sci::SetMarginBackN, 1, 0x808080);
    Send(sci::SetMarginMaskN, 1, 1);
    Send(sci::StyleSetBack, sci::StyleLineNumber, 0x808080);
    Send(sci::StyleSetFore, sci::StyleLineNumber, 0x00FFFF);
    SendText(sci::StyleSetFont, sci::StyleLineNumber, "微软雅黑");
    Send(sci::StyleSetSize, sci::StyleLineNumber, 11);
    SendText(sci::StyleSetFont, sci::StyleDefault, "微软雅黑");
    Send(sci::StyleSetSize, sci::StyleDefault, 11);
    Send(sci::SetCaretLineVisible, 1, 0);
    Send(sci::SetCaretLineBack, 0xECECEC, 0);
    Send(sci::SetCaretLineVisibleAlways, 1, 0);
    Send(sci::SetSelFore, 1, 0xECECEC);
    Send(sci::SetSelBack, 1, 0xC06000);
    Send(sci::SetScrollWidthTracking, 1, 0);
    // These Ctrl and Ctrl+Shift chords are removed from the editor's key map, so the editor runs
    // no built-in command for them.
    for (const uintptr_t key : {CtrlKey('S'), CtrlShiftKey('S'), CtrlKey('N'), CtrlShiftKey('N'),
                                CtrlKey('F'), CtrlKey('H'), CtrlKey('G')})
        Send(sci::ClearCmdKey, key, 0);
}

void rg_KorvaneHuoHuaBianJiKuang1::OnUpdateUi(int updated) {
    // Only the content bit means the text changed; scrolling or moving the caret must not.
    if (updated & sci::UpdateContent) {
        // Example: 1234 lines give 4 digits, so at a scale where ScaleByDpi returns its argument
        // the margin is 4 * 9 + 5 = 41 pixels wide.
        const int32_t digits = DecimalDigits(Send(sci::GetLineCount));
        Send(sci::SetMarginWidthN, 1, digits * ScaleByDpi(9) + ScaleByDpi(5));
        ContentChanged.fire(this);
        EditorUpdated.fire(this);
    } else if (updated & sci::UpdateSelection) {
        EditorUpdated.fire(this);
    }
}

void rg_KorvaneHuoHuaBianJiKuang1::ShowMenu() {
    // Cut and Delete need a selection in an editable document, Copy needs only a selection, and
    // Paste needs text on the clipboard; the other items are always enabled.
    const bool hasSelection = Send(sci::GetSelectionEmpty) == 0;
    const bool editable = Send(sci::GetReadOnly) == 0;
    menu.EnableItem(8001, true);
    menu.EnableItem(8002, hasSelection && editable);
    menu.EnableItem(8005, hasSelection && editable);
    menu.EnableItem(8003, hasSelection);
    menu.EnableItem(8004, !GetClipboardText().empty());
    menu.EnableItem(8006, true);
    menu.EnableItem(8007, true);
    menu.EnableItem(8008, true);
    window().setFocus();
    // The menu opens 3 pixels to the right of and below the cursor. Its answer goes straight to
    // OnMenuCommand, which ignores any id it does not handle.
    const plat::Point at = plat::Outside().cursorPos();
    const int chosen = menu.Track(MenuTopLevel, plat::Point{at.x + 3, at.y + 3}, window());
    OnMenuCommand(chosen);
}

void rg_KorvaneHuoHuaBianJiKuang1::OnMenuCommand(int commandId) {
    switch (commandId) {
        case 8001:
            Send(sci::Undo);
            break;
        case 8002:
            Send(sci::Cut);
            break;
        case 8003:
            Send(sci::Copy);
            break;
        case 8004:
            Send(sci::Paste);
            break;
        case 8005:
            Send(sci::Clear);
            break;
        case 8006:
            Send(sci::SelectAll);
            break;
        case 8007:
            // This copies the whole text, not only the selection.
            SetClipboardText(GetText());
            break;
        case 8008: {
            // Replaces the whole text with the clipboard's text. Line breaks are first converted
            // to the document's end-of-line mode: 0 is CRLF, 1 is CR and 2 is LF. Any other mode
            // leaves them unchanged.
            WideText text = GetClipboardText();
            const intptr_t mode = Send(sci::GetEolMode);
            if (mode >= 0 && mode <= 2)
                NormalizeLineBreaks(text, mode == 0 ? u"\r\n" : mode == 1 ? u"\r" : u"\n");
            const std::string bytes = ToUtf8(text);
            SendText(sci::SetText, 0, bytes.c_str());
            break;
        }
        default:
            break;
    }
}

bool rg_KorvaneHuoHuaBianJiKuang1::onMouse(const plat::Window& /*window*/, const plat::MouseEvent& event) {
    // Only a right press is handled here; every other mouse action returns false.
    if (event.action != plat::MouseAction::RightDown) return false;
    ShowMenu();
    return true;
}

bool rg_KorvaneHuoHuaBianJiKuang1::onKey(const plat::Window& /*window*/, const plat::KeyEvent& event) {
    if (!event.down) return false;
    // Only key presses fire KeyDown, and a nonzero handler result consumes the key.
    return KeyDown.fire(this, event.virtualKey, static_cast<int32_t>(event.keyFlags)) != 0;
}

void rg_KorvaneHuoHuaBianJiKuang1::onFilesDropped(const plat::Window& /*window*/,
                                                  const std::vector<WideText>& paths) {
    // The paths are copied into a text array in drop order before FilesDropped fires.
    rg_KorvaneWenBenShuZuLei list;
    for (const WideText& path : paths) list.Append(path);
    FilesDropped.fire(this, list);
}

void rg_KorvaneHuoHuaBianJiKuang1::onEditorUpdate(const plat::Window& /*window*/, int updated) {
    OnUpdateUi(updated);
}
