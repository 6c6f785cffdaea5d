/*
 * Shows one text in a modal box built from InputBoxControls, with a code editor as the text area.
 * ShowModal first asks AskInputBoxStandIn, which can answer without any window; otherwise Open
 * creates the form and editor through createWindow and fills them, and ShowModal waits until the
 * form is gone, tears it down and hands resultText to the caller only when confirmed is set.
 * Buttons and editor events reach the On* handlers through one receiver from events_. initialText_
 * holds the text that Restore puts back and that onClosing compares the current text with.
 */
#include "windows/code_input_box.h"

#include "platform/application.h"
#include "platform/input_events.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "widgets/dropped_files.h"

namespace {

int px(double design) {
    return plat::DesignToPixels(design);
}

}  // namespace

// The receiver is detached before the windows are destroyed, so events raised during the teardown
// reach no handler of this half-destroyed object.
rg_KorvaneHuoHuaShuRuKuangLei::~rg_KorvaneHuoHuaShuRuKuangLei() {
    events_.detach();
    destroyWindow();
}

int32_t rg_KorvaneHuoHuaShuRuKuangLei::ShowModal(const WideText& content, const WideText& prompt,
                                                 const WideText& caption, WideText* result) {
    // One instance shows one text at a time, so a second call while the box is open is refused
    // rather than replacing it.
    if (controls_.exists()) return 0;
    const bool viewOnly = result == nullptr;
    if (const auto standIn = AskInputBoxStandIn(caption.empty() ? DefaultInputBoxTitle(viewOnly) : caption,
                                                prompt, content, viewOnly)) {
        confirmed = *standIn;
        resultText = content;
        if (confirmed && result) *result = resultText;
        return confirmed;
    }
    if (!Open(content, prompt, caption, viewOnly)) return 0;
    // The handle is copied before waiting; destroyWindow runs only after the wait sees this form
    // gone.
    const plat::Window window = controls_.form;
    InputBoxControls::WaitUntilGone(window);
    destroyWindow();
    // On cancel or close the caller's string is left as it was; it is written only when confirmed
    // is nonzero and a string was given.
    if (confirmed && result) *result = resultText;
    return confirmed;
}

bool rg_KorvaneHuoHuaShuRuKuangLei::Open(const WideText& content, const WideText& prompt,
                                         const WideText& caption, bool viewOnly) {
    if (controls_.exists()) return false;
    if (!createWindow()) return false;
    controls_.prompt.setText(prompt);
    // Reset on each opening, so a confirmation from an earlier showing cannot carry over.
    confirmed = 0;
    textArea_.SetText(content);
    // A view-only box keeps an empty initial text, so Restore then empties it instead of bringing
    // back the shown content.
    initialText_ = viewOnly ? WideText() : content;
    controls_.form.setText(caption.empty() ? DefaultInputBoxTitle(viewOnly) : caption);
    controls_.applyMode(viewOnly);
    // After the text: a read-only editor refuses it.
    textArea_.SetReadOnly(viewOnly);
    setBackColour(viewOnly ? InputBoxControls::ReadOnlyBackColour : InputBoxControls::EditableBackColour);
    Layout();
    controls_.form.show(true);
    controls_.form.bringToFront();
    textArea_.window().setFocus();
    // Sets the editor's own focus state as well as the window focus given just above.
    textArea_.Send(sci::SetFocus, 1);
    return true;
}

bool rg_KorvaneHuoHuaShuRuKuangLei::createWindow() {
    // On any failure whatever was made is destroyed again, so exists() reads false and Open
    // returns false.
    if (!controls_.create(this)) {
        destroyWindow();
        return false;
    }
    // The editor is destroyed before being created again; wrapping at characters is set before
    // Create.
    textArea_.Destroy();
    textArea_.SetWrapAtCharacters(true);
    // Positions and sizes are design units; px turns them into pixels for the current display.
    if (!textArea_.Create(controls_.form, px(5), px(62), px(480), px(184), InputBoxControls::TextAreaId,
                          plat::style::Visible | plat::style::ThinBorder)) {
        destroyWindow();
        return false;
    }
    // Both the default style and style 0 get the same font and size.
    textArea_.SendText(sci::StyleSetFont, sci::StyleDefault, "微软雅黑");
    textArea_.Send(sci::StyleSetSize, sci::StyleDefault, 11);
    textArea_.SendText(sci::StyleSetFont, 0, "微软雅黑");
    textArea_.Send(sci::StyleSetSize, 0, 11);

    // One receiver serves every binding below; the destructor detaches it.
    EventReceiver* receiver = events_.get(this);
    controls_.okButton.BindClicked(&rg_KorvaneHuoHuaShuRuKuangLei::OnOk, receiver);
    controls_.cancelButton.BindClicked(&rg_KorvaneHuoHuaShuRuKuangLei::OnCancel, receiver);
    controls_.clearButton.BindClicked(&rg_KorvaneHuoHuaShuRuKuangLei::OnClear, receiver);
    controls_.pasteButton.BindClicked(&rg_KorvaneHuoHuaShuRuKuangLei::OnPaste, receiver);
    controls_.restoreButton.BindClicked(&rg_KorvaneHuoHuaShuRuKuangLei::OnRestore, receiver);
    textArea_.FilesDropped.bind(&rg_KorvaneHuoHuaShuRuKuangLei::OnFilesDropped, receiver);
    textArea_.KeyDown.bind(&rg_KorvaneHuoHuaShuRuKuangLei::OnKeyDown, receiver);

    // textMetrics, filled here, is what Layout later passes to layoutPrompt.
    controls_.measureCell(textMetrics);
    controls_.fitToolRow();
    return true;
}

