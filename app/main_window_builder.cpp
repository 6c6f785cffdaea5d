#include "app/main_window_builder.h"

#include "app/main_window.h"
#include "app/option_lists.h"
#include "platform/application.h"
#include "widgets/control_states.h"
#include "windows/maker_web_host.h"

const WideText SampleArticleTitle = u"月背采样返回任务圆满成功 人类首次带回月球背面样品";
const WideText SampleRequirement =
    u"请结合这则报道，论述月背采样返回任务是如何取得成功的，并分析其中的技术难点与解决办法。";

namespace builder {

int Px(int designPixels) {
    return plat::DesignToPixels(designPixels);
}

void ApplyHeadingStyle(rg_KorvaneBiaoQian3& label) {
    label.SetFont(Font13);
    label.ShowGuideLine();
    label.SetThemeColour(0x008000);
}

void ApplyWhiteStates(rg_KorvaneAnNiu1& button) {
    button.backColours.setAll(0xFFFFFF);
    button.borderColours.setAll(0xFFFFFF);
}

void ApplyTransparentStates(rg_KorvaneAnNiu1& button) {
    button.SetBorderColour(ColourFromParent);
    button.SetPressedBorderColour(ColourFromParent);
    button.SetBackColour(ColourFromParent);
    button.SetHoverBackColour(ColourFromParent);
    button.SetPressedBackColour(ColourFromParent);
    button.SetDisabledBackColour(ColourFromParent);
}

}  // namespace builder

using builder::Px;

void rg_ZhuChuangKouLei::BuildControls() {
    BuildCreationArea();
    BuildTopicArea();
    BuildBanner();
    BuildDefinitionArea();
    BuildRequirementsArea();
}

void rg_ZhuChuangKouLei::BuildBanner() {
    BrandBanner.SetHomePageAddress(MakerHomePageAddress());
    BrandBanner.SetCustomButton1Icon();
    BrandBanner.SetCustomButton1Text(u"参考文档..");
    BrandBanner.SetCustomButton2Text(u"扩大编辑区");
    BrandBanner.SetCustomButton2Icon(521);
    BrandBanner.SetCustomButton3Icon(522);
    BrandBanner.SetCustomButton3Text(u"隐藏左侧");
    BrandBanner.CustomLayout = 1;
    BrandBanner.WidenCustomButtons();
    BrandBanner.SetCustomButton4Icon();
    BrandBanner.Create(window(), 0, 0, Px(1322), Px(91), 169);
    BrandBanner.SetContactNumber(MakerServiceNumber);
}
