// Combo boxes closed in every look, and open lists: plain, numbered with icons, upward out of a
// panel, and a colour list.
#include <memory>

#include "platform/application.h"
#include "shot_registry.h"
#include "widgets/combo_box.h"
#include "widgets/font_description.h"

namespace {

// Converts design units to pixels at the current scale factor. Main renders every shot twice, at
// 1.0 and 1.5, so every position and size below passes through here.
int px(double design) {
    return plat::DesignToPixels(design);
}

// Adds a visible label 20 design units high, on the button-face colour and in the font built from
// the description. The caller gives each label its own id.
void label(plat::Window& form, int x, int y, int width, int id, const WideText& text) {
    plat::Window l = plat::Window::createChild(plat::WindowKind::Label, form, px(x), px(y), px(width), px(20),
                                               id, plat::style::Visible, nullptr);
    l.setBackgroundColour(plat::SystemColour(plat::ColourButtonFace));
    l.setFont(FontSpecFromDescription(u"微软雅黑, 9, 0, 0, 0, 0, 0"));
    l.setText(text);
}

// Each item is "text||n" and lines are split by CRLF. The numbers run 0 to 7, the same range of
// slots that providerIcons fills.
const WideText ModelItems =
    u"模型甲||0\r\n模型乙||1\r\n模型丙||2\r\n模型丁||3\r\n模型戊||4\r\n模型己||5\r\n模型庚||6\r\n模型辛||7";

void providerIcons(rg_KorvaneZuGeKuang1& combo) {
    // Fills eight icon slots, 0 to 7, each with the value 512 plus the slot.
    for (int slot = 0; slot < 8; ++slot) combo.SetItemIcon(512 + slot, slot);
}

// The order matches the column order in the combo_boxes grid, so column c shows looks[c].
enum Look { Normal, Hovered, OnSquares, Disabled, Focused };

// Sets the flags or the focus for one look, then calls Refresh(0) so the drawing picks up the
// flags written directly. For example, OnSquares sets both hovered and overButton, while Hovered
// sets only hovered.
void showAs(rg_KorvaneZuGeKuang1& combo, Look look) {
    switch (look) {
        case Hovered:
            combo.hovered = 1;
            break;
        case OnSquares:
            combo.hovered = 1;
            combo.overButton = 1;
            break;
        case Disabled:
            combo.SetDisabled(1);
            break;
        case Focused:
            // Every mode but 2 takes focus in its edit part. Mode 2 takes focus on its visible
            // surface instead.
            if (combo.Mode != 2)
                combo.editPart().window().setFocus();
            else
                combo.visibleSurface().window().setFocus();
            break;
        case Normal:
            break;
    }
    combo.Refresh(0);
}

// Builds a grid of 4 rows (modes and multi-line) by 5 looks. Column c starts at 90 + c·205, so
// column 4 is at 910 and ends at 1110, inside the 1120-wide form. Row r starts at 40 + r·60. The
// multi-line row starts at 220 and is 52 high, so it ends at 272, within 300.
const bool comboBoxes = RegisterShot(
    {"combo_boxes", 1120, 300, [](plat::Window& form, auto& keep) {
         form.setBackgroundColour(plat::SystemColour(plat::ColourButtonFace));
         form.show(true);
         form.bringToFront();
         const Look looks[] = {Normal, Hovered, OnSquares, Disabled, Focused};
         const char16_t* lookNames[] = {u"normal", u"hovered", u"on the squares", u"disabled", u"focused"};
         const char16_t* rowNames[] = {u"mode 2", u"mode 1", u"mode 0", u"multi-line"};
         // Header labels use ids 900 to 904 and row labels 950 to 953. The combos count up from 1
         // to 20, so no two ids clash.
         for (int c = 0; c < 5; ++c) label(form, 90 + c * 205, 8, 200, 900 + c, lookNames[c]);
         int id = 1;
         for (int row = 0; row < 4; ++row) {
             // Row labels sit 6 units lower than their row's combos.
             label(form, 8, 40 + row * 60 + 6, 80, 950 + row, rowNames[row]);
             for (int c = 0; c < 5; ++c) {
                 auto combo = std::make_shared<rg_KorvaneZuGeKuang1>();
                 // The multi-line row is set up before Create, and its box is taller, at 52
                 // instead of 30.
                 if (row == 3) combo->SetMultiLine();
                 const int height = row == 3 ? 52 : 30;
                 combo->Create(form, px(90 + c * 205), px(40 + row * 60), px(200), px(height), id++);
                 switch (row) {
                     case 0:
                         combo->SetCaption(u"模型");
                         providerIcons(*combo);
                         combo->SetItemsText(ModelItems);
                         // Column c selects item c % 8 + 2, so the five columns show items 2
                         // through 6.
                         combo->SelectItem(c % 8 + 2);
                         break;
                     case 1:
                         combo->SetMode(1);
                         combo->SetItemsText(u"三段式\r\n总分总\r\n并列式");
                         combo->SelectItem(1);
                         break;
                     case 2:
                         combo->SetMode(0);
                         combo->SetCaption(u"关键词");
                         // Row 2 is given no item list, so what the box shows comes from
                         // SelectItemByText alone.
                         combo->SelectItemByText(u"人工智能");
                         break;
                     case 3:
                         combo->SetMode(1);
                         combo->SetCaption(u"第一行\r\n第二行");
                         combo->SelectItemByText(u"一段较长的说明文字，会在编辑框里自动换行显示");
                         break;
                 }
                 showAs(*combo, looks[c]);
                 // The combos go into keep so they outlive this lambda until the picture is taken.
                 keep.push_back(combo);
             }
         }
     }});

// An open list with everything a row can show.
std::shared_ptr<rg_KorvaneZuGeKuang1> richList(plat::Window& form) {
    // Sets Numbered before Create, then fills the items. It opens the list with ToggleDropDown,
    // marks row 4 as hot and the box as hovered, and finally refreshes so all of this is drawn.
    auto combo = std::make_shared<rg_KorvaneZuGeKuang1>();
    combo->Numbered = 1;
    combo->Create(form, px(10), px(10), px(260), px(30), 1);
    providerIcons(*combo);
    // Appends a "[-]" line and rows with a third "||" field, plus one long name, to the eight
    // model items.
    combo->SetItemsText(ModelItems + u"\r\n[-]\r\n停用的模型||1||1\r\n彩色的模型||2||32768\r\n" +
                        u"一个名字很长很长很长很长的模型||3\r\n其他||4\r\n更多||5\r\n最后||6");
    combo->SelectItem(2);
    combo->ToggleDropDown();
    combo->HotRow = 4;
    combo->hovered = 1;
    combo->Refresh(0);
    return combo;
}

// A box in a panel near the bottom: its list opens upward, past the panel's border.
std::shared_ptr<rg_KorvaneZuGeKuang1> upwardList(plat::Window& form) {
    // The panel spans 250 to 340 design units down the 360-high form. The combo sits 40 units into
    // it, at about 290 to 320, near the panel's bottom.
    plat::Window panel = plat::Window::createChild(plat::WindowKind::Container, form, px(290), px(250),
                                                   px(250), px(90), 50, plat::style::Visible, nullptr);
    panel.setBackgroundColour(0xE0D0C0);
    auto combo = std::make_shared<rg_KorvaneZuGeKuang1>();
    // The combo's parent is the panel, not the form, so the list's upward opening crosses the
    // panel's border.
    combo->Create(panel, px(20), px(40), px(210), px(30), 2);
    combo->SetCaption(u"风格");
    combo->SetItemsText(u"严肃\r\n活泼\r\n幽默\r\n[-]\r\n学术\r\n口语");
    combo->SelectItem(1);
    combo->ToggleDropDown();
    combo->HotRow = 4;
    combo->Refresh(0);
    return combo;
}

std::shared_ptr<rg_KorvaneZuGeKuang1> colourList(plat::Window& form) {
    auto combo = std::make_shared<rg_KorvaneZuGeKuang1>();
    // ColourList is set before Create. The items use a single "|" between the name and its number,
    // unlike the "||" lists above.
    combo->ColourList = 1;
    combo->Create(form, px(560), px(10), px(220), px(30), 3);
    combo->SetItemsText(
        u"自定义颜色|-2\r\n红色|255\r\n绿色|65280\r\n蓝色|16711680\r\n黄色|65535\r\n黑色|0\r\n"
        u"白色|-1\r\n按钮底色|-16777216");
    combo->SetColour(0x2323AB);
    combo->ToggleDropDown();
    combo->HotRow = 3;
    combo->Refresh(0);
    return combo;
}

// The role list as the definition panel has it, with an item longer than the list is wide: the
// face and the rows cut it with "…".
const bool roleList = RegisterShot(
    {"combo_long_items", 560, 300, [](plat::Window& form, auto& keep) {
         form.setBackgroundColour(plat::SystemColour(plat::ColourButtonFace));
         form.show(true);
         form.bringToFront();
         const WideText longRole =
             u"资深科技记者，擅长用通俗易懂的语言解读前沿科技成果，并分析其社会影响与未来的发展方向";
         // The closed box: caption and font are set before Create, and SelectItem(1) shows the
         // long role in the face.
         auto face = std::make_shared<rg_KorvaneZuGeKuang1>();
         face->SetCaption(u"角色身份");
         face->SetFont(u"微软雅黑, 11, 0, 0, 0, 0, 0");
         face->Create(form, px(10), px(10), px(490), px(28), 1);
         face->SetItemsText(u"自媒体作者\r\n" + longRole);
         face->SelectItem(1);
         face->Refresh(0);
         keep.push_back(face);
         auto list = std::make_shared<rg_KorvaneZuGeKuang1>();
         list->SetCaption(u"角色身份");
         list->SetFont(u"微软雅黑, 11, 0, 0, 0, 0, 0");
         list->Create(form, px(10), px(50), px(490), px(28), 2);
         // Five items, two of them long. The second long item carries an extra suffix, and HotRow
         // 3 highlights it in the open list.
         list->SetItemsText(u"自媒体作者\r\n" + longRole + u"\r\n新闻编辑\r\n" + longRole +
                            u"，兼顾数据分析\r\n教师");
         list->SelectItem(1);
         list->ToggleDropDown();
         list->HotRow = 3;
         list->Refresh(0);
         keep.push_back(list);
     }});

// Puts the three open lists on one 800×360 form. Each builder's returned pointer goes into keep.
const bool comboLists =
    RegisterShot({"combo_lists", 800, 360, [](plat::Window& form, auto& keep) {
                      form.setBackgroundColour(plat::SystemColour(plat::ColourButtonFace));
                      form.show(true);
                      form.bringToFront();
                      keep.push_back(richList(form));
                      keep.push_back(upwardList(form));
                      keep.push_back(colourList(form));
                  }});

}  // namespace
