/*
 * Fills in custom items 1 to 3 with texts and icons, selects custom layout 1, widens the custom
 * buttons, then sets item 4's icon.
 */
#include "windows/main_window_banner.h"

#include "windows/brand_banner.h"

void AddMainWindowBannerItems(rg_KorvanePinPaiHengFuLei1& banner) {
    banner.SetCustomButton1Icon();
    banner.SetCustomButton1Text(u"参考文档..");
    banner.SetCustomButton2Text(u"扩大编辑区");
    banner.SetCustomButton2Icon(521);
    banner.SetCustomButton3Icon(522);
    banner.SetCustomButton3Text(u"隐藏左侧");
    banner.CustomLayout = 1;
    banner.WidenCustomButtons();
    banner.SetCustomButton4Icon();
}
