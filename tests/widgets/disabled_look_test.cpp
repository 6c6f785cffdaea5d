// Every owner-drawn control draws its disabled look while its window is disabled, by itself or with
// a window that holds it (a row of tools disabled with their editor), and its own look once enabled
// again; the state its owner set is left as it was. Offscreen, the rendered pixels read back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/bitmap.h"
#include "support/native_input.h"
#include "widgets/button.h"
#include "widgets/check_box.h"
#include "widgets/combo_box.h"
#include "widgets/heading_label.h"
#include "widgets/scroll_bar.h"

namespace {

using test_support::ShowActive;

int CountOf(const plat::Bitmap& picture, plat::ColourRef colour) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) count += picture.colourAt(x, y) == colour;
    return count;
}

bool SamePixels(const plat::Bitmap& a, const plat::Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.colourAt(x, y) != b.colourAt(x, y)) return false;
    return true;
}

// One kind of control: made on the holder, the colour only its enabled look shows (its text, its
// theme, its mark) and the grey its disabled look shows more of.
struct Kind {
    std::string name;
    std::function<std::unique_ptr<ControlFrame>(const plat::Window& holder)> make;
    plat::ColourRef enabledOnly;
    plat::ColourRef disabledGrey;
};

template <class Control>
std::unique_ptr<ControlFrame> Made(std::unique_ptr<Control> control, const plat::Window& holder, int width,
                                   int height) {
    EXPECT_TRUE(control->Create(holder, 4, 4, width, height, 9));
    return control;
}

std::vector<Kind> Kinds() {
    return {
        {"text button",
         [](const plat::Window& holder) {
             auto b = std::make_unique<rg_KorvaneAnNiu1>();
             b->SetText(u"确定");
             return Made(std::move(b), holder, 90, 30);
         },
         0x000000, 0xC0C0C0},
        {"themed button with an icon (the tool row's)",
         [](const plat::Window& holder) {
             auto b = std::make_unique<rg_KorvaneAnNiu1>();
             b->SetText(u"配图");
             b->SetIconResource(504);
             b->ApplyTheme(0xFF8800);
             return Made(std::move(b), holder, 138, 30);
         },
         0xFF8800, 0xC0C0C0},
        {"icon-only button",
         [](const plat::Window& holder) {
             auto b = std::make_unique<rg_KorvaneAnNiu1>();
             b->SetIconResource(503);
             b->ApplyTheme(0xFF8800);
             return Made(std::move(b), holder, 25, 30);
         },
         0xFF8800, 0xC0C0C0},
        {"check box, checked (源代码)",
         [](const plat::Window& holder) {
             auto box = std::make_unique<rg_KorvaneXuanZhongKuang9>();
             box->SetText(u"源代码");
             box->checked = 1;
             return Made(std::move(box), holder, 90, 30);
         },
         0x6666FF, 0xC0C0C0},
        {"combo box",
         [](const plat::Window& holder) {
             auto combo = std::make_unique<rg_KorvaneZuGeKuang1>();
             combo->SetCaption(u"创作类型");
             combo->SetItemsText(u"文章\r\n小说");
             combo->SelectItem(0);
             return Made(std::move(combo), holder, 160, 30);
         },
         0xC06000, 0x808080},
        {"heading label",
         [](const plat::Window& holder) {
             auto label = std::make_unique<rg_KorvaneBiaoQian3>();
             label->SetText(u"开始创作");
             label->textColour = 0x0000C0;
             return Made(std::move(label), holder, 160, 40);
         },
         0x0000C0, 0x808080},
        {"scroll bar",
         [](const plat::Window& holder) {
             auto bar = std::make_unique<rg_KorvaneGunDongTiao1>();
             bar->Vertical = 1;
             auto made = Made(std::move(bar), holder, 17, 120);
             auto& created = static_cast<rg_KorvaneGunDongTiao1&>(*made);
             created.MeasureTrack();
             created.Refresh(0, 0, 1);
             return made;
         },
         0xB99D7F, 0xC0C0C0},
    };
}

struct DisabledLook : ::testing::Test {
    plat::Window form;
    void SetUp() override {
        plat::SetDpiScaleForTesting(1.0);
        form = plat::Window::createForm(400, 300, nullptr);
        ASSERT_TRUE(ShowActive(form));
    }
    void TearDown() override {
        form.destroy();
        plat::SetDpiScaleForTesting(0);
    }
};

}  // namespace

// For each kind: disabled with the window that holds it, by itself, and enabled again.
TEST_F(DisabledLook, EveryControlDrawsItsDisabledLookWhileDisabled) {
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        plat::Window holder = plat::Window::createChild(plat::WindowKind::Container, form, 0, 0, 300, 200, 3,
                                                        plat::style::Visible, nullptr);
        std::unique_ptr<ControlFrame> control = kind.make(holder);
        const plat::Bitmap enabled = control->surface().capture();
        ASSERT_GT(CountOf(enabled, kind.enabledOnly), 0) << "the enabled look's own colour";

        holder.enable(false);
        const plat::Bitmap withHolder = control->surface().capture();
        EXPECT_EQ(CountOf(withHolder, kind.enabledOnly), 0) << "disabled with its holder";
        EXPECT_GT(CountOf(withHolder, kind.disabledGrey), CountOf(enabled, kind.disabledGrey) + 20)
            << "disabled with its holder";
        EXPECT_EQ(control->visualState, StateNormal) << "the owner's state is kept";

        holder.enable(true);
        EXPECT_TRUE(SamePixels(control->surface().capture(), enabled)) << "enabled again";

        control->window().enable(false);
        const plat::Bitmap byItself = control->surface().capture();
        EXPECT_TRUE(SamePixels(byItself, withHolder)) << "disabled by itself";
        control->window().enable(true);
        EXPECT_TRUE(SamePixels(control->surface().capture(), enabled)) << "enabled again";

        control.reset();
        holder.destroy();
    }
}

// A disabled icon without a picture of its own is the normal one in grey: every coloured pixel
// loses its colour, transparency and the colour key stay.
TEST(DisabledIcon, GreysEveryPixelButTheKey) {
    plat::Bitmap icon(3, 1);
    icon.setPixel(0, 0, 0xFFFF0000u);  // opaque red
    icon.setPixel(1, 0, 0x00000000u);  // transparent
    icon.setPixel(2, 0, 0xFF00FF00u);  // the key, green
    const plat::Bitmap grey = DeriveDisabledIcon(icon, 0x00FF00);
    const uint32_t red = grey.pixel(0, 0);
    EXPECT_EQ(red >> 24, 0xFFu);
    EXPECT_EQ((red >> 16) & 0xFF, red & 0xFF);
    EXPECT_EQ((red >> 8) & 0xFF, red & 0xFF);
    EXPECT_GE(red & 0xFF, 128u);
    EXPECT_EQ(grey.pixel(1, 0) >> 24, 0u);
    EXPECT_EQ(grey.pixel(2, 0), 0xFF00FF00u);
}
