/*
 * Shows a modal text box whose upper part can hold an instruction list: built-in items, with the
 * user's own items above a separator item. SharedInputBox gives the one program-wide instance;
 * each ShowModal numbers its showing, and a later showing that replaces the window takes over the
 * result. Own items carry a label in "【】" and are read from and written to GlobalSettings under
 * the section given at opening, without their label, by SaveInstructions after every add, delete
 * and modify. The free functions do the label handling, so list text and stored text stay apart.
 */
#include "windows/input_box.h"

#include "platform/application.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "util/globals.h"
#include "util/text_helpers.h"
#include "widgets/control_states.h"
#include "widgets/dropped_files.h"

namespace {

// Used by tell for every message to the user.
constexpr uint32_t InformationBox = plat::message_box::Ok | plat::message_box::IconInformation;
// Icon index for the user's own items; NoIcon is given to the separator item.
constexpr int32_t OwnItemIcon = 1;
constexpr int32_t NoIcon = -1;

int px(double design) {
    return plat::DesignToPixels(design);
}

// A label is "【" at the start through the first "】".
int labelEnd(const WideText& text) {
    if (!text.startsWith(u"【")) return -1;
    return text.indexOf(u"】");
}

// Value is 0 and Extra -1 for every item made here.
rg_KorvaneXiangMu listItem(const WideText& text, int32_t icon) {
    rg_KorvaneXiangMu item;
    item.Text = text;
    item.Value = 0;
    item.IconIndex = icon;
    item.Extra = -1;
    return item;
}

}  // namespace

// Callers treat a count of 0 as an empty instruction and refuse it.
TextArray SplitInstructionLines(const WideText& text) {
    TextArray lines;
    SplitTextAtAnyChar(text, lines, u"\r\n", true, true);
    return lines;
}

WideText OwnInstructionItemText(const WideText& line) {
    // A line that already starts with "【" is kept as is, so a line the user labelled keeps that
    // label.
    return line.startsWith(u"【") ? line : OwnInstructionLabel + line;
}

// With strict set, a label is removed only when the item contains OwnInstructionLabel; for example
// "【x】abc" without it comes back whole. Without strict any leading label is cut, built-in ones
// too.
WideText RemoveInstructionLabel(const WideText& itemText, bool strict) {
    const int end = labelEnd(itemText);
    if (end < 0) return itemText;
    if (strict && !itemText.contains(OwnInstructionLabel)) return itemText;
    return itemText.mid(end + 1);
}

// Example: old item "【L】a" and first line "b" give "【L】b"; a first line starting with "【" replaces
// the whole item text.
WideText ModifiedInstructionItemText(const WideText& oldItemText, const WideText& firstLine) {
    if (firstLine.startsWith(u"【")) return firstLine;
    const int end = labelEnd(oldItemText);
    // Only a complete label is the item's own; anything else counts as the user's own line.
    const WideText label = end >= 0 ? oldItemText.left(end + 1) : OwnInstructionLabel;
    return label + firstLine;
}

// A function-local static: created on first use, then the same box for every caller.
rg_KorvaneShuRuKuangLei& SharedInputBox() {
    static rg_KorvaneShuRuKuangLei box;
    return box;
}

rg_KorvaneShuRuKuangLei::~rg_KorvaneShuRuKuangLei() {
    events_.detach();
    destroyWindow();
}

int32_t rg_KorvaneShuRuKuangLei::ShowModal(const WideText& content, const WideText& prompt,
                                           const WideText& caption, WideText* result,
                                           const WideText& builtInItems, const WideText& listCaption,
                                           const WideText& section) {
    // Numbers this showing; compared after the wait to see whether a later showing took over.
    const uint64_t showing = ++showings_;
    const bool viewOnly = result == nullptr;
    if (const auto standIn = AskInputBoxStandIn(caption.empty() ? DefaultInputBoxTitle(viewOnly) : caption,
                                                prompt, content, viewOnly)) {
        destroyWindow();
        confirmed = *standIn;
        resultText = content;
        if (confirmed && result) *result = resultText;
        return confirmed;
    }
    // Open destroys any open window first, so a nested call ends the outer call's wait.
    Open(content, prompt, caption, viewOnly, builtInItems, listCaption, section);
    const plat::Window window = controls_.form;
    InputBoxControls::WaitUntilGone(window);
    // A later showing replaced this one: its text belongs to that caller.
    if (showing != showings_) return 0;
    destroyWindow();
    if (confirmed && result) *result = resultText;
    return confirmed;
}

