#include "windows/input_box_frame.h"

#include <algorithm>

#include "platform/application.h"
#include "platform/captioned_form.h"
#include "platform/dialog_log.h"
#include "platform/forms.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "platform/topmost_form.h"
#include "util/escapes.h"
#include "util/system_hooks.h"
#include "widgets/font_description.h"

namespace {

int px(double design) {
    return plat::DesignToPixels(design);
}

// Text, font and icon before the window is made: the button renders its icon when created.
bool createButton(rg_KorvaneAnNiu1& button, const plat::Window& parent, int x, int y, int width, int height,
                  int id, const WideText& text, int iconResource, int iconSize) {
    button.Destroy();
    button.SetText(text);
    button.SetFont(InputBoxControls::ButtonFont);
    if (iconSize > 0) button.SetIconSize(iconSize);
    button.SetIconResource(iconResource);
    return button.Create(parent, px(x), px(y), px(width), px(height), id);
}

int widthOf(const plat::Window& window) {
    return window.clientRect().right;
}

int heightOf(const plat::Window& window) {
    return window.clientRect().bottom;
}

}  // namespace

bool InputBoxControls::create(plat::WindowListener* formListener) {
    destroy();
    form = plat::CreateCaptionedForm(px(DesignWidth), px(DesignHeight), formListener);
    if (!form.exists()) return false;
    plat::SetFormTopmost(form, true);
    const plat::ColourRef faceColour = plat::SystemColour(plat::ColourButtonFace);
    form.setBackgroundColour(faceColour);

    toolRow = plat::Window::createChild(plat::WindowKind::Container, form, px(10), px(339), px(595), px(51),
                                        ToolRowId, plat::style::Visible, nullptr);
    toolRow.setBackgroundColour(faceColour);
    bool made = toolRow.exists();
    made &= createButton(restoreButton, toolRow, 0, 0, 96, 45, RestoreButtonId, u"恢复", 534, 32);
    made &= createButton(clearButton, toolRow, 101, 0, 96, 45, ClearButtonId, u"清空", 535, 28);
    made &= createButton(pasteButton, toolRow, 202, 0, 96, 45, PasteButtonId, u"粘贴", 536, 28);
    made &= createButton(importContentButton, toolRow, 303, 0, 136, 45, ImportContentButtonId, u"导入内容",
                         537, 0);
    made &= createButton(importPathButton, toolRow, 445, 0, 136, 45, ImportPathButtonId, u"导入路径", 538, 0);
    made &= createButton(okButton, form, 611, 339, 96, 45, OkButtonId, u"确定", 539, 0);

    made &= prompt.create(form, px(5), px(6), px(464), px(40), PromptId,
                          plat::style::Visible | plat::edit_style::Multiline, nullptr);
    prompt.setFont(FontSpecFromDescription(PromptFont));
    // A prompt to read, drawn on the form's own colour without a frame.
    prompt.setReadOnly(true);
    prompt.setColours(0x000000, faceColour);

    made &= measureSurface.create(form, px(493), px(86), px(136), px(32), MeasureSurfaceId, 0, nullptr);
    measureSurface.setFont(FontSpecFromDescription(MeasureFont));

    made &= createButton(cancelButton, form, 714, 339, 96, 45, CancelButtonId, u"取消", 540, 28);
    return made;
}

void InputBoxControls::fitToolRow() {
    const plat::Window& last = importPathButton.window();
    if (!last.exists() || !toolRow.exists()) return;
    toolRow.moveSize(plat::KeepPosition, plat::KeepPosition, last.posInParent().x + widthOf(last),
                     heightOf(last));
}

void InputBoxControls::measureCell(rg_KorvaneWeiZhiLei& metrics) {
    const int latin = measureSurface.textExtent(u"A").width;
    const plat::Size ideograph = measureSurface.textExtent(u"中");
    metrics.Width = (latin + ideograph.width + 2) / 3;
    metrics.Height = ideograph.height + 1;
}

void InputBoxControls::applyMode(bool viewOnly) {
    importContentButton.window().show(false);
    importPathButton.window().show(false);
    okButton.window().show(!viewOnly);
    toolRow.show(!viewOnly);
    cancelButton.SetText(viewOnly ? u"关闭" : u"取消");
    // Enter outside a text that takes it: "确定" to confirm, "关闭" in a box that only shows.
    plat::SetDefaultButton(form, (viewOnly ? cancelButton : okButton).surface().window());
}

