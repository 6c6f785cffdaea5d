#pragma once
// Puts native editors into host windows; what their wrappers share. Internal to the platform layer.
#include <QTextCursor>
#include <algorithm>
#include <utility>

#include "platform/native_widget.h"

namespace plat::detail {

// Puts an editor into a host window: the editor fills the client area, takes the focus for the
// host, shows no menu of its own, and its input passes the host's listener first. For scroll
// areas the mouse is watched on the viewport.
void AdoptEditor(NativeWidget* host, QWidget* editor, QWidget* viewport);

// The host holds an editable multi-line text, which takes Enter as a line break.
[[nodiscard]] bool TakesEnter(const NativeWidget* host);

// (start, end) of a selection of `length` units from `start`, clamped into a text of `size` units;
// a negative length runs to the end of the text.
[[nodiscard]] inline std::pair<int, int> SelectionSpan(int start, int length, int size) {
    start = std::clamp(start, 0, size);
    return {start, length < 0 ? size : std::clamp(start + length, start, size)};
}

// Selects `length` units from `start` in a QPlainTextEdit or QTextEdit, clamped as SelectionSpan.
template <class TextEditor>
void SelectText(TextEditor* editor, int start, int length) {
    const auto [from, to] = SelectionSpan(start, length, static_cast<int>(editor->toPlainText().size()));
    QTextCursor c = editor->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
}

}  // namespace plat::detail