void rg_KorvaneShuRuKuangLei::Open(const WideText& content, const WideText& prompt, const WideText& caption,
                                   bool viewOnly, const WideText& builtInItems, const WideText& listCaption,
                                   const WideText& section) {
    // Reopening always replaces the current window and its list.
    destroyWindow();
    if (!createWindow()) return;
    controls_.prompt.setText(prompt);
    confirmed = 0;
    textArea_.SetText(content);
    initialText = viewOnly ? WideText() : content;
    controls_.form.setText(caption.empty() ? DefaultInputBoxTitle(viewOnly) : caption);
    controls_.applyMode(viewOnly);
    textArea_.SetReadOnly(viewOnly);
    // View-only gets the read-only colour and editable text the editable one.
    textArea_.SetBackColour(viewOnly ? InputBoxControls::ReadOnlyBackColour
                                     : InputBoxControls::EditableBackColour);
    // The colour comes with a style sheet, which resets the editor's font: set it again.
    textArea_.Setup();
    // The list is filled before Layout, which sizes the list only when it is visible.
    fillInstructionList(builtInItems, listCaption, section);
    Layout();
    controls_.form.show(true);
    controls_.form.bringToFront();
    textArea_.window().setFocus();
}

std::optional<WideText> rg_KorvaneShuRuKuangLei::EditedText() {
    // No text while the box is not open or is view-only; otherwise the text with the program's
    // line breaks.
    if (!controls_.exists() || textArea_.IsReadOnly()) return std::nullopt;
    return WithProgramLineBreaks(textArea_.GetText());
}

bool rg_KorvaneShuRuKuangLei::createWindow() {
    if (!controls_.create(this)) {
        destroyWindow();
        return false;
    }
    const plat::Window& form = controls_.form;
    // made collects every Create result, so one failure is checked once, after all were tried.
    bool made = textArea_.Create(form, px(5), px(62), px(480), px(184), InputBoxControls::TextAreaId,
                                 plat::style::Visible | plat::style::ThinBorder);
    made &= list_.Create(form, px(542), px(51), px(114), px(30), ListId);
    list_.SetItemIcon(541, 0);
    list_.SetItemIcon(542, 1);
    // The x values place the buttons as add, modify, delete from the left, the same order Layout
    // uses.
    const struct {
        rg_KorvaneAnNiu1& button;
        int x;
        int id;
        const char16_t* text;
    } listButtons[] = {
        {addButton_, 663, AddButtonId, u"添加"},
        {deleteButton_, 817, DeleteButtonId, u"删除"},
        {modifyButton_, 740, ModifyButtonId, u"修改"},
    };
    for (const auto& b : listButtons) {
        b.button.Destroy();
        b.button.SetText(b.text);
        b.button.ApplyTheme(ListButtonTheme);
        // Each button is destroyed, given its text and theme, then created again.
        made &= b.button.Create(form, px(b.x), px(51), px(70), px(30), b.id);
    }
    if (!made) {
        destroyWindow();
        return false;
    }

    EventReceiver* receiver = events_.get(this);
    controls_.okButton.BindClicked(&rg_KorvaneShuRuKuangLei::OnOk, receiver);
    controls_.cancelButton.BindClicked(&rg_KorvaneShuRuKuangLei::OnCancel, receiver);
    controls_.clearButton.BindClicked(&rg_KorvaneShuRuKuangLei::OnClear, receiver);
    controls_.pasteButton.BindClicked(&rg_KorvaneShuRuKuangLei::OnPaste, receiver);
    controls_.restoreButton.BindClicked(&rg_KorvaneShuRuKuangLei::OnRestore, receiver);
    addButton_.BindClicked(&rg_KorvaneShuRuKuangLei::OnAdd, receiver);
    deleteButton_.BindClicked(&rg_KorvaneShuRuKuangLei::OnDelete, receiver);
    modifyButton_.BindClicked(&rg_KorvaneShuRuKuangLei::OnModify, receiver);
    list_.BindSelectionChanged(&rg_KorvaneShuRuKuangLei::OnInstructionChosen, receiver);
    textArea_.FilesDropped.bind(&rg_KorvaneShuRuKuangLei::OnFilesDropped, receiver);

    // The created handler.
    controls_.measureCell(textMetrics);
    // Measured after every control exists, for Layout to use.
    controls_.fitToolRow();
    return true;
}

void rg_KorvaneShuRuKuangLei::destroyWindow() {
    textArea_.Destroy();
    list_.Destroy();
    addButton_.Destroy();
    deleteButton_.Destroy();
    modifyButton_.Destroy();
    controls_.destroy();
}

