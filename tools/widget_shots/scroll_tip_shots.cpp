// The scroll bar in its looks, heading labels in their line and guide modes, and tip boxes above a
// control and at a fixed place.
#include <memory>

#include "platform/application.h"
#include "platform/window.h"
#include "shot_registry.h"
#include "util/system_hooks.h"
#include "widgets/font_description.h"
#include "widgets/heading_label.h"
#include "widgets/scroll_bar.h"
#include "widgets/tip_box.h"
#include "widgets/window_helpers.h"

namespace {

// Design units to pixels.
int px(double design) {
    return plat::DesignToPixels(design);
}

// Places a 130 by 18 design-unit label with grey text; the scroll bar shot gives it ids 110 to
// 115, which stay clear of the bars' 10 to 17.
void caption(plat::Window& form, int x, int y, const WideText& text, int id) {
    plat::Window label = plat::Window::createChild(plat::WindowKind::Label, form, px(x), px(y), px(130),
                                                   px(18), id, plat::style::Visible, nullptr);
    label.setBackgroundColour(0xFFFFFF);
    label.setTextColour(0x404040);
    label.setFont(FontSpecFromDescription(u"微软雅黑, 9"));
    label.setText(text);
}

// One row of the scroll bar shot: the caption, the length and thickness in design units, the
// values given to Total, Maximum and Position, and, when hotPart is not 0, the part and pressed
// flag later passed to Refresh.
struct BarLook {
    const char16_t* name;
    int designLength;
    int designThickness;
    int total;
    int maximum;
    int position;
    int hotPart;
    int pressed;
};

const bool scrollBars = RegisterShot(
    {"scroll_bars", 470, 250, [](plat::Window& form, auto& keep) {
         // The scale is reset before any control is created, so every control in the shot measures
         // with the reset scale.
         ResetScaleByDpiForTesting();
         form.setBackgroundColour(0xFFFFFF);
         form.show(true);
         // Six horizontal bars, each 38 design units below the one before: y runs 10, 48, 86, 124,
         // 162, 200, with the caption at x 10 and the bar at x 110.
         const BarLook horizontal[] = {
             {u"长滑块", 300, 17, 20, 11, 4, 0, 0},       {u"短滑块", 300, 6, 0, 100, 30, 0, 0},
             {u"首端方框悬停", 300, 17, 20, 11, 1, 1, 0}, {u"首端方框按下", 300, 17, 20, 11, 1, 1, 1},
             {u"滑块悬停", 300, 17, 0, 40, 20, 3, 0},     {u"太短", 40, 17, 0, 100, 1, 0, 0},
         };
         // Each bar is paired with its look so the hot and pressed states can be applied after all
         // windows exist; the pointers point into horizontal and vertical, and both arrays last
         // until the final loop ends.
         std::vector<std::pair<std::shared_ptr<rg_KorvaneGunDongTiao1>, const BarLook*>> bars;
         int id = 10;
         int y = 10;
         for (const BarLook& look : horizontal) {
             caption(form, 10, y, look.name, 100 + id);
             auto bar = std::make_shared<rg_KorvaneGunDongTiao1>();
             bar->Total = look.total;
             bar->Maximum = look.maximum;
             bar->Position = look.position;
             bar->Create(form, px(110), px(y), px(look.designLength), px(look.designThickness), id++);
             bars.emplace_back(bar, &look);
             y += 38;
         }
         // Two vertical bars, 17 wide and 220 long, at x 425 and 450 without captions; Vertical is
         // set before Create.
         static const BarLook vertical[] = {{u"", 220, 17, 30, 20, 6, 0, 0},
                                            {u"", 220, 17, 0, 100, 60, 2, 1}};
         int x = 425;
         for (const BarLook& look : vertical) {
             auto bar = std::make_shared<rg_KorvaneGunDongTiao1>();
             bar->Vertical = 1;
             bar->Total = look.total;
             bar->Maximum = look.maximum;
             bar->Position = look.position;
             // For a vertical bar the thickness is passed as the width and the length as the
             // height.
             bar->Create(form, px(x), px(10), px(look.designThickness), px(look.designLength), id++);
             bars.emplace_back(bar, &look);
             x += 25;
         }
         // Hot and pressed looks last only until the next refresh, so they are drawn once the windows
         // settled.
         ProcessPendingMessages();
         // Only looks with a non-zero hotPart get a refresh: the horizontal rows with parts 1, 1
         // (pressed) and 3, and the second vertical bar with part 2, pressed.
         for (auto& [bar, look] : bars) {
             if (look->hotPart != 0) bar->Refresh(look->hotPart, look->pressed, 1);
             keep.push_back(bar);
         }
     }});

const bool headingLabels = RegisterShot(
    {"heading_labels", 480, 290, [](plat::Window& form, auto& keep) {
         ResetScaleByDpiForTesting();
         form.setBackgroundColour(0xFFFFFF);
         form.show(true);
         struct Look {
             const char16_t* text;
             int lineMode;
             int barWidth;
             int overLineToText;
             int guideMode;
             int textColour;
         };
         const Look looks[] = {
             {u"下划线", 0, 0, 0, -1, ColourDefault},      {u"上划线", 1, 0, 0, -1, ColourDefault},
             {u"上下两条线", 2, 0, 0, -1, ColourDefault},  {u"没有线", -1, 0, 0, -1, ColourDefault},
             {u"没有标记条", 0, -1, 0, -1, ColourDefault}, {u"上线止于文字", 2, 0, 1, -1, ColourDefault},
             {u"虚线引导线", -1, 5, 0, 0, ColourDefault},  {u"右侧引导线", 0, 0, 0, 1, ColourDefault},
             {u"自己的文字颜色", 0, 0, 0, -1, 0x008000},
         };
         int id = 10;
         for (const Look& look : looks) {
             // Nine labels on a three-column grid: label n = id - 10 goes to column n % 3 and row
             // n / 3, with cells 157 by 93 units apart; n = 8 lands at x 10 + 2 * 157 = 324, y 10
             // + 2 * 93 = 196.
             const int column = (id - 10) % 3;
             const int row = (id - 10) / 3;
             auto label = std::make_shared<rg_KorvaneBiaoQian3>();
             label->text = look.text;
             label->lineMode = look.lineMode;
             label->barWidth = look.barWidth;
             label->overLineToText = look.overLineToText;
             label->guideMode = look.guideMode;
             label->textColour = look.textColour;
             label->SetBackColour(0xFFFFFF);
             label->Create(form, px(10 + column * 157), px(10 + row * 93), px(148), px(84), id++);
             keep.push_back(label);
         }
     }});

// A long heading text stops before the menu button placed on the heading's row.
const bool headingLongText =
    RegisterShot({"heading_label_long_text", 480, 70, [](plat::Window& form, auto& keep) {
                      ResetScaleByDpiForTesting();
                      form.setBackgroundColour(0xFFFFFF);
                      form.show(true);
                      auto label = std::make_shared<rg_KorvaneBiaoQian3>();
                      WideText text = u"改变的标题：";
                      // The prefix, thirty repeats and a suffix make a text far wider than the
                      // 460-unit label.
                      for (int i = 0; i < 30; ++i) text += u"春天的故事";
                      label->text = text + u"(点击使用该标题)";
                      label->SetFont(u"微软雅黑, 11, 0, 0, 0, 0, 0");
                      label->SetBackColour(0xFFFFFF);
                      label->Create(form, px(10), px(10), px(460), px(50), 10);
                      keep.push_back(label);
                      // The menu box is a child of the label's own window and sits at x 440, 4
                      // units from the top, inside the heading's row.
                      plat::Window menu =
                          plat::Window::createChild(plat::WindowKind::Label, label->window(), px(440), px(4),
                                                    px(16), px(19), 11, plat::style::Visible, nullptr);
                      menu.setBackgroundColour(0xBC1D41);
                  }});

const bool tipBoxes = RegisterShot(
    {"tip_box", 560, 330, [](plat::Window& form, auto& keep) {
         ResetScaleByDpiForTesting();
         form.setBackgroundColour(0xFFFFFF);
         form.show(true);
         // The bordered label at y 270, near the form's bottom, is the control that the first tip
         // box is placed above.
         plat::Window button =
             plat::Window::createChild(plat::WindowKind::Label, form, px(40), px(270), px(120), px(34), 20,
                                       plat::style::Visible | plat::style::ThinBorder, nullptr);
         button.setBackgroundColour(0xEAFFEA);
         button.setTextColour(0x008000);
         button.setFont(FontSpecFromDescription(DefaultFontDescription));
         button.setText(u"  开始创作");
         auto above = std::make_shared<rg_KorvaneDiShiKuang>();
         above->ShowAboveControl(form, u"单击开始按当前设置创作文章。\r\n右击可以选择其他模式。", u"开始创作",
                                 button);
         auto fixed = std::make_shared<rg_KorvaneDiShiKuang>();
         // maxWidth is set before ShowAt, so the fixed tip is laid out with it; the box goes to
         // 270, 20 design units, with an empty second text.
         fixed->maxWidth = 230;
         fixed->ShowAt(
             form,
             u"这段提示比较长，放在固定的位置上，超过最大宽度时在任意两个字之间折行，数字12345也会被拆开。",
             u"", px(270), px(20));
         keep.push_back(above);
         keep.push_back(fixed);
     }});

}  // namespace
