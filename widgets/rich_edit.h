#pragma once
#include <cstdint>
#include <optional>

#include "platform/text_editors.h"
#include "platform/window.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/packed_text_array.h"
#include "util/wide_text.h"
#include "widgets/popup_menus.h"

// The rich edit used as a plain-text input box: the program's font and its own right-click menu.
// The text, read-only state and background colour set before Create are applied when the window
// is made.
class rg_KorvaneChaoJiBianJiKuang1 : public Generated<rg_KorvaneChaoJiBianJiKuang1>,
                                     public plat::WindowListener {
public:
    rg_ChaoJiBianJiKuangYouJianCaiChanLei menu;
    QUORELLA_OBJECT(rg_KorvaneChaoJiBianJiKuang1)

    // handler(target, edit, extra, paths): files were dropped on the edit.
    EventSlot<const rg_KorvaneWenBenShuZuLei&> FilesDropped;
    // handler(target, edit, extra, key code, modifier flags) on a key press; a non-zero result keeps
    // the key from the edit.
    EventSlot<int32_t, int32_t> KeyDown;

    rg_KorvaneChaoJiBianJiKuang1() { Setup(); }
    // A copy shares the menu; it has no window and no bindings.
    rg_KorvaneChaoJiBianJiKuang1(const rg_KorvaneChaoJiBianJiKuang1& other);
    rg_KorvaneChaoJiBianJiKuang1& operator=(const rg_KorvaneChaoJiBianJiKuang1& other);
    ~rg_KorvaneChaoJiBianJiKuang1() override;

    // Sets the program's font, applied when the window is made.
    void Setup();
    bool Create(const plat::Window& parent, int x, int y, int width, int height, int id,
                uint32_t styleBits = plat::style::Visible);
    void Destroy();
    void CopyFrom(rg_KorvaneChaoJiBianJiKuang1& other);
    [[nodiscard]] bool WindowExists() const { return edit_.window().exists(); }
    [[nodiscard]] plat::Window& window() { return edit_.window(); }
    [[nodiscard]] const plat::Window& window() const { return edit_.window(); }
    [[nodiscard]] plat::RichEdit& edit() { return edit_; }

    [[nodiscard]] WideText GetText() const;
    void SetText(const WideText& text);
    void SetReadOnly(bool readOnly);
    [[nodiscard]] bool IsReadOnly() const;
    void SetBackColour(plat::ColourRef colour);
    // The font description the window gets.
    [[nodiscard]] const WideText& FontDescription() const { return font_; }

    void ShowMenu();
    void OnMenuCommand(int commandId);

protected:
    bool onMouse(const plat::Window& window, const plat::MouseEvent& event) override;
    bool onKey(const plat::Window& window, const plat::KeyEvent& event) override;
    void onFilesDropped(const plat::Window& window, const std::vector<WideText>& paths) override;

private:
    plat::RichEdit edit_;
    WideText font_;
    std::optional<WideText> pendingText_;
    bool readOnly_ = false;
    std::optional<plat::ColourRef> backColour_;
};
