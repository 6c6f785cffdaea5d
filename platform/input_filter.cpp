#include "platform/input_filter.h"

namespace plat::detail {

void AdoptEditor(NativeWidget* host, QWidget* editor, QWidget* viewport) {
    editor->setContextMenuPolicy(Qt::NoContextMenu);
    if (viewport && viewport != editor) {
        viewport->setContextMenuPolicy(Qt::NoContextMenu);
        viewport->installEventFilter(new EditInputFilter(host, EditInputFilter::Mouse));
        editor->installEventFilter(new EditInputFilter(host, EditInputFilter::Keys));
    } else {
        editor->installEventFilter(new EditInputFilter(host, EditInputFilter::All));
    }
    const int offset = host->ref()->clientOffset();
    editor->setGeometry(offset, offset, std::max(0, host->width() - 2 * offset),
                        std::max(0, host->height() - 2 * offset));
    host->setFocusProxy(editor);
    host->ref()->paintsBackground = false;
    editor->show();
}

}  // namespace plat::detail
