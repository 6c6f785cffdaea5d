// A scroll box showing part of a larger content with both bars, scrolled; the code editor (line
// numbers, caret line, selection; one read-only) and the rich edit.
#include <memory>

#include "platform/application.h"
#include "shot_registry.h"
#include "widgets/code_editor.h"
#include "widgets/font_description.h"
#include "widgets/rich_edit.h"
#include "widgets/scroll_box.h"
#include "widgets/window_helpers.h"

namespace {

int px(double design) {
    return plat::DesignToPixels(design);
}

const bool scrollBoxRegistered = RegisterShot(
    {"scroll_box", 340, 240, [](plat::Window& form, auto& keep) {
         ResetScaleByDpiForTesting();
         form.setBackgroundColour(0xF0F0F0);
         form.show(true);
         auto box = std::make_shared<rg_KorvaneGunDongKuang>();
         // The box is 320×220, while the content below is 640×480, so both scroll bars are needed.
         box->Create(form, px(10), px(10), px(320), px(220), 201);
         box->window().setBackgroundColour(0xFFFFFF);
         // The content: a grid of labelled cells, larger than the box both ways.
         plat::Window content =
             plat::Window::createChild(plat::WindowKind::Container, box->window(), 0, 0, px(640), px(480),
                                       301, plat::style::Visible, nullptr);
         content.setBackgroundColour(0xEAFFEA);
         const plat::FontSpec font = FontSpecFromDescription(DefaultFontDescription);
         int id = 400;
         for (int row = 0; row < 8; ++row) {
             for (int column = 0; column < 6; ++column) {
                 // Cells step by 105 across and 58 down. The last column ends at 535 + 95 = 630
                 // and the last row at 416 + 48 = 464, so all fit inside the 640×480 content.
                 plat::Window cell = plat::Window::createChild(
                     plat::WindowKind::Label, content, px(10 + column * 105), px(10 + row * 58), px(95),
                     px(48), id++, plat::style::Visible, nullptr);
                 // A checkerboard pattern. When row + column is even, the cell is pale green; for
                 // example, cell 1-1 (row 0, column 0) is green and cell 1-2 is white.
                 cell.setBackgroundColour((row + column) % 2 ? 0xFFFFFF : 0xD0F0D0);
                 cell.setTextColour(0x008000);
                 cell.setFont(font);
                 cell.setText(u"格 " + WideText::number(row + 1) + u"-" + WideText::number(column + 1));
             }
         }
         // The content is assigned before UpdateScrollBars so the bars are sized from it. The
         // positions are then set on the bars that were just sized.
         box->Container = content;
         box->UpdateScrollBars();
         box->horizontalBar.SetPosition(12);
         box->verticalBar.SetPosition(9);
         keep.push_back(box);
     }});

const bool editorsRegistered = RegisterShot(
    {"editors", 560, 330, [](plat::Window& form, auto& keep) {
         ResetScaleByDpiForTesting();
         form.setBackgroundColour(0xF0F0F0);
         form.show(true);
         auto code = std::make_shared<rg_KorvaneHuoHuaBianJiKuang1>();
         code->Create(form, px(10), px(10), px(260), px(310), 101);
         WideText text;
         // Twelve numbered lines, with a newline after every line except the last.
         for (int i = 1; i <= 12; ++i)
             text += u"第 " + WideText::number(i) + u" 行 line of code" + (i < 12 ? u"\n" : u"");
         code->SetText(text);
         // The caret is moved first and a selection set after, so the picture shows both the caret
         // line and a selected range.
         code->Send(sci::GotoPos, 40);
         code->Send(sci::SetSel, 60, 95);
         code->window().setFocus();
         keep.push_back(code);

         auto readOnly = std::make_shared<rg_KorvaneHuoHuaBianJiKuang1>();
         // Text, read-only and character wrapping are all set before Create.
         readOnly->SetText(u"只读的代码编辑框\nread-only\n第三行");
         readOnly->SetReadOnly(true);
         readOnly->SetWrapAtCharacters(true);
         readOnly->Create(form, px(280), px(10), px(270), px(130), 102);
         keep.push_back(readOnly);

         auto rich = std::make_shared<rg_KorvaneChaoJiBianJiKuang1>();
         rich->SetText(u"超级编辑框：纯文本输入，微软雅黑 11 号字。\nA rich edit used as a plain text box.");
         rich->Create(form, px(280), px(150), px(270), px(170), 103);
         keep.push_back(rich);
         // The editors fit their line-number margin when they first paint.
         (void)form.capture();
     }});

}  // namespace
