#include "platform/topmost_form.h"

#include <QWidget>

namespace plat {

void SetFormTopmost(const Window& form, bool topmost) {
    auto* widget = static_cast<QWidget*>(form.nativeWidget());
    if (!widget || !widget->isWindow()) return;
    const bool wasVisible = widget->isVisible();
    widget->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    // Qt hides a window whose flags change.
    if (wasVisible) widget->show();
}

}  // namespace plat
