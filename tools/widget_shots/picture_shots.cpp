// The picture settings panel after its state was restored, with engines 0 (智谱CogView4),
// 5 (通义2.1plus) and 14 (即梦1.3.1动漫) chosen, and the picture display window.
#include <memory>

#include "pictures/picture_display_window.h"
#include "pictures/picture_panel.h"
#include "platform/application.h"
#include "shot_registry.h"
#include "widgets/control_states.h"

namespace {

Shot PanelShot(int engine) {
    return {"picture_panel_" + std::to_string(engine), rg_PeiTuJieMianLei::DesignWidth,
            rg_PeiTuJieMianLei::DesignHeight, [engine](plat::Window& form, auto& keep) {
                form.setBackgroundColour(0xFFFFFF);
                form.show(true);
                auto panel = std::make_shared<rg_PeiTuJieMianLei>();
                keep.push_back(panel);
                panel->Create(form, 0, 0, -1, -1, 1);
                panel->BuildControls();
                panel->BindEvents();
                // No settings file: the restore gives the built choices.
                panel->SaveRestoreSettings(0);
                panel->EngineBox.SelectItem(engine);
                panel->EngineBox.SelectionChanged.fire(&panel->EngineBox);
            }};
}

const bool panel0 = RegisterShot(PanelShot(0));
const bool panel5 = RegisterShot(PanelShot(5));
const bool panel14 = RegisterShot(PanelShot(14));

// A picture wider than the window: shrunk to the width and centred from top to bottom.
plat::Bitmap Stripes(int width, int height) {
    plat::Bitmap picture(width, height, 0xE0C080);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x / 40 + y / 40) % 2 == 0) picture.setPixel(x, y, 0xFF2060A0);
    return picture;
}

const bool displayWindow = RegisterShot({"picture_display_window", 200, 100, [](plat::Window&, auto& keep) {
                                             auto window = std::make_shared<rg_XianShiTuPianChuangKouLei>();
                                             keep.push_back(window);
                                             window->SetPicture(Stripes(1600, 600));
                                             window->SetCaption(u"文生图 (1600x600) ：湖边的日落");
                                             window->Create();
                                             CaptureInstead(window->window());
                                         }});

}  // namespace
