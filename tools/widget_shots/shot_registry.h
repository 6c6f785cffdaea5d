#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

// One picture of the gallery: a form of a design size filled by `build`, which creates children
// whose lengths it scales with plat::DesignToPixels. Objects that must live while the picture
// is taken are kept in `keep`.
struct Shot {
    std::string name;
    int designWidth = 320;
    int designHeight = 200;
    std::function<void(plat::Window& form, std::vector<std::shared_ptr<void>>& keep)> build;
};

std::vector<Shot>& ShotRegistry();

// Registers a shot at program start: static const bool registered = RegisterShot({...});
bool RegisterShot(Shot shot);

// Called from `build`: the picture and the tree dump are taken of this window (a form of its
// own, such as a chooser or an input box) instead of the shot's form.
void CaptureInstead(const plat::Window& window);
