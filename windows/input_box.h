#pragma once
#include <cstdint>
#include <optional>

#include "util/containers.h"
#include "util/event_slot.h"
#include "util/layout_position.h"
#include "util/object_base.h"
#include "util/packed_text_array.h"
#include "util/wide_text.h"
#include "widgets/combo_box.h"
#include "widgets/rich_edit.h"
#include "windows/input_box_frame.h"

// The label every instruction of the user's own carries in the list.
inline const WideText OwnInstructionLabel = u"【自定义】";
// The settings key (in the caller's section) that holds the user's instructions.
inline const WideText OwnInstructionsKey = u"自定义";

// The lines of an instruction text: split at every "\r" and "\n", trimmed, empty pieces dropped.
[[nodiscard]] TextArray SplitInstructionLines(const WideText& text);
// The list item of one of the user's lines: "【自定义】" + line, or the line itself when it begins
// with "【".
[[nodiscard]] WideText OwnInstructionItemText(const WideText& line);
// Removes a leading label ("【" through the first "】") from an item text. The strict form removes
// it only from items that carry "【自定义】", so a user's own line that begins with "【" stays whole.
[[nodiscard]] WideText RemoveInstructionLabel(const WideText& itemText, bool strict);
// What "修改" makes of the item `oldItemText` and the first line of the new text.
[[nodiscard]] WideText ModifiedInstructionItemText(const WideText& oldItemText, const WideText& firstLine);

// The text input box: a prompt above a text area, the editing tool row, "确定" and a cancel button,
// and optionally a list of instructions to which the user adds their own, kept in the settings
// under "自定义" of the caller's section. The program has one (SharedInputBox); its window exists
// only while a showing runs.
class rg_KorvaneShuRuKuangLei : public Generated<rg_KorvaneShuRuKuangLei>, public plat::WindowListener {
public:
    static constexpr int ListId = 112;
    static constexpr int AddButtonId = 113;
    static constexpr int DeleteButtonId = 114;
    static constexpr int ModifyButtonId = 115;
    static constexpr int32_t ListButtonTheme = 0x004488;

    WideText storedInstructions;
    WideText instructionSection;
    WideText resultText;
    int32_t confirmed = 0;
    rg_KorvaneWeiZhiLei textMetrics;
    WideText initialText;
    int32_t selectionGuard = 0;
    QUORELLA_OBJECT(rg_KorvaneShuRuKuangLei, storedInstructions, instructionSection, resultText, confirmed,
                    textMetrics, initialText, selectionGuard)

    rg_KorvaneShuRuKuangLei() = default;
    ~rg_KorvaneShuRuKuangLei() override;
    rg_KorvaneShuRuKuangLei(const rg_KorvaneShuRuKuangLei&) = delete;
    rg_KorvaneShuRuKuangLei& operator=(const rg_KorvaneShuRuKuangLei&) = delete;

    // Shows the box and returns 1 when the user confirmed with "确定", else 0. Without a result
    // the box is view-only; with one, the confirmed text is written into it. Empty items: no
    // instruction list. A showing that a later call replaced returns 0 and leaves its result alone.
    int32_t ShowModal(const WideText& content, const WideText& prompt, const WideText& caption,
                      WideText* result = nullptr, const WideText& builtInItems = {},
                      const WideText& listCaption = {}, const WideText& section = {});
    // What ShowModal does up to the wait: the window stays open when this returns.
    void Open(const WideText& content, const WideText& prompt, const WideText& caption, bool viewOnly,
              const WideText& builtInItems = {}, const WideText& listCaption = {},
              const WideText& section = {});
    [[nodiscard]] bool WindowExists() const { return controls_.exists(); }
    // While an editable showing is open: its text as "确定" would give it (the program's line breaks).
    [[nodiscard]] std::optional<WideText> EditedText();
    void Layout();

    [[nodiscard]] InputBoxControls& controls() { return controls_; }
    [[nodiscard]] const plat::Window& form() const { return controls_.form; }
    [[nodiscard]] rg_KorvaneChaoJiBianJiKuang1& textArea() { return textArea_; }
    [[nodiscard]] rg_KorvaneZuGeKuang1& instructionList() { return list_; }
    [[nodiscard]] rg_KorvaneAnNiu1& addButton() { return addButton_; }
    [[nodiscard]] rg_KorvaneAnNiu1& deleteButton() { return deleteButton_; }
    [[nodiscard]] rg_KorvaneAnNiu1& modifyButton() { return modifyButton_; }

    // Button handlers.
    int32_t OnOk(ObjectBase* sender, int32_t extra);
    int32_t OnCancel(ObjectBase* sender, int32_t extra);
    int32_t OnClear(ObjectBase* sender, int32_t extra);
    int32_t OnPaste(ObjectBase* sender, int32_t extra);
    int32_t OnRestore(ObjectBase* sender, int32_t extra);
    int32_t OnAdd(ObjectBase* sender, int32_t extra);
    int32_t OnDelete(ObjectBase* sender, int32_t extra);
    int32_t OnModify(ObjectBase* sender, int32_t extra);
    int32_t OnInstructionChosen(ObjectBase* sender, int32_t extra);
    int32_t OnFilesDropped(ObjectBase* sender, int32_t extra, const rg_KorvaneWenBenShuZuLei& paths);
    // The instructions above the separator, labels removed, into the settings.
    void SaveInstructions();

    void onResized(const plat::Window& window, int width, int height) override;
    bool onClosing(const plat::Window& window) override;

private:
    bool createWindow();
    void destroyWindow();
    void fillInstructionList(const WideText& builtInItems, const WideText& listCaption,
                             const WideText& section);
    // Puts the lines' items (and the separator when `withSeparator`) at the top, in their order.
    void insertOwnItemsAtTop(const TextArray& lines, bool withSeparator);
    // The selected item when it is one of the user's own (above the first separator), else -1.
    [[nodiscard]] int32_t selectedOwnItem() const;
    void tell(const WideText& message);

    InputBoxControls controls_;
    rg_KorvaneChaoJiBianJiKuang1 textArea_;
    rg_KorvaneZuGeKuang1 list_;
    rg_KorvaneAnNiu1 addButton_;
    rg_KorvaneAnNiu1 deleteButton_;
    rg_KorvaneAnNiu1 modifyButton_;
    OwnEventReceiver events_;
    // Counts the showings, so that a replaced one can tell.
    uint64_t showings_ = 0;
};

// The one text input box of the process.
[[nodiscard]] rg_KorvaneShuRuKuangLei& SharedInputBox();
