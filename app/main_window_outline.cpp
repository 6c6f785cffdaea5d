// The outline step: the outline from the model as editable rows, and the rows' own buttons.
#include <algorithm>
#include <initializer_list>
#include <unordered_set>
#include <vector>

#include "app/main_window.h"
#include "app/outline_rows.h"
#include "creation/outline.h"
#include "platform/application.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "util/escapes.h"
#include "util/paced_message_pump.h"
#include "util/pattern_list.h"

namespace {

// Keeps windows out of reach of the mouse and keys while it lives, then gives each back the state
// it had.
class DisabledWhile {
public:
    // Only windows that exist and are not already disabled are recorded, so the destructor
    // re-enables just these and a window disabled beforehand stays disabled.
    explicit DisabledWhile(std::initializer_list<plat::Window> windows) {
        for (const plat::Window& window : windows) {
            if (!window.exists() || (window.styleBits() & plat::style::Disabled) != 0) continue;
            windows_.push_back(window);
            windows_.back().enable(false);
        }
    }
    // Runs on every way out of the owning scope, early returns included, so no window is left
    // disabled.
    ~DisabledWhile() {
        for (plat::Window& window : windows_) window.enable(true);
    }
    // Not copyable: a copy would enable the same windows a second time when it ends.
    DisabledWhile(const DisabledWhile&) = delete;
    DisabledWhile& operator=(const DisabledWhile&) = delete;

private:
    std::vector<plat::Window> windows_;
};

// The windows whose outline step is building rows; it pumps messages meanwhile, and a row button
// then does nothing, so that the arrays stay as the loop builds them.
std::unordered_set<const rg_ZhuChuangKouLei*>& windowsBuildingRows() {
    // A function-local static, so one set serves every window, each tracked by its own pointer;
    // EditOutline checks it before acting on a row button.
    static std::unordered_set<const rg_ZhuChuangKouLei*> windows;
    return windows;
}

// Marks a window as building rows for as long as it lives; the mark goes on destruction, also when
// the build returns early because the container went away. The set holds a window once, so the
// mark is not counted.
class BuildingRows {
public:
    explicit BuildingRows(const rg_ZhuChuangKouLei* window) : window_(window) {
        windowsBuildingRows().insert(window_);
    }
    ~BuildingRows() { windowsBuildingRows().erase(window_); }
    BuildingRows(const BuildingRows&) = delete;
    BuildingRows& operator=(const BuildingRows&) = delete;

private:
    const rg_ZhuChuangKouLei* window_;
};

}  // namespace

// The three boxes go in a fixed order (word count, paragraphs, sub-paragraphs), each with its
// caption, text and selected index.
WideText rg_ZhuChuangKouLei::JoinArticleRequirements() {
    std::vector<ArticleRequirementOption> options;
    for (const rg_KorvaneZuGeKuang1* box : {&WordCountBox, &ParagraphsBox, &SubParagraphsBox})
        options.push_back({box->GetCaption(), box->GetText(), box->GetSelectedIndex()});
    return JoinArticleRequirementOptions(options);
}

