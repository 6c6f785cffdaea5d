// The upgrade window's client area: the progress bar part way through a download.
#include "platform/application.h"
#include "shot_registry.h"
#include "upgrade/upgrade_window.h"

namespace {

const bool registered =
    RegisterShot({"upgrade_window", 600, 74, [](plat::Window& form, auto& keep) {
                      form.setBackgroundColour(plat::SystemColour(plat::ColourButtonFace));
                      auto bar = std::make_shared<UpgradeProgressBar>();
                      bar->create(form, plat::DesignToPixels(17), plat::DesignToPixels(19),
                                  plat::DesignToPixels(563), plat::DesignToPixels(32), 101);
                      bar->setPosition(42);
                      keep.push_back(bar);
                  }});

}  // namespace
