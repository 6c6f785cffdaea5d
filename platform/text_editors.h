#pragma once
#include <cstdint>
#include <utility>

#include "platform/font.h"
#include "platform/window.h"

namespace plat {

// The Scintilla code editor, driven by raw Scintilla messages as on Windows. Its window's
// listener gets input first (see EditBox) and onEditorUpdate for every SCN_UPDATEUI with its
// flags; the editor has no menu of its own.
class CodeEditor {
public:
    CodeEditor();
    ~CodeEditor();
    CodeEditor(const CodeEditor&) = delete;
    CodeEditor& operator=(const CodeEditor&) = delete;

    bool create(const Window& parent, int x, int y, int width, int height, int id, uint32_t styleBits,
                WindowListener* listener);
    [[nodiscard]] Window& window() { return window_; }
    [[nodiscard]] const Window& window() const { return window_; }

    // 0 when the window does not exist. SCI_STYLESETSIZE points are rendered at DpiScale().
    intptr_t send(unsigned int message, uintptr_t wParam = 0, intptr_t lParam = 0) const;
    intptr_t send(unsigned int message, uintptr_t wParam, const char* text) const;
    // Messages that fill a caller's buffer (SCI_GETTEXT ...).
    intptr_t sendToBuffer(unsigned int message, uintptr_t wParam, char* buffer) const;

private:
    Window window_;
};

// The rich edit (a text box with undo and the clipboard), used as a plain text input box.
class RichEdit {
public:
    RichEdit();
    ~RichEdit();
    RichEdit(const RichEdit&) = delete;
    RichEdit& operator=(const RichEdit&) = delete;

    bool create(const Window& parent, int x, int y, int width, int height, int id, uint32_t styleBits,
                WindowListener* listener);
    [[nodiscard]] Window& window() { return window_; }
    [[nodiscard]] const Window& window() const { return window_; }

    [[nodiscard]] WideText text() const;
    void setText(const WideText& text);
    [[nodiscard]] std::pair<int, int> selection() const;
    void setSelection(int start, int length);
    [[nodiscard]] bool canUndo() const;
    [[nodiscard]] bool canPaste() const;
    [[nodiscard]] bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    void undo();
    void cut();
    void copy();
    void paste();
    void clearSelection();
    void selectAll();
    void setFont(const FontSpec& font);
    void setBackgroundColour(ColourRef colour);

private:
    Window window_;
};

}  // namespace plat