void rg_KorvaneShuRuKuangLei::fillInstructionList(const WideText& builtInItems, const WideText& listCaption,
                                                  const WideText& section) {
    rg_KorvaneAnNiu1* listButtons[] = {&addButton_, &deleteButton_, &modifyButton_};
    // Without built-in items the list is emptied and hidden with its buttons, and the section is
    // not read.
    if (builtInItems.empty()) {
        list_.Numbered = 0;
        list_.SetItemsText({});
        list_.window().show(false);
        for (rg_KorvaneAnNiu1* button : listButtons) button->window().show(false);
        return;
    }
    list_.Numbered = 1;
    list_.SetItemsText(builtInItems);
    if (!section.empty()) {
        // Kept for SaveInstructions; CurrentSection is set before GetText because the settings are
        // read per section.
        instructionSection = section;
        GlobalSettings.CurrentSection = section;
        storedInstructions = GlobalSettings.GetText(OwnInstructionsKey, {});
        // Stored own items go above the built-in ones, with a separator between.
        if (!storedInstructions.empty()) insertOwnItemsAtTop(SplitInstructionLines(storedInstructions), true);
    }
    // The list opens with no item selected.
    list_.SelectItem(-1);
    if (!listCaption.empty()) list_.SetCaption(listCaption);
    list_.window().show(true);
    for (rg_KorvaneAnNiu1* button : listButtons) button->window().show(true);
}

// Builds the new order in one list: own lines, an optional separator, then the existing items.
void rg_KorvaneShuRuKuangLei::insertOwnItemsAtTop(const TextArray& lines, bool withSeparator) {
    // One rebuild and one refresh, however many lines: a stored list may be long.
    ComboItems rebuilt;
    for (int i = 0; i < lines.count(); ++i)
        rebuilt.add(listItem(OwnInstructionItemText(lines[i]), OwnItemIcon));
    if (withSeparator) rebuilt.add(listItem(rg_KorvaneXiangMu::SeparatorText, NoIcon));
    for (int i = 0; i < list_.items.count(); ++i) rebuilt.add(*list_.items.at(i));
    // The selection stays on the item it was on.
    if (list_.SelectedIndex >= 0) list_.SelectedIndex += rebuilt.count() - list_.items.count();
    // The new list replaces the old one as a whole, then a single Refresh redraws it.
    static_cast<ComboItems&>(list_.items) = std::move(rebuilt);
    list_.Refresh(0);
}

int32_t rg_KorvaneShuRuKuangLei::selectedOwnItem() const {
    const int32_t selected = list_.GetSelectedIndex();
    const int32_t separator = list_.FindSeparator();
    // Only items above the separator count as the user's own; without a separator FindSeparator is
    // negative and nothing counts.
    return selected >= 0 && selected < separator ? selected : -1;
}

void rg_KorvaneShuRuKuangLei::tell(const WideText& message) {
    ShowMessageBox(message, InformationBox, InformationCaption, controls_.form);
}

void rg_KorvaneShuRuKuangLei::Layout() {
    if (!controls_.exists()) return;
    int upperBottom = controls_.layoutPrompt(textMetrics);
    // The list and its buttons take room only when shown; otherwise the editor follows the prompt
    // directly.
    if (list_.WindowExists() && list_.window().isVisible()) {
        const int promptWidth = controls_.prompt.window().clientRect().right;
        const int listTop = upperBottom + 5;
        const int addWidth = addButton_.window().clientRect().right;
        // Room for three buttons as wide as the add button, plus 5, is kept; example: prompt 600
        // and button 70 give 600 - 210 - 5 = 385.
        const int listWidth = std::max(0, promptWidth - 3 * addWidth - 5);
        list_.window().moveSize(5, listTop, listWidth, plat::KeepSize);
        // With the example, the buttons start at 5 + 385 + 7 = 397, then 466 and 535.
        int x = 5 + listWidth + 7;
        for (rg_KorvaneAnNiu1* button : {&addButton_, &modifyButton_, &deleteButton_}) {
            button->window().moveSize(x, listTop, plat::KeepSize, plat::KeepSize);
            // Each overlaps its left neighbour by one pixel, so the three read as one bar.
            x += button->window().clientRect().right - 1;
        }
        // The editor goes below the list, not below the prompt.
        upperBottom = listTop + list_.window().clientRect().bottom;
    }
    controls_.layoutLower(textArea_.window(), upperBottom);
}

void rg_KorvaneShuRuKuangLei::onResized(const plat::Window& window, int /*width*/, int /*height*/) {
    if (window == controls_.form) Layout();
}

