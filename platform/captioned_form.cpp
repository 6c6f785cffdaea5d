#include "platform/captioned_form.h"

#include <QWidget>
#include <algorithm>

#include "platform/native_widget.h"

namespace plat {

Window CreateCaptionedForm(int width, int height, WindowListener* listener) {
    Window form = Window::createForm(width, height, listener);
    if (auto* widget = static_cast<QWidget*>(form.nativeWidget())) {
        // The same top-level window, with the desktop's frame instead of none.
        widget->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowSystemMenuHint);
        widget->resize(std::max(1, width), std::max(1, height));
    }
    if (auto* native = detail::NativeOf(form)) native->ref()->centreOnOwner = true;
    return form;
}

}  // namespace plat
