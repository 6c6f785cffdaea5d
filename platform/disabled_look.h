#pragma once
// Internal to the platform layer (includes Qt).
#include <QWidget>

namespace plat::detail {

class NativeWidget;

// A text control's host (an edit box, an editor, the browser: a window with a focus proxy) that takes
// no keys for now, because it or a window holding it is disabled. An editor or the browser shows it
// with a grey wash over its content (an edit box's own widget draws its disabled look); called
// whenever the host's enabled state changed.
void UpdateDisabledLook(NativeWidget* host);
// A press on such a host takes the keys from whatever control held them, to the form: nothing typed
// next lands in a control the user did not click last.
void TakeKeysOnPressWhileDisabled(QWidget* host);

}  // namespace plat::detail
