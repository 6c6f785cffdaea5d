// The window framework's plain controls: a popup shape box holding a label and a hyperlink, a
// picture box, and a hint label in italics.
#include <memory>

#include "platform/application.h"
#include "shot_registry.h"
#include "widgets/font_description.h"
#include "widgets/icon_pack.h"
#include "widgets/plain_controls.h"

namespace {

// Converts a length in design units to pixels for the current screen; every position and size
// below goes through it, so the whole layout scales together.
int px(double design) {
    return plat::DesignToPixels(design);
}

// The shot is registered while static objects are built, before main runs; the bool only gives the
// call a place to live. Each control is pushed into keep so it outlives the build function until
// the picture is taken.
const bool registered =
    RegisterShot({"plain_controls", 360, 170, [](plat::Window& form, auto& keep) {
                      form.setBackgroundColour(0xF0F0F0);
                      form.show(true);
                      auto popup = std::make_shared<ShapeBox>();
                      popup->SetFillColour(0xFFFFFF);
                      popup->SetLineColour(0x808080);
                      // The popup is created before its children because the label and the link
                      // take popup->window() as their parent; the ids 101 to 105 are all different
                      // within the shot.
                      popup->Create(form, px(10), px(10), px(200), px(110), 101);
                      keep.push_back(popup);

                      auto label = std::make_shared<TextLabel>();
                      label->SetText(u"如果不满足既有定义，可以双击自行编辑");
                      label->SetFont(FontSpecFromDescription(u"微软雅黑, 9, 0, 1, 0, 0, 0"));
                      label->SetTextColour(0x808080);
                      label->SetBackColour(0xFFFFFF);
                      label->Create(popup->window(), px(8), px(8), px(184), px(40), 102);
                      keep.push_back(label);

                      auto link = std::make_shared<HyperlinkLabel>();
                      link->SetText(u"视频教程");
                      // The link's font comes from a lambda that is called at once, which yields
                      // the same FontSpec as a direct call.
                      link->SetFont([] {
                          plat::FontSpec font = FontSpecFromDescription(u"微软雅黑, 13, 0, 0, 1, 0, 0");
                          return font;
                      }());
                      link->SetBackColour(0xFFFFFF);
                      link->Create(popup->window(), px(8), px(60), px(100), px(26), 103);
                      keep.push_back(link);

                      auto picture = std::make_shared<PictureBox>();
                      // source starts empty and goes to RenderIconImage with icon id 520 at 64 by
                      // 64 as PNG; the returned bytes are decoded into the bitmap that the picture
                      // box shows.
                      ByteBuffer source;
                      picture->SetPicture(plat::Bitmap::decode(
                          RenderIconImage(source, 520, 64, 64, IconFormatPng, 0xFFFFFF, 0)));
                      picture->SetBackColour(0xFFFFFF);
                      picture->Create(form, px(230), px(10), px(110), px(110), 104);
                      keep.push_back(picture);

                      auto hint = std::make_shared<TextLabel>();
                      hint->SetText(u"标签：文字自动换行，背景与窗体相同。");
                      hint->SetFont(FontSpecFromDescription(DefaultFontDescription));
                      // The hint's back colour equals the form's 0xF0F0F0, so the label shows no
                      // box of its own.
                      hint->SetBackColour(0xF0F0F0);
                      hint->Create(form, px(10), px(130), px(330), px(30), 105);
                      keep.push_back(hint);
                  }});

}  // namespace
