#pragma once
#include <cstdint>

#include "util/event_slot.h"
#include "util/layout_position.h"
#include "util/object_base.h"
#include "util/packed_text_array.h"
#include "util/wide_text.h"
#include "widgets/code_editor.h"
#include "windows/input_box_frame.h"

// The second text input box: the same window with the code editor as its text area (lines wrap
// at characters) and no instruction list. Ctrl+Enter in the editor acts as "确定". Each instance
// shows one text at a time.
class rg_KorvaneHuoHuaShuRuKuangLei : public Generated<rg_KorvaneHuoHuaShuRuKuangLei>,
                                      public plat::WindowListener {
public:
    WideText resultText;
    int32_t confirmed = 0;
    rg_KorvaneWeiZhiLei textMetrics;
    QUORELLA_OBJECT(rg_KorvaneHuoHuaShuRuKuangLei, resultText, confirmed, textMetrics)

    rg_KorvaneHuoHuaShuRuKuangLei() = default;
    ~rg_KorvaneHuoHuaShuRuKuangLei() override;
    rg_KorvaneHuoHuaShuRuKuangLei(const rg_KorvaneHuoHuaShuRuKuangLei&) = delete;
    rg_KorvaneHuoHuaShuRuKuangLei& operator=(const rg_KorvaneHuoHuaShuRuKuangLei&) = delete;

    // Shows the box until it is closed; 1 after "确定" (the text then written into the result),
    // else 0. Without a result the box is view-only. Returns 0 at once while this box is open.
    int32_t ShowModal(const WideText& content, const WideText& prompt, const WideText& caption,
                      WideText* result = nullptr);
    // The showing without the wait; false when the window is already open.
    bool Open(const WideText& content, const WideText& prompt, const WideText& caption, bool viewOnly);
    [[nodiscard]] bool WindowExists() const { return controls_.exists(); }
    void Layout();

    [[nodiscard]] InputBoxControls& controls() { return controls_; }
    [[nodiscard]] const plat::Window& form() const { return controls_.form; }
    [[nodiscard]] rg_KorvaneHuoHuaBianJiKuang1& textArea() { return textArea_; }

    int32_t OnOk(ObjectBase* sender, int32_t extra);
    int32_t OnCancel(ObjectBase* sender, int32_t extra);
    int32_t OnClear(ObjectBase* sender, int32_t extra);
    int32_t OnPaste(ObjectBase* sender, int32_t extra);
    int32_t OnRestore(ObjectBase* sender, int32_t extra);
    int32_t OnFilesDropped(ObjectBase* sender, int32_t extra, const rg_KorvaneWenBenShuZuLei& paths);
    int32_t OnKeyDown(ObjectBase* sender, int32_t extra, int32_t key, int32_t flags);

    void onResized(const plat::Window& window, int width, int height) override;
    bool onClosing(const plat::Window& window) override;

private:
    bool createWindow();
    void destroyWindow();
    // Replaces the whole text, also in a read-only editor (which refuses a plain set).
    void replaceText(const WideText& text);
    void setBackColour(plat::ColourRef colour);

    InputBoxControls controls_;
    rg_KorvaneHuoHuaBianJiKuang1 textArea_;
    WideText initialText_;
    OwnEventReceiver events_;
};

// Shows the text in a box of its own (see rg_KorvaneHuoHuaShuRuKuangLei::ShowModal).
int32_t ShowTextDialog(const WideText& content, const WideText& prompt, const WideText& caption,
                       WideText* result = nullptr);
