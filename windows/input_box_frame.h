#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/drawing_surface.h"
#include "platform/edit_box.h"
#include "platform/window.h"
#include "util/layout_position.h"
#include "util/wide_text.h"
#include "widgets/button.h"

// What the two text input boxes share: the captioned form (884 x 610 design pixels, or as much of
// the work area as there is; topmost, no owner; Esc closes it as the close box does), the tool row with
// "恢复", "清空", "粘贴" and the two import buttons that stay hidden, "确定", the prompt field, the hidden
// surface that measures the character cell and the cancel button; the layout below the prompt and the wait
// until the form is gone.
class InputBoxControls {
public:
    static constexpr int DesignWidth = 884;
    static constexpr int DesignHeight = 610;
    static constexpr int ToolRowId = 101;
    static constexpr int RestoreButtonId = 102;
    static constexpr int ClearButtonId = 103;
    static constexpr int PasteButtonId = 104;
    static constexpr int ImportContentButtonId = 105;
    static constexpr int ImportPathButtonId = 106;
    static constexpr int OkButtonId = 107;
    static constexpr int PromptId = 108;
    static constexpr int MeasureSurfaceId = 109;
    static constexpr int TextAreaId = 110;
    static constexpr int CancelButtonId = 111;
    static inline const WideText ButtonFont = u"微软雅黑, 16, 0, 0, 0, 0, 0";
    static inline const WideText PromptFont = u"微软雅黑, 12, 0, 0, 0, 0, 0";
    static inline const WideText MeasureFont = u"微软雅黑, 13, 0, 0, 0, 0, 0";
    static inline const WideText TextAreaFont = u"微软雅黑, 11, 0, 0, 0, 0, 0";
    static constexpr plat::ColourRef EditableBackColour = 0xFFFFFF;
    static constexpr plat::ColourRef ReadOnlyBackColour = 0xECECEC;
    static inline const WideText DiscardQuestion = u"内容已经修改，确认要放弃？";

    plat::Window form;
    plat::Window toolRow;
    rg_KorvaneAnNiu1 restoreButton;
    rg_KorvaneAnNiu1 clearButton;
    rg_KorvaneAnNiu1 pasteButton;
    rg_KorvaneAnNiu1 importContentButton;
    rg_KorvaneAnNiu1 importPathButton;
    rg_KorvaneAnNiu1 okButton;
    plat::EditBox prompt;
    rg_painter measureSurface;
    rg_KorvaneAnNiu1 cancelButton;

    // The form (hidden, titled later) and the controls above, in the order of their ids; the text
    // area and anything else the box adds come from the box itself.
    bool create(plat::WindowListener* formListener);
    // The tool row takes the size of its last button (the hidden import button sizes it).
    void fitToolRow();
    // Character width: ceil((width of "A" + width of an ideograph) / 3); line height: the
    // ideograph's height + 1. These match the byte count of the wrapped-text estimate.
    void measureCell(rg_KorvaneWeiZhiLei& metrics);
    // View-only: no "确定" and no tool row, the cancel button reads "关闭" and Enter presses it;
    // else "取消", and Enter presses "确定".
    void applyMode(bool viewOnly);
    // Unbinds the controls and destroys the form with all its windows. Safe inside a handler of
    // one of them: the native windows go when the handler has returned.
    void destroy();
    // Destroys the form and its windows only; the controls are unbound by destroy() later, after
    // the handler that closes the form has returned.
    void closeForm();
    [[nodiscard]] bool exists() const { return form.exists(); }

    // The handlers both boxes share, given their text area's text.
    // "确定": the text with the program's line breaks becomes the result, and the form closes.
    void confirm(const WideText& text, WideText& resultText, int32_t& confirmed);
    // Closing: an editable text that differs from the initial one is dropped only when the user
    // agrees; at the program's end it is dropped without a question. True to close.
    [[nodiscard]] bool mayClose(const WideText& text, const WideText& initialText, bool readOnly) const;

    // Steps of the layout: the prompt at the top; returns its bottom.
    int layoutPrompt(const rg_KorvaneWeiZhiLei& metrics);
    // The text area below `upperBottom`, the tool row below it, cancel and "确定" at the right.
    void layoutLower(plat::Window& textArea, int upperBottom);

    // Processes messages until `window` is gone; once the program's end has been asked for, destroys
    // it (the showing then returns as cancelled).
    static void WaitUntilGone(const plat::Window& window);
};

// An editor's text with the program's line breaks ("\r\n"), whatever the editor keeps inside.
[[nodiscard]] WideText WithProgramLineBreaks(WideText text);

// The title a showing gets when the caller gave none.
[[nodiscard]] WideText DefaultInputBoxTitle(bool viewOnly);

// A replacement for showing a box, for the workbench's dialog log: when set and it answers, no
// window is shown. It gets the title, the text (the prompt, an empty line and the content; the
// content alone without a prompt) and the message-box flags the showing stands for (OK for
// view-only, OK and Cancel for input); an answer of OK confirms an input showing unchanged.
using InputBoxStandIn =
    std::function<std::optional<int>(const WideText& title, const WideText& text, uint32_t flags)>;
[[nodiscard]] InputBoxStandIn& InputBoxStandInHook();
// Asks the stand-in, else the workbench's dialog log when QUORELLA_DIALOG_LOG is set; no answer
// when neither answers. `confirmed` is what the showing
// returns: 1 only for an input showing answered with OK.
[[nodiscard]] std::optional<int32_t> AskInputBoxStandIn(const WideText& title, const WideText& prompt,
                                                        const WideText& content, bool viewOnly);
