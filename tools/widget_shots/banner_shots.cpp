// The brand banner as the main window fills it: the maker's items, the logo and the four custom
// items with their captions and icons.
#include <memory>

#include "platform/application.h"
#include "shot_registry.h"
#include "windows/brand_banner.h"
#include "windows/maker_web_host.h"

namespace {

// Registers the brand_banner shot on a 1322 by 93 form; the result goes into a namespace-scope
// constant, so the registration runs during static initialisation without any explicit call.
const bool registered = RegisterShot({"brand_banner", 1322, 93, [](plat::Window& form, auto& keep) {
                                          // The form is shown before the banner is built, so the
                                          // banner is created inside a visible parent.
                                          form.show(true);
                                          auto banner = std::make_shared<rg_KorvanePinPaiHengFuLei1>();
                                          // The home page address, icons, captions, CustomLayout
                                          // and widening are all set before Create, so the banner
                                          // is built with them already in place.
                                          banner->SetHomePageAddress(MakerHomePageAddress());
                                          banner->SetCustomButton1Icon();
                                          banner->SetCustomButton1Text(u"参考文档..");
                                          banner->SetCustomButton2Text(u"扩大编辑区");
                                          banner->SetCustomButton2Icon(521);
                                          banner->SetCustomButton3Icon(522);
                                          banner->SetCustomButton3Text(u"隐藏左侧");
                                          banner->CustomLayout = 1;
                                          banner->WidenCustomButtons();
                                          banner->SetCustomButton4Icon();
                                          banner->SetCustomButton4Text(u"中继已连接");
                                          // The banner is placed at the form's origin with a width
                                          // of DesignToPixels(1322), the same 1322 design units as
                                          // the shot's width.
                                          banner->Create(form, 0, 0, plat::DesignToPixels(1322), -1, 169);
                                          banner->SetContactNumber(MakerServiceNumber);
                                          // The banner's only lasting reference is the shared
                                          // pointer pushed into keep; without it the banner would
                                          // be released when the lambda returns.
                                          keep.push_back(banner);
                                      }});

}  // namespace
