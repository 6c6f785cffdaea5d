/*
 * Keeps a caption and a picture on the object and copies them onto a top-level picture form
 * whenever one exists. Create destroys any old form, makes a new one at the default size and
 * pushes the stored caption and picture onto it. The setters store first and touch the form only
 * if it exists. onDestroyed drops the handle when the form goes away by itself, so WindowExists
 * turns false and the next Create starts afresh.
 */
#include "pictures/picture_display_window.h"

#include "platform/application.h"
#include "platform/picture_form.h"

rg_XianShiTuPianChuangKouLei::rg_XianShiTuPianChuangKouLei(const rg_XianShiTuPianChuangKouLei& other)
    : Generated(), plat::WindowListener(), caption(other.caption), picture_(other.picture_) {}

// Goes through the setters, so a window this object already shows takes the other's caption and
// picture at once; this object's own window is kept.
rg_XianShiTuPianChuangKouLei& rg_XianShiTuPianChuangKouLei::operator=(
    const rg_XianShiTuPianChuangKouLei& other) {
    if (this != &other) {
        SetCaption(other.caption);
        SetPicture(other.picture_);
    }
    return *this;
}

rg_XianShiTuPianChuangKouLei::~rg_XianShiTuPianChuangKouLei() {
    events_.detach();
    Destroy();
}

int rg_XianShiTuPianChuangKouLei::DefaultWidth() const {
    return plat::DesignToPixels(DesignWidth);
}
int rg_XianShiTuPianChuangKouLei::DefaultHeight() const {
    return plat::DesignToPixels(DesignHeight);
}

bool rg_XianShiTuPianChuangKouLei::Create() {
    Destroy();
    window_ = plat::CreatePictureForm(DefaultWidth(), DefaultHeight(), this);
    if (!window_.exists()) return false;
    window_.setText(caption);
    window_.setBackgroundColour(0xF0F0F0);
    plat::SetBackgroundPicture(window_, picture_);
    window_.show(true);
    window_.bringToFront();
    return true;
}

void rg_XianShiTuPianChuangKouLei::Destroy() {
    if (window_.exists()) {
        // The listener is removed first so that this destruction is not reported back through
        // onDestroyed; window_ is cleared below instead.
        window_.setListener(nullptr);
        window_.destroy();
    }
    window_ = {};
}

void rg_XianShiTuPianChuangKouLei::SetCaption(const WideText& text) {
    caption = text;
    if (window_.exists()) window_.setText(caption);
}

void rg_XianShiTuPianChuangKouLei::SetPicture(const ByteBuffer& bytes) {
    SetPicture(plat::Bitmap::decode(bytes));
}

void rg_XianShiTuPianChuangKouLei::SetPicture(const plat::Bitmap& picture) {
    picture_ = picture;
    if (window_.exists()) plat::SetBackgroundPicture(window_, picture_);
}

void rg_XianShiTuPianChuangKouLei::BringToFront() {
    if (window_.exists()) window_.bringToFront();
}

void rg_XianShiTuPianChuangKouLei::onDestroyed(const plat::Window& window) {
    if (window == window_) window_ = {};
}
