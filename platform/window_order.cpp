/*
 * Lowers the window's native widget below its siblings, when one exists.
 */
#include "platform/window_order.h"

#include <QWidget>

namespace plat {

void LowerToBottom(const Window& window) {
    if (auto* widget = static_cast<QWidget*>(window.nativeWidget())) widget->lower();
}

}  // namespace plat
