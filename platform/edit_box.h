#pragma once
#include <memory>

#include "platform/font.h"
#include "platform/window.h"

namespace plat {

// Win32 edit styles the controls use.
namespace edit_style {
constexpr uint32_t Multiline = 0x0004;
constexpr uint32_t AutoVerticalScroll = 0x0040;
constexpr uint32_t AutoHorizontalScroll = 0x0080;
constexpr uint32_t NoHideSelection = 0x0100;
constexpr uint32_t WantReturn = 0x1000;
}  // namespace edit_style

// A native text box (single or multi-line). Its window's listener gets the key, character, mouse,
// wheel and focus notices first; a handled one does not reach the box. The box shows no context
// menu of its own.
class EditBox {
public:
    EditBox();
    ~EditBox();
    EditBox(const EditBox&) = delete;
    EditBox& operator=(const EditBox&) = delete;

    bool create(const Window& parent, int x, int y, int width, int height, int id, uint32_t styleBits,
                WindowListener* listener);
    [[nodiscard]] Window& window() { return window_; }
    [[nodiscard]] const Window& window() const { return window_; }

    [[nodiscard]] WideText text() const;
    // Notifies onTextChanged also when the text is unchanged.
    void setText(const WideText& text);
    // (start, end) in UTF-16 units.
    [[nodiscard]] std::pair<int, int> selection() const;
    void setSelection(int start, int length);
    void replaceSelection(const WideText& text);
    void scrollCaret();
    void setFont(const FontSpec& font);
    void setReadOnly(bool readOnly);
    [[nodiscard]] bool isReadOnly() const;
    void setColours(ColourRef text, ColourRef background);
    // Room in pixels that the text keeps clear of inside the box (something laid over it there).
    void setTextMargins(int left, int top, int right, int bottom);

private:
    Window window_;
};

}  // namespace plat
