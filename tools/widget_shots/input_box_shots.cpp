// The text input boxes: input mode with the instruction list (closed and open), view-only, and the
// code-editor box of ShowTextDialog.
#include <memory>

#include "shot_registry.h"
#include "widgets/control_states.h"
#include "windows/code_input_box.h"
#include "windows/input_box.h"

namespace {

// CRLF-separated lines ending in one long line, which shows the text area's wrapping.
const WideText SampleText =
    u"人工智能正在改变内容创作的方式。\r\n本文从三个方面讨论：选题、结构和语言。\r\n"
    u"A long line of plain text wraps at the edge of the text area without a horizontal scroll bar, "
    u"so the whole paragraph stays readable.";
// Three built-in instructions for the instruction list.
const WideText BuiltInItems =
    u"【润色】使语言更流畅\r\n【扩写】把这段话扩写成三段\r\n【缩写】压缩到一百字以内";

// Writes a "自定义" entry under the "编辑工具" section, then opens the box with the same section name.
// With listOpen, the instruction list is dropped down after Open. The capture goes to the box's
// form, not the shared form.
void openWithList(std::vector<std::shared_ptr<void>>& keep, bool listOpen) {
    GlobalSettings.CurrentSection = u"编辑工具";
    GlobalSettings.SetText(u"自定义", u"line1\r\n【标签】line2");
    auto box = std::make_shared<rg_KorvaneShuRuKuangLei>();
    box->Open(SampleText, u"请输入要处理的内容（可以从下面的指令中选择一条）：", {}, false, BuiltInItems,
              u"指令", u"编辑工具");
    if (listOpen) box->instructionList().ToggleDropDown();
    CaptureInstead(box->form());
    keep.push_back(box);
}

// The shared form is unused here. The 100×100 size only sizes that empty form, since the picture
// is taken of the box's own form.
const bool inputBox =
    RegisterShot({"input_box", 100, 100, [](plat::Window&, auto& keep) { openWithList(keep, false); }});

const bool inputBoxList =
    RegisterShot({"input_box_list", 100, 100, [](plat::Window&, auto& keep) { openWithList(keep, true); }});

const bool inputBoxView = RegisterShot({"input_box_view", 100, 100, [](plat::Window&, auto& keep) {
                                            auto box = std::make_shared<rg_KorvaneShuRuKuangLei>();
                                            // The fourth argument true opens the box view-only. It
                                            // has no prompt and no instruction list.
                                            box->Open(SampleText, {}, {}, true);
                                            CaptureInstead(box->form());
                                            keep.push_back(box);
                                        }});

const bool textDialog =
    RegisterShot({"text_dialog", 100, 100, [](plat::Window&, auto& keep) {
                      // Opens the code-editor input box with a JSON-like text, a prompt, a title
                      // and true as the last argument. Its own form is captured.
                      auto box = std::make_shared<rg_KorvaneHuoHuaShuRuKuangLei>();
                      box->Open(u"{\"answer\": \"这是AI返回的没有经过处理的原文\",\r\n \"tokens\": 128}",
                                u"这是AI返回的没有经过处理的原文（52字）：", u"AI原文", true);
                      CaptureInstead(box->form());
                      keep.push_back(box);
                  }});

}  // namespace