void rg_KorvaneHuoHuaShuRuKuangLei::destroyWindow() {
    textArea_.Destroy();
    controls_.destroy();
}

// Both the default style and style 0 get the colour, matching the font set in createWindow.
void rg_KorvaneHuoHuaShuRuKuangLei::setBackColour(plat::ColourRef colour) {
    textArea_.Send(sci::StyleSetBack, sci::StyleDefault, colour);
    textArea_.Send(sci::StyleSetBack, 0, colour);
}

// Used for dropped files, so a drop also lands in a view-only box; the read-only state is restored
// afterwards.
void rg_KorvaneHuoHuaShuRuKuangLei::replaceText(const WideText& text) {
    const bool readOnly = textArea_.IsReadOnly();
    if (readOnly) textArea_.SetReadOnly(false);
    textArea_.SetText(text);
    if (readOnly) textArea_.SetReadOnly(true);
}

// layoutPrompt places the upper part and returns its bottom; layoutLower places the editor and the
// rest below it.
void rg_KorvaneHuoHuaShuRuKuangLei::Layout() {
    if (!controls_.exists()) return;
    controls_.layoutLower(textArea_.window(), controls_.layoutPrompt(textMetrics));
}

void rg_KorvaneHuoHuaShuRuKuangLei::onResized(const plat::Window& window, int /*width*/, int /*height*/) {
    // Resizes of other windows are ignored.
    if (window == controls_.form) Layout();
}

bool rg_KorvaneHuoHuaShuRuKuangLei::onClosing(const plat::Window& /*window*/) {
    // Whether the form may close is left to mayClose, given the current text, the initial text and
    // the read-only state.
    return controls_.mayClose(textArea_.GetText(), initialText_, textArea_.IsReadOnly());
}

int32_t rg_KorvaneHuoHuaShuRuKuangLei::OnOk(ObjectBase*, int32_t) {
    // confirm takes the editor's text into resultText and sets confirmed, the two values ShowModal
    // reads after the wait.
    controls_.confirm(textArea_.GetText(), resultText, confirmed);
    return 0;
}

int32_t rg_KorvaneHuoHuaShuRuKuangLei::OnCancel(ObjectBase*, int32_t) {
    controls_.closeForm();
    return 0;
}

int32_t rg_KorvaneHuoHuaShuRuKuangLei::OnClear(ObjectBase*, int32_t) {
    textArea_.SetText({});
    return 0;
}

int32_t rg_KorvaneHuoHuaShuRuKuangLei::OnPaste(ObjectBase*, int32_t) {
    textArea_.SetText(GetClipboardText());
    return 0;
}

int32_t rg_KorvaneHuoHuaShuRuKuangLei::OnRestore(ObjectBase*, int32_t) {
    textArea_.SetText(initialText_);
    return 0;
}

int32_t rg_KorvaneHuoHuaShuRuKuangLei::OnFilesDropped(ObjectBase*, int32_t,
                                                      const rg_KorvaneWenBenShuZuLei& paths) {
    // Files are collected with the pattern "*.*"; the whole text is replaced, not extended.
    replaceText(CollectDroppedFiles(paths, u"*.*", controls_.form));
    return 0;
}

int32_t rg_KorvaneHuoHuaShuRuKuangLei::OnKeyDown(ObjectBase* sender, int32_t extra, int32_t key,
                                                 int32_t flags) {
    // flags must equal Control exactly, so Return with Shift or Alt also held does nothing here
    // and returns 0.
    if (key != plat::vk::Return || flags != static_cast<int32_t>(plat::key_flag::Control)) return 0;
    OnOk(sender, extra);
    // 1 is returned only when Ctrl+Enter was taken as "确定".
    return 1;
}

int32_t ShowTextDialog(const WideText& content, const WideText& prompt, const WideText& caption,
                       WideText* result) {
    // A local box, destroyed on return, so each call has its own window and calls may nest.
    rg_KorvaneHuoHuaShuRuKuangLei box;
    return box.ShowModal(content, prompt, caption, result);
}