// The button's text is the step's state: only the idle text starts a run; during the request it
// shows the busy text, while the rows are built the listing text, and the idle text again at the
// end.
int32_t rg_ZhuChuangKouLei::GenerateOutline(ObjectBase* sender, int32_t /*mode*/) {
    if (sender != &OutlineButton) return 0;
    rg_KorvaneAnNiu1& button = OutlineButton;
    if (button.GetText() != OutlineButtonText) {
        PlayResourceSound(SoundStillRunning);
        return 0;
    }
    const WideText title = MainTitleBox.GetText();
    if (title.empty()) {
        PlayResourceSound(SoundFailure);
        ShowInformation(u"主标题不能为空！");
        return 0;
    }
    const WideText model = ModelBox.GetText();
    // A model whose name matches the weak keywords is asked about once: insert(...).second is true
    // only on the first time the model is seen.
    if (MatchKeywords(model, WeakOutlineModelKeywords, 0) != 0 && WarnedOutlineModels.insert(model).second) {
        WideText shown = model;
        // Only the shown name loses its first parenthesized part; the set keeps the full name.
        RemoveFirstParenthesized(shown);
        const int choice = ShowMessageBox(shown + WeakOutlineModelQuestion,
                                          plat::message_box::OkCancel | plat::message_box::IconInformation,
                                          InformationCaption);
        if (choice != plat::message_box::IdOk) {
            // Asked again next time.
            WarnedOutlineModels.erase(model);
            return 0;
        }
    }

    // RequestText and the row build can pump messages, so the form may be destroyed meanwhile; a
    // form that existed before and is gone after ends the step without touching the controls.
    const bool hadForm = window().exists();
    button.SetText(OutlineButtonBusyText);
    // The reference document goes into the prompt only when the check box is ticked and the
    // document is not empty.
    const bool useReference = RequirementsUseReferenceCheck.checked != 0 && !ReferenceDocument.empty();
    const WideText prompt = BuildOutlinePrompt(title, RequirementsBox.GetText(), JoinArticleRequirements(),
                                               useReference ? ReferenceDocument : WideText());
    WideText message;
    const WideText answer = RequestText(prompt, std::nullopt, {}, {}, message);
    if (hadForm && !window().exists()) return 0;
    button.SetText(OutlineButtonListingText);
    // An empty answer is a failure: the panel's caption carries the message as well as the box.
    if (answer.empty()) {
        CreationPanel.SetText(u"开始创作：" + message);
        PlayResourceSound(SoundFailure);
        ShowInformation(message, u"生成大纲失败");
    } else {
        CreationPanel.SetText(u"开始创作");
        BuildOutlineRows(ParseOutlineAnswer(answer, title, AllowDescriptionsCheck.checked != 0));
        if (hadForm && !window().exists()) return 0;
        PlayResourceSound(SoundFinished);
    }
    button.SetText(OutlineButtonText);
    return 0;
}

// The three arrays are parallel, one entry per row: surplus rows are destroyed from the end, and
// missing entries are added as objects without windows.
void rg_ZhuChuangKouLei::BuildOutlineRows(const TextArray& markedLines) {
    const int n = markedLines.count();
    // Rows that have windows are reused; the rest go with theirs, new ones start without.
    while (OutlineValueBoxes.count() > n) DestroyOutlineRow(OutlineValueBoxes.count() - 1);
    while (OutlineValueBoxes.count() < n) {
        OutlineValueBoxes.add(rg_KorvaneZuGeKuang1{});
        OutlineAddButtons.add(rg_KorvaneAnNiu1{});
        OutlineDeleteButtons.add(rg_KorvaneAnNiu1{});
    }
    OutlineScrollBox.Container = OutlineContainer.window();

    // The geometry of LayoutOutlineRows, so that new rows are created where they end up.
    const auto [h, step, total, clientW, bar, indentStep] = MeasureOutlineRows(n);
    // A negative row height gives buttons of size 0 rather than a negative size.
    const int side = std::max(0, h);

    const plat::Window container = OutlineContainer.window();
    constexpr int RowId = 65535;
    // A long outline takes a while: the window keeps answering between rows, but the row buttons
    // and the add-row button do nothing until the arrays are complete.
    PacedMessagePump pump;
    // Both guards last to the end of the function, also across the early returns inside the loops.
    const DisabledWhile addRowDisabled{AddOutlineRowButton.window()};
    const BuildingRows building(this);
    for (int i = 0; i < n; ++i) {
        // Each pump step can destroy the container; the loop then stops before touching any row.
        pump.step();
        if (!container.exists()) return;
        const OutlineRowFields fields = ReadMarkedLine(markedLines[i]);
        rg_KorvaneZuGeKuang1& box = *OutlineValueBoxes.get(i);
        rg_KorvaneAnNiu1& add = *OutlineAddButtons.get(i);
        rg_KorvaneAnNiu1& remove = *OutlineDeleteButtons.get(i);
        // A row counts as new only when its box has no window yet; a reused row only has its
        // contents updated and skips creation.
        const bool isNew = !box.WindowExists();
        if (isNew) {
            box.SetMode(1);
            box.HideDropDownButton();
        }
        box.textTag = fields.kindMark;
        box.integerTag = fields.level;
        box.SetCaption(OutlineLevelLabel(fields.kindMark, fields.level));
        // The list is emptied and refilled with the single line's text, then selected, so the box
        // shows that text.
        box.items.clear();
        box.groupNames.clear();
        box.AddItem(fields.text, {});
        box.SelectItem(0);
        if (!isNew) continue;
        // Built hidden at its final place and shown once every row is there, so the list does not flicker.
        const int indent = (fields.level - 1) * indentStep;
        const int left = indent;
        const int top = i * step;
        // The box leaves room for two button columns and the scroll bar. With clientW 400, h 24,
        // bar 17 and level 1, it is 400 − 48 − 17 = 335 wide, never below 0.
        const int width = std::max(0, clientW - 2 * h - bar - indent);
        box.Create(container, left, top, width, h, RowId);
        box.window().show(false);
        add.SetIconResource(OutlineAddIcon);
        remove.SetIconResource(OutlineDeleteIcon);
        for (rg_KorvaneAnNiu1* rowButton : {&add, &remove}) {
            // The row buttons report to the form's general click handlers, which reach
            // EditOutline.
            rowButton->Clicked.bind(&rg_ZhuChuangKouLei::OnClickEvent, formReceiver());
            rowButton->RightClicked.bind(&rg_ZhuChuangKouLei::OnRightClickEvent, formReceiver());
        }
        // The add button starts one pixel inside the box's right edge, and the remove button
        // starts h − 1 further on, so the three pieces overlap by a pixel each.
        add.Create(container, left + width - 1, top, side, side, RowId);
        add.window().show(false);
        add.SetTip(u"添加。右击添加子级。");
        remove.Create(container, left + width + h - 2, top, side, side, RowId);
        remove.window().show(false);
        remove.SetTip(u"删除。右击删除所有。");
    }
    // Moves the reused rows and sizes the container; the new ones are already in place.
    LayoutOutlineRows();
    // Second pass: every row is shown only once all are created and laid out.
    for (int i = 0; i < n; ++i) {
        pump.step();
        if (!container.exists()) return;
        OutlineValueBoxes.get(i)->window().show(true);
        OutlineAddButtons.get(i)->window().show(true);
        OutlineDeleteButtons.get(i)->window().show(true);
    }
    OutlineScrollBox.window().show(true);
    // The outline replaces the editor; the add-row button is shown only for an empty outline.
    plat::Window(ArticleEditor.window()).show(false);
    if (AddOutlineRowButton.WindowExists()) AddOutlineRowButton.window().show(n == 0);
}

