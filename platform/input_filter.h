#pragma once
// Puts native editors into host windows. Internal to the platform layer.
#include "platform/native_widget.h"

namespace plat::detail {

// Puts an editor into a host window: the editor fills the client area, takes the focus for the
// host, shows no menu of its own, and its input passes the host's listener first. For scroll
// areas the mouse is watched on the viewport.
void AdoptEditor(NativeWidget* host, QWidget* editor, QWidget* viewport);

}  // namespace plat::detail
