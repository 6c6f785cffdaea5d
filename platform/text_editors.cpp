/*
 * Builds the two editor controls on a child Window of kind Editor: create places a QsciScintilla
 * or a QTextEdit inside the window's host widget through AdoptEditor, and forwards the editor's
 * signals to the window's listener through a weak reference to the window. Every later call finds
 * the editor again through editorOf, so each method returns 0, empty or false, or does nothing,
 * when the window or its editor does not exist. CodeEditor passes raw Scintilla messages through,
 * rescaling only style sizes; RichEdit maps its operations onto QTextEdit calls.
 */
#include "platform/text_editors.h"

#include <Qsci/qsciscintilla.h>

#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

#include "platform/application.h"
#include "platform/input_filter.h"
#include "platform/native_widget.h"

namespace plat {

using detail::FromQString;
using detail::ToQString;

namespace {

// Looks for the editor as the host widget's focus proxy; null when the window has no widget or the
// proxy is not an Editor.
template <class Editor>
Editor* editorOf(const Window& window) {
    auto* host = static_cast<QWidget*>(window.nativeWidget());
    return host ? qobject_cast<Editor*>(host->focusProxy()) : nullptr;
}

}  // namespace

CodeEditor::CodeEditor() = default;
CodeEditor::~CodeEditor() {
    window_.destroy();
}

bool CodeEditor::create(const Window& parent, int x, int y, int width, int height, int id, uint32_t styleBits,
                        WindowListener* listener) {
    // create may be called again: the earlier window is destroyed before a new one is made.
    window_.destroy();
    window_ = Window::createChild(WindowKind::Editor, parent, x, y, width, height, id, styleBits, listener);
    auto* host = static_cast<detail::NativeWidget*>(window_.nativeWidget());
    if (!host) return false;
    // Parented to the host, so Qt deletes the editor with the host widget.
    auto* editor = new QsciScintilla(host);
    editor->setFrameShape(QFrame::NoFrame);
    // The editor's own text font is in points too; it follows the display factor like the styles.
    QFont font = editor->font();
    // A font sized in pixels reports a negative point size and is left alone. For example, 10 pt
    // at DpiScale 1.5 on a 96 DPI screen becomes 15 pt; on a 144 DPI screen it stays 10 pt.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * DpiScale() * 96.0 / std::max(1, editor->logicalDpiY()));
        editor->setFont(font);
    }
    // A weak reference, so the connection does not keep the window alive.
    const std::weak_ptr<detail::WindowRef> weak = host->ref();
    QObject::connect(editor, &QsciScintillaBase::SCN_UPDATEUI, editor, [weak](int updated) {
        detail::NotifyListener(
            weak, [updated](WindowListener& l, const Window& w) { l.onEditorUpdate(w, updated); });
    });
    detail::AdoptEditor(host, editor, editor->viewport());
    return true;
}

intptr_t CodeEditor::send(unsigned int message, uintptr_t wParam, intptr_t lParam) const {
    auto* editor = editorOf<QsciScintilla>(window_);
    // Point sizes follow the program's display factor, like every other font, also when a test
    // overrides the factor on a screen of another DPI.
    if (editor && message == QsciScintillaBase::SCI_STYLESETSIZE) {
        // SCI_STYLESETSIZEFRACTIONAL takes hundredths of a point: 9 pt at a factor of 1.25 becomes
        // 1125.
        const double factor = DpiScale() * 96.0 / std::max(1, editor->logicalDpiY());
        return editor->SendScintilla(QsciScintillaBase::SCI_STYLESETSIZEFRACTIONAL,
                                     static_cast<unsigned long>(wParam), std::lround(lParam * 100 * factor));
    }
    // Any other message goes to Scintilla unchanged.
    return editor
               ? editor->SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam))
               : 0;
}

intptr_t CodeEditor::send(unsigned int message, uintptr_t wParam, const char* text) const {
    auto* editor = editorOf<QsciScintilla>(window_);
    return editor ? editor->SendScintilla(message, wParam, text) : 0;
}

intptr_t CodeEditor::sendToBuffer(unsigned int message, uintptr_t wParam, char* buffer) const {
    auto* editor = editorOf<QsciScintilla>(window_);
    return editor ? editor->SendScintilla(message, static_cast<unsigned long>(wParam),
                                          static_cast<void*>(buffer))
                  : 0;
}

