#pragma once
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/window.h"
#include "util/byte_buffer.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/wide_text.h"

// The picture display window: a top-level, resizable window without children that shows one
// picture as its background, centred at its own size or shrunk to fit (never enlarged). The object
// lives with its owner; closing the window destroys only the window, and Create makes a new one.
class rg_XianShiTuPianChuangKouLei : public Generated<rg_XianShiTuPianChuangKouLei>,
                                     public plat::WindowListener {
public:
    static constexpr int DesignWidth = 766;
    static constexpr int DesignHeight = 456;

    // The window's caption, kept while no window exists.
    WideText caption;
    QUORELLA_OBJECT(rg_XianShiTuPianChuangKouLei, caption)

    rg_XianShiTuPianChuangKouLei() = default;
    // A copy takes the caption and the picture, never the other's window.
    rg_XianShiTuPianChuangKouLei(const rg_XianShiTuPianChuangKouLei& other);
    rg_XianShiTuPianChuangKouLei& operator=(const rg_XianShiTuPianChuangKouLei& other);
    ~rg_XianShiTuPianChuangKouLei() override;

    // Makes and shows the window without an owner at the default client size (as large as the work
    // area allows where that does not fit); false when it could not be made. An existing window is
    // destroyed first.
    bool Create();
    void Destroy();
    [[nodiscard]] bool WindowExists() const { return window_.exists(); }
    [[nodiscard]] const plat::Window& window() const { return window_; }
    // (int)(766 x DpiScale + 0.5) and (int)(456 x DpiScale + 0.5).
    [[nodiscard]] int DefaultWidth() const;
    [[nodiscard]] int DefaultHeight() const;

    void SetCaption(const WideText& text);
    [[nodiscard]] const WideText& GetCaption() const { return caption; }
    // The picture from file bytes (empty when they do not decode) or from a bitmap.
    void SetPicture(const ByteBuffer& bytes);
    void SetPicture(const plat::Bitmap& picture);
    [[nodiscard]] const plat::Bitmap& GetPicture() const { return picture_; }
    // Restored when minimised, raised and activated.
    void BringToFront();

protected:
    void onDestroyed(const plat::Window& window) override;

private:
    plat::Window window_;
    plat::Bitmap picture_;
    OwnEventReceiver events_;
};
