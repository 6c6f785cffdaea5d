#include "platform/captioned_form.h"

#include "platform/native_widget.h"

namespace plat {

Window CreateCaptionedForm(int width, int height, WindowListener* listener) {
    Window form = Window::createForm(width, height, listener);
    if (auto* native = detail::NativeOf(form)) {
        // The same top-level window, with the desktop's frame instead of none.
        native->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowSystemMenuHint);
        detail::MakeSecondaryForm(native, width, height);
    }
    return form;
}

}  // namespace plat