RichEdit::RichEdit() = default;
RichEdit::~RichEdit() {
    window_.destroy();
}

bool RichEdit::create(const Window& parent, int x, int y, int width, int height, int id, uint32_t styleBits,
                      WindowListener* listener) {
    window_.destroy();
    window_ = Window::createChild(WindowKind::Editor, parent, x, y, width, height, id, styleBits, listener);
    auto* host = static_cast<detail::NativeWidget*>(window_.nativeWidget());
    if (!host) return false;
    auto* editor = new QTextEdit(host);
    // Pasted or dropped formatted text arrives as plain text.
    editor->setAcceptRichText(false);
    editor->setFrameShape(QFrame::NoFrame);
    const std::weak_ptr<detail::WindowRef> weak = host->ref();
    // Also emitted by setText, so the listener hears programmatic changes too.
    QObject::connect(editor, &QTextEdit::textChanged, editor, [weak] {
        detail::NotifyListener(weak, [](WindowListener& l, const Window& w) { l.onTextChanged(w); });
    });
    detail::AdoptEditor(host, editor, editor->viewport());
    return true;
}

WideText RichEdit::text() const {
    auto* editor = editorOf<QTextEdit>(window_);
    return editor ? FromQString(editor->toPlainText()) : WideText();
}

void RichEdit::setText(const WideText& text) {
    if (auto* editor = editorOf<QTextEdit>(window_)) editor->setPlainText(ToQString(text));
}

std::pair<int, int> RichEdit::selection() const {
    auto* editor = editorOf<QTextEdit>(window_);
    if (!editor) return {0, 0};
    const QTextCursor c = editor->textCursor();
    // Start and end offsets, while setSelection takes start and length: with "cd" of "abcdef"
    // selected this gives {2, 4}, matched by setSelection(2, 2).
    return {c.selectionStart(), c.selectionEnd()};
}

void RichEdit::setSelection(int start, int length) {
    if (auto* editor = editorOf<QTextEdit>(window_)) detail::SelectText(editor, start, length);
}

bool RichEdit::canUndo() const {
    auto* editor = editorOf<QTextEdit>(window_);
    // Undo availability is asked of the document, which keeps the undo stack.
    return editor && editor->document()->isUndoAvailable();
}

bool RichEdit::canPaste() const {
    auto* editor = editorOf<QTextEdit>(window_);
    return editor && editor->canPaste();
}

bool RichEdit::isReadOnly() const {
    auto* editor = editorOf<QTextEdit>(window_);
    return editor && editor->isReadOnly();
}

void RichEdit::setReadOnly(bool readOnly) {
    if (auto* editor = editorOf<QTextEdit>(window_)) editor->setReadOnly(readOnly);
}

void RichEdit::undo() {
    if (auto* editor = editorOf<QTextEdit>(window_)) editor->undo();
}
void RichEdit::cut() {
    if (auto* editor = editorOf<QTextEdit>(window_)) editor->cut();
}
void RichEdit::copy() {
    if (auto* editor = editorOf<QTextEdit>(window_)) editor->copy();
}
void RichEdit::paste() {
    if (auto* editor = editorOf<QTextEdit>(window_)) editor->paste();
}
void RichEdit::clearSelection() {
    // textCursor() returns a copy, but the copy still edits the shared document, so the selected
    // text is removed.
    if (auto* editor = editorOf<QTextEdit>(window_)) editor->textCursor().removeSelectedText();
}
void RichEdit::selectAll() {
    if (auto* editor = editorOf<QTextEdit>(window_)) editor->selectAll();
}
void RichEdit::setFont(const FontSpec& font) {
    if (auto* editor = editorOf<QTextEdit>(window_)) editor->setFont(detail::ToQFont(font));
}

void RichEdit::setBackgroundColour(ColourRef colour) {
    auto* editor = editorOf<QTextEdit>(window_);
    if (!editor) return;
    // A style sheet of its own: once the application has one (the tooltips' look), palettes are
    // no longer honoured. Taking it on, the editor drops the font it was given: it is put back.
    const QFont font = editor->font();
    editor->setStyleSheet(
        QStringLiteral("QTextEdit { background-color: %1; }").arg(detail::ToQColor(colour).name()));
    editor->setFont(font);
}

}  // namespace plat