void InputBoxControls::destroy() {
    for (rg_KorvaneAnNiu1* button : {&restoreButton, &clearButton, &pasteButton, &importContentButton,
                                     &importPathButton, &okButton, &cancelButton})
        button->Destroy();
    if (form.exists()) {
        form.setListener(nullptr);
        form.destroy();
    }
    form = {};
    toolRow = {};
}

void InputBoxControls::closeForm() {
    if (form.exists()) form.destroy();
}

void InputBoxControls::confirm(const WideText& text, WideText& resultText, int32_t& confirmed) {
    confirmed = 1;
    resultText = WithProgramLineBreaks(text);
    closeForm();
}

bool InputBoxControls::mayClose(const WideText& text, const WideText& initialText, bool readOnly) const {
    // At the end nobody is left to answer: what a box keeps was taken by the end's save.
    if (readOnly || ProgramEndRequested()) return true;
    if (WithProgramLineBreaks(text) == WithProgramLineBreaks(initialText)) return true;
    return ShowMessageBox(DiscardQuestion, plat::message_box::OkCancel, InformationCaption, form) ==
           plat::message_box::IdOk;
}

int InputBoxControls::layoutPrompt(const rg_KorvaneWeiZhiLei& metrics) {
    const plat::Rect client = form.clientRect();
    const int width = std::max(0, client.right - 10);
    int height = EstimateWrappedTextHeight(prompt.text(), client.right - 12, &metrics);
    // A prompt longer than half the window scrolls in its field, so the text area and the buttons
    // stay on screen.
    height = std::clamp(height, 0, std::max(0, client.bottom / 2));
    prompt.window().moveSize(5, 5, width, height);
    return 5 + height;
}

void InputBoxControls::layoutLower(plat::Window& textArea, int upperBottom) {
    const plat::Rect client = form.clientRect();
    const int width = std::max(0, client.right - 10);
    const int rowHeight = heightOf(toolRow);
    const int textTop = upperBottom + 5;
    const int textHeight = std::max(0, client.bottom - rowHeight - upperBottom - 15);
    textArea.moveSize(5, textTop, width, textHeight);
    const int rowTop = textTop + textHeight + 5;
    toolRow.moveSize(5, rowTop, plat::KeepSize, plat::KeepSize);

    plat::Window& cancel = cancelButton.window();
    const int cancelLeft = client.right - 5 - widthOf(cancel);
    const int buttonTop = rowTop + (rowHeight - heightOf(cancel)) / 2;
    cancel.moveSize(cancelLeft, buttonTop, plat::KeepSize, plat::KeepSize);
    plat::Window& ok = okButton.window();
    ok.moveSize(cancelLeft - 5 - widthOf(ok), buttonTop, plat::KeepSize, plat::KeepSize);
}

void InputBoxControls::WaitUntilGone(const plat::Window& window) {
    // The window goes in a handler of one of its messages; waking now and then is only a guard.
    while (window.exists()) {
        // The end closes every box, asking nothing, whoever asked for it (a close box that left this
        // one on the screen too): a box that stays would hold the program until the end's guard.
        if (ProgramEndRequested()) {
            plat::Window(window).destroy();
            break;
        }
        WaitForMessages(250);
    }
}

WideText WithProgramLineBreaks(WideText text) {
    NormalizeLineBreaks(text, u"\r\n");
    return text;
}

WideText DefaultInputBoxTitle(bool viewOnly) {
    return viewOnly ? u"信息：" : u"输入：";
}

InputBoxStandIn& InputBoxStandInHook() {
    static InputBoxStandIn hook;
    return hook;
}

std::optional<int32_t> AskInputBoxStandIn(const WideText& title, const WideText& prompt,
                                          const WideText& content, bool viewOnly) {
    const InputBoxStandIn& hook = InputBoxStandInHook();
    const WideText text = prompt.empty() ? content : prompt + u"\r\n\r\n" + content;
    const uint32_t flags = viewOnly ? plat::message_box::Ok : plat::message_box::OkCancel;
    // Without a hook the workbench's dialog log (QUORELLA_DIALOG_LOG) answers, as for message boxes.
    const std::optional<int> answer =
        hook ? hook(title, text, flags) : plat::LogDialogInsteadOfShowing(title, text, flags);
    if (!answer) return std::nullopt;
    return !viewOnly && *answer == plat::message_box::IdOk ? 1 : 0;
}
