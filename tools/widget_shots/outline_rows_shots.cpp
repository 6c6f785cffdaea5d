// The outline rows in the main window: levels, a description row, a two-digit level and enough
// rows for the scroll bar's allowance.
#include <memory>

#include "app/main_window.h"
#include "relay/relay_address.h"
#include "shot_registry.h"

namespace {

// The window goes into keep before CreateForm, so it is held even if creation fails. The relay
// override is cleared right after CreateForm, whether it succeeded or not. If CreateForm fails,
// the shot returns without CaptureInstead, so main captures the empty form instead.
const bool outlineRows = RegisterShot({"outline_rows", 320, 200, [](plat::Window&, auto& keep) {
                                           // The first activation's card meets a port that refuses.
                                           SetRelayTestOverride(9, u"http://127.0.0.1:9/qxr.txt");
                                           auto window = std::make_shared<rg_ZhuChuangKouLei>();
                                           keep.push_back(window);
                                           const bool created = window->CreateForm();
                                           SetRelayTestOverride(0, {});
                                           if (!created) return;
                                           // The scroll box is shown and raised without
                                           // activation, so it appears in the capture above the
                                           // window's other children.
                                           window->OutlineScrollBox.window().show(true);
                                           window->OutlineScrollBox.window().raiseNoActivate();
                                           // As the outline step does: the scroll box scrolls the rows'
                                           // container.
                                           window->OutlineScrollBox.Container =
                                               window->OutlineContainer.window();
                                           // One outline row: a mark ("-" for a description row),
                                           // a level and the text put in its value box.
                                           struct Row {
                                               const char16_t* mark;
                                               int level;
                                               const char16_t* text;
                                           };
                                           // Nine rows. The "-" rows are descriptions, and level
                                           // 10 is the two-digit level.
                                           const Row rows[] = {
                                               {u"", 1, u"引言：春天来了"},
                                               {u"", 2, u"天气回暖"},
                                               {u"-", 3, u"描述气温变化与降水"},
                                               {u"", 3, u"三月的雨"},
                                               {u"", 2, u"花开时节"},
                                               {u"", 10, u"十级标题"},
                                               {u"", 1, u"结语"},
                                               {u"-", 2, u"总结全文，呼应开头"},
                                               {u"", 1, u"附录"},
                                           };
                                           int i = 0;
                                           for (const Row& row : rows) {
                                               // Row i is set up first and its value box filled
                                               // after, both by the same index, so
                                               // OutlineValueBoxes.get(i) matches the row just set.
                                               window->SetOutlineRow(i, row.mark, row.level, -1);
                                               window->OutlineValueBoxes.get(i)->SetText(row.text);
                                               ++i;
                                           }
                                           // Runs after all nine rows exist, so the bar's range
                                           // covers all of them.
                                           window->OutlineScrollBox.UpdateScrollBars();
                                           CaptureInstead(window->window());
                                       }});

// Many rows built as the outline step builds them, scrolled to the middle: the rows that come into
// view there were never painted before and must look like the first ones.
const bool manyOutlineRows =
    RegisterShot({"outline_rows_many", 320, 200, [](plat::Window&, auto& keep) {
                      SetRelayTestOverride(9, u"http://127.0.0.1:9/qxr.txt");
                      auto window = std::make_shared<rg_ZhuChuangKouLei>();
                      keep.push_back(window);
                      const bool created = window->CreateForm();
                      SetRelayTestOverride(0, {});
                      if (!created) return;
                      window->OutlineScrollBox.window().show(true);
                      window->OutlineScrollBox.window().raiseNoActivate();
                      TextArray lines;
                      // Every fourth line (i % 4 == 3) is a description "{-k-}" with k = i % 3 +
                      // 2; the rest are headings "{#k#}" with k = i % 4 + 1. For example, i = 7
                      // gives "{-3-}说明第7行" and i = 5 gives "{#2#}标题5". That makes 100 descriptions
                      // and 300 headings.
                      for (int i = 0; i < 400; ++i) {
                          const WideText n = WideText::number(i);
                          if (i % 4 == 3)
                              lines.push_back(u"{-" + WideText::number(i % 3 + 2) + u"-}说明第" + n + u"行");
                          else
                              lines.push_back(u"{#" + WideText::number(i % 4 + 1) + u"#}标题" + n);
                      }
                      // The rows are built from the tagged lines, as the outline step builds them,
                      // rather than set one by one.
                      window->BuildOutlineRows(lines);
                      rg_KorvaneGunDongKuang& box = window->OutlineScrollBox;
                      box.UpdateScrollBars();
                      // The bar is moved to half its Maximum, with integer division, so a Maximum
                      // of 999 gives 499. OnBarPositionChanged is then called with the same value
                      // so the box scrolls as it would when the bar moves.
                      box.verticalBar.SetPosition(box.verticalBar.Maximum / 2);
                      box.OnBarPositionChanged(&box.verticalBar, 0, box.verticalBar.Maximum / 2);
                      // The whole main window is captured, not only the scroll box.
                      CaptureInstead(window->window());
                  }});

}  // namespace