void rg_ZhuChuangKouLei::DestroyOutlineRow(int32_t row) {
    // An index outside the rows is ignored; otherwise the windows are destroyed, then the same
    // index is removed from all three arrays so they stay parallel.
    if (row < 0 || row >= OutlineValueBoxes.count()) return;
    OutlineValueBoxes.get(row)->Destroy();
    OutlineAddButtons.get(row)->Destroy();
    OutlineDeleteButtons.get(row)->Destroy();
    OutlineValueBoxes.removeAt(row);
    OutlineAddButtons.removeAt(row);
    OutlineDeleteButtons.removeAt(row);
}

int32_t rg_ZhuChuangKouLei::EditOutline(ObjectBase* sender, int32_t mode) {
    // Row buttons do nothing while this window is still building rows.
    if (windowsBuildingRows().count(this) != 0) return 0;
    const int n = OutlineValueBoxes.count();
    for (int i = 0; i < n; ++i) {
        if (sender == OutlineAddButtons.get(i)) {
            const rg_KorvaneZuGeKuang1& box = *OutlineValueBoxes.get(i);
            int32_t level = box.integerTag;
            const WideText kindMark = box.textTag;
            int j = i + 1;
            while (j < n && OutlineValueBoxes.get(j)->integerTag > level) ++j;
            // Mode 1 (the right-click) adds a child one level deeper; rows marked "-" cannot have
            // children.
            if (mode == 1) {
                if (kindMark == u"-") {
                    PlayResourceSound(SoundFailure);
                    ShowInformation(u"描述不能添加子级。");
                    return 0;
                }
                ++level;
            }
            SetOutlineRow(j, kindMark, level, i);
            // A new row is added to be typed into.
            OutlineValueBoxes.get(j)->FocusEditPart();
            return 0;
        }
        if (sender == OutlineDeleteButtons.get(i)) {
            // Mode 1 removes every row; otherwise row i goes together with the deeper rows after
            // it. With levels [1, 2, 3, 1] and i = 0, rows 0 to 2 go.
            if (mode == 1) {
                while (OutlineValueBoxes.count() > 0) DestroyOutlineRow(OutlineValueBoxes.count() - 1);
            } else {
                const int32_t level = OutlineValueBoxes.get(i)->integerTag;
                do {
                    DestroyOutlineRow(i);
                } while (i < OutlineValueBoxes.count() && OutlineValueBoxes.get(i)->integerTag > level);
            }
            LayoutOutlineRows();
            return 0;
        }
    }
    return 0;
}