bool rg_KorvaneShuRuKuangLei::onClosing(const plat::Window& /*window*/) {
    // As in the code box, mayClose decides from the current text, initialText and the read-only
    // state.
    return controls_.mayClose(textArea_.GetText(), initialText, textArea_.IsReadOnly());
}

int32_t rg_KorvaneShuRuKuangLei::OnOk(ObjectBase*, int32_t) {
    controls_.confirm(textArea_.GetText(), resultText, confirmed);
    return 0;
}

int32_t rg_KorvaneShuRuKuangLei::OnCancel(ObjectBase*, int32_t) {
    controls_.closeForm();
    return 0;
}

int32_t rg_KorvaneShuRuKuangLei::OnClear(ObjectBase*, int32_t) {
    textArea_.SetText({});
    return 0;
}

int32_t rg_KorvaneShuRuKuangLei::OnPaste(ObjectBase*, int32_t) {
    textArea_.SetText(GetClipboardText());
    return 0;
}

int32_t rg_KorvaneShuRuKuangLei::OnRestore(ObjectBase*, int32_t) {
    textArea_.SetText(initialText);
    return 0;
}

int32_t rg_KorvaneShuRuKuangLei::OnAdd(ObjectBase*, int32_t) {
    // Every line of the text becomes its own item at the top.
    const TextArray lines = SplitInstructionLines(textArea_.GetText());
    if (lines.count() == 0) {
        tell(u"指令为空，不能添加！");
        return 0;
    }
    // A separator is added only when none exists yet, so repeated adds share one separator.
    insertOwnItemsAtTop(lines, list_.FindSeparator() < 0);
    SaveInstructions();
    // The guard makes OnInstructionChosen skip the change caused by selecting the new item, so the
    // editor keeps its text; it is cleared here too in case no change event came.
    selectionGuard = 1;
    list_.SelectItem(0);
    selectionGuard = 0;
    return 0;
}

int32_t rg_KorvaneShuRuKuangLei::OnDelete(ObjectBase*, int32_t) {
    const int32_t item = selectedOwnItem();
    if (item < 0) {
        tell(u"请先选择一个你自己的添加的指令才能删除！");
        return 0;
    }
    list_.RemoveItem(item);
    SaveInstructions();
    // With no own items left after saving, the separator is removed as well.
    if (storedInstructions.empty()) list_.RemoveItem(list_.FindSeparator());
    return 0;
}

int32_t rg_KorvaneShuRuKuangLei::OnModify(ObjectBase*, int32_t) {
    const int32_t item = selectedOwnItem();
    if (item < 0) {
        tell(u"请先选择一个你自己的添加的指令才能修改！");
        return 0;
    }
    const TextArray lines = SplitInstructionLines(textArea_.GetText());
    if (lines.count() == 0) {
        tell(u"指令为空，不能修改！");
        return 0;
    }
    // Only the first line is used, and the item keeps its old label unless that line brings one.
    list_.SetItemText(item, ModifiedInstructionItemText(list_.GetItemText(item), lines[0]));
    SaveInstructions();
    return 0;
}

void rg_KorvaneShuRuKuangLei::SaveInstructions() {
    TextArray own;
    const int32_t separator = list_.FindSeparator();
    // Only the items above the separator are saved, with strict removal so just the own label is
    // cut.
    for (int32_t i = 0; i < separator; ++i) own.add(RemoveInstructionLabel(list_.GetItemText(i), true));
    storedInstructions = JoinTexts(own, u"\r\n", true);
    // The section is set again because GlobalSettings is shared and its current section may have
    // changed since the opening.
    GlobalSettings.CurrentSection = instructionSection;
    GlobalSettings.SetText(OwnInstructionsKey, storedInstructions);
}

int32_t rg_KorvaneShuRuKuangLei::OnInstructionChosen(ObjectBase*, int32_t) {
    // Consumes one change event after OnAdd's selection, and clears the guard.
    if (selectionGuard) {
        selectionGuard = 0;
        return 0;
    }
    // Shows the chosen item without any leading label, built-in or own, and puts focus back on the
    // editor.
    textArea_.SetText(RemoveInstructionLabel(list_.GetItemText(list_.GetSelectedIndex()), false));
    textArea_.window().setFocus();
    return 0;
}

int32_t rg_KorvaneShuRuKuangLei::OnFilesDropped(ObjectBase*, int32_t, const rg_KorvaneWenBenShuZuLei& paths) {
    // The dropped files replace the whole text.
    textArea_.SetText(CollectDroppedFiles(paths, u"*.*", controls_.form));
    return 0;
}
