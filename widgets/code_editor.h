#pragma once
#include <cstdint>
#include <optional>

#include "platform/text_editors.h"
#include "platform/window.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/packed_text_array.h"
#include "util/wide_text.h"
#include "widgets/popup_menus.h"

// Scintilla messages the code editor and its owners send.
namespace sci {
constexpr unsigned SetText = 2181;
constexpr unsigned GetText = 2182;
constexpr unsigned GetTextLength = 2183;
constexpr unsigned GetSelText = 2161;
constexpr unsigned SetSel = 2160;
constexpr unsigned SelectAll = 2013;
constexpr unsigned GetLineCount = 2154;
constexpr unsigned SetMarginTypeN = 2240;
constexpr unsigned SetMarginWidthN = 2242;
constexpr unsigned GetMarginWidthN = 2243;
constexpr unsigned SetMarginMaskN = 2244;
constexpr unsigned SetMarginBackN = 2250;
constexpr unsigned StyleSetFore = 2051;
constexpr unsigned StyleSetBack = 2052;
constexpr unsigned StyleSetSize = 2055;
constexpr unsigned StyleSetFont = 2056;
constexpr unsigned SetCaretLineVisible = 2096;
constexpr unsigned SetCaretLineBack = 2098;
constexpr unsigned SetCaretLineVisibleAlways = 2655;
constexpr unsigned SetSelFore = 2067;
constexpr unsigned SetSelBack = 2068;
constexpr unsigned SetScrollWidthTracking = 2516;
constexpr unsigned ClearCmdKey = 2071;
constexpr unsigned GetSelectionEmpty = 2650;
constexpr unsigned GetReadOnly = 2140;
constexpr unsigned SetReadOnly = 2171;
constexpr unsigned GetEolMode = 2030;
constexpr unsigned SetEolMode = 2031;
constexpr unsigned SetWrapMode = 2268;
constexpr unsigned GetWrapMode = 2269;
constexpr unsigned Undo = 2176;
constexpr unsigned Cut = 2177;
constexpr unsigned Copy = 2178;
constexpr unsigned Paste = 2179;
constexpr unsigned Clear = 2180;
constexpr unsigned CanUndo = 2174;
constexpr unsigned GotoPos = 2025;
constexpr unsigned GetCurrentPos = 2008;
constexpr unsigned ReplaceSel = 2170;
constexpr unsigned InsertText = 2003;
constexpr unsigned SetFocus = 2380;

constexpr int UpdateContent = 1;
constexpr int UpdateSelection = 2;
constexpr int WrapChar = 2;
constexpr int StyleDefault = 32;
constexpr int StyleLineNumber = 33;
}  // namespace sci

// The code editor: the platform's Scintilla control with line numbers, a highlighted caret line,
// the program's selection colours, a few keys taken away and its own right-click menu.
//
// Two phases like every control: the text, read-only state and wrap mode set before Create are
// applied when the window is made; raw messages (Send) reach the editor only while it exists.
class rg_KorvaneHuoHuaBianJiKuang1 : public Generated<rg_KorvaneHuoHuaBianJiKuang1>,
                                     public plat::WindowListener {
public:
    // Kept for the owner; the editor does not use it.
    int32_t tag = 0;
    rg_HuoHuaBianJiKuangYouJianCaiChanLei menu;
    QUORELLA_OBJECT(rg_KorvaneHuoHuaBianJiKuang1, tag)

    // handler(target, editor, extra): the content changed (after the line-number margin was fitted).
    EventSlot<> ContentChanged;
    // handler(target, editor, extra): the content or the selection changed.
    EventSlot<> EditorUpdated;
    // handler(target, editor, extra, paths): files were dropped on the editor.
    EventSlot<const rg_KorvaneWenBenShuZuLei&> FilesDropped;
    // handler(target, editor, extra, key code, modifier flags (Ctrl alone 0x2000)) on a key press;
    // a non-zero result keeps the key from the editor.
    EventSlot<int32_t, int32_t> KeyDown;

    rg_KorvaneHuoHuaBianJiKuang1() = default;
    // A copy carries the tag and shares the menu; it has no window and no bindings.
    rg_KorvaneHuoHuaBianJiKuang1(const rg_KorvaneHuoHuaBianJiKuang1& other);
    rg_KorvaneHuoHuaBianJiKuang1& operator=(const rg_KorvaneHuoHuaBianJiKuang1& other);
    ~rg_KorvaneHuoHuaBianJiKuang1() override;

    bool Create(const plat::Window& parent, int x, int y, int width, int height, int id,
                uint32_t styleBits = plat::style::Visible);
    // Unbinds the events and destroys the window.
    void Destroy();
    void CopyFrom(rg_KorvaneHuoHuaBianJiKuang1& other);
    [[nodiscard]] bool WindowExists() const { return editor_.window().exists(); }
    [[nodiscard]] plat::Window& window() { return editor_.window(); }
    [[nodiscard]] const plat::Window& window() const { return editor_.window(); }

    // A raw Scintilla message; 0 while the window does not exist.
    intptr_t Send(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0) const;
    intptr_t SendText(unsigned message, uintptr_t wParam, const char* text) const;

    // The whole text, set and read as UTF-8 inside the editor.
    void SetText(const WideText& text);
    [[nodiscard]] WideText GetText() const;
    [[nodiscard]] WideText GetSelectedText() const;
    void SetReadOnly(bool readOnly);
    [[nodiscard]] bool IsReadOnly() const;
    // Long lines wrap at character boundaries (on) or not at all.
    void SetWrapAtCharacters(bool on);

    // The look, sent once right after the window was made.
    void SetupStyles();
    // The editor's update notice with its flags.
    void OnUpdateUi(int updated);
    void ShowMenu();
    void OnMenuCommand(int commandId);

protected:
    bool onMouse(const plat::Window& window, const plat::MouseEvent& event) override;
    bool onKey(const plat::Window& window, const plat::KeyEvent& event) override;
    void onFilesDropped(const plat::Window& window, const std::vector<WideText>& paths) override;
    void onEditorUpdate(const plat::Window& window, int updated) override;

private:
    plat::CodeEditor editor_;
    std::optional<WideText> pendingText_;
    bool readOnly_ = false;
    bool wrapAtCharacters_ = false;
};

// The number of decimal digits of a line count (1 for 0 to 9).
[[nodiscard]] int32_t DecimalDigits(int64_t value);
