// Buttons and check boxes in every visual state: rows of kinds, columns of states.
#include <memory>

#include "platform/application.h"
#include "shot_registry.h"
#include "widgets/button.h"
#include "widgets/check_box.h"
#include "widgets/font_description.h"

namespace {

// Every position and size in this file is written in design units and converted here, so the grids
// scale with the display.
int px(double design) {
    return plat::DesignToPixels(design);
}

// Labels are a fixed 20 design units tall and share the button-face background with the forms.
// Their ids start at 900 and 950, clear of the control ids, which run from 1 to 36 for buttons and
// 1 to 24 for check boxes.
void label(plat::Window& form, int x, int y, int width, int id, const WideText& text) {
    plat::Window l = plat::Window::createChild(plat::WindowKind::Label, form, px(x), px(y), px(width), px(20),
                                               id, plat::style::Visible, nullptr);
    l.setBackgroundColour(plat::SystemColour(plat::ColourButtonFace));
    l.setFont(FontSpecFromDescription(u"微软雅黑, 9, 0, 0, 0, 0, 0"));
    l.setText(text);
}

// The button grid uses six of these columns, and the check box grid uses all eight.
enum Column { Normal, Hover, Pressed, Disabled, Checked, CheckedHover, DisabledChecked, Focused };

// Puts a control into the look of a column after it was shown.
void showAs(rg_KorvaneAnNiu1& control, Column column) {
    switch (column) {
        case Hover:
            control.visualState = StateHover;
            break;
        case Pressed:
            control.visualState = StatePressed;
            break;
        case Disabled:
            control.visualState = StateDisabled;
            break;
        case Checked:
            control.checkMode = 1;
            control.checked = 1;
            break;
        case CheckedHover:
            control.checked = 1;
            control.visualState = StateHover;
            break;
        case DisabledChecked:
            control.checked = 1;
            control.visualState = StateDisabled;
            break;
        case Focused:
            control.surface().window().setFocus();
            break;
        case Normal:
            break;
    }
    // Redraw runs for every column, Normal included, so each control is repainted after its fields
    // are changed.
    control.Redraw();
}

// The buttons shot uses a 700 by 380 form with six kinds of button in rows and six states in
// columns.
const bool buttons =
    RegisterShot({"buttons", 700, 380, [](plat::Window& form, auto& keep) {
                      form.setBackgroundColour(plat::SystemColour(plat::ColourButtonFace));
                      form.show(true);
                      form.bringToFront();
                      const Column columns[] = {Normal, Hover, Pressed, Disabled, Checked, Focused};
                      const char16_t* columnNames[] = {u"normal",   u"hover",   u"pressed",
                                                       u"disabled", u"checked", u"focused"};
                      const char16_t* rowNames[] = {u"text",      u"icon",        u"icon+text",
                                                    u"two lines", u"progress 50", u"theme"};
                      // Column headers sit 100 design units apart starting at 90. The last one, at
                      // c = 5, starts at 590 and is 95 wide, so it ends at 685, inside the
                      // 700-wide form.
                      for (int c = 0; c < 6; ++c) label(form, 90 + c * 100, 8, 95, 900 + c, columnNames[c]);
                      int id = 1;
                      // Rows start at y = 40 and are 55 apart. Row 3 is 50 tall, so it spans 205
                      // to 255 and still ends before row 4 begins at 260. Row 5 spans 315 to 349,
                      // inside the 380-tall form.
                      for (int row = 0; row < 6; ++row) {
                          // Each row name sits 12 units below its row's top so it lines up beside
                          // the buttons rather than at their upper edge.
                          label(form, 8, 40 + row * 55 + 12, 80, 950 + row, rowNames[row]);
                          for (int c = 0; c < 6; ++c) {
                              auto button = std::make_shared<rg_KorvaneAnNiu1>();
                              switch (row) {
                                  case 0:
                                      button->SetText(u"确定");
                                      break;
                                  case 1:
                                      button->SetIconSize(16);
                                      break;
                                  case 2:
                                      button->SetIconSize(16);
                                      button->SetText(u"打开");
                                      break;
                                  case 3:
                                      button->SetText(u"第一行\r\n二");
                                      break;
                                  case 4:
                                      button->SetText(u"进度");
                                      button->progress = 50;
                                      button->progressColour = 0xFFD8A0;
                                      break;
                                  case 5:
                                      button->SetText(u"确定");
                                      button->ApplyDefaultTheme();
                                      break;
                              }
                              // Because id++ runs once per control, each of the 36 buttons gets
                              // its own id from 1 to 36.
                              button->Create(form, px(90 + c * 100), px(40 + row * 55), px(95),
                                             px(row == 3 ? 50 : 34), id++);
                              // The icon size is set before Create, but the icon resource is only
                              // attached after it.
                              if (row == 1 || row == 2) button->SetIconResource(509);
                              showAs(*button, columns[c]);
                              keep.push_back(button);
                          }
                      }
                  }});

// The check_boxes shot uses an 800 by 150 form. Its columns are 90 apart from 80, so the last
// starts at 710 and ends at 795. Its rows are 36 apart from 40, so the last spans 112 to 140.
const bool checkBoxes = RegisterShot(
    {"check_boxes", 800, 150, [](plat::Window& form, auto& keep) {
         form.setBackgroundColour(plat::SystemColour(plat::ColourButtonFace));
         form.show(true);
         form.bringToFront();
         const Column columns[] = {Normal,       Hover,    Pressed,         Checked,
                                   CheckedHover, Disabled, DisabledChecked, Focused};
         const char16_t* columnNames[] = {u"unchecked",     u"hover",    u"pressed",          u"checked",
                                          u"checked hover", u"disabled", u"disabled checked", u"focused"};
         const char16_t* rowNames[] = {u"check box", u"radio", u"style 1"};
         for (int c = 0; c < 8; ++c) label(form, 80 + c * 90, 8, 88, 900 + c, columnNames[c]);
         int id = 1;
         for (int row = 0; row < 3; ++row) {
             label(form, 8, 40 + row * 36 + 6, 70, 950 + row, rowNames[row]);
             for (int c = 0; c < 8; ++c) {
                 auto box = std::make_shared<rg_KorvaneXuanZhongKuang9>();
                 box->SetText(u"选项");
                 if (row == 1) box->SetRadioStyle();
                 if (row == 2) box->checkStyle = 1;
                 box->Create(form, px(80 + c * 90), px(40 + row * 36), px(85), px(28), id++);
                 showAs(*box, columns[c]);
                 keep.push_back(box);
             }
         }
     }});

}  // namespace
