/*
 * Builds resizable top-level forms and paints an optional background picture in them.
 * SetBackgroundPicture attaches a BackgroundPicturePainter to the window's widget as a child
 * object with a known object name, so a later call finds it again to replace or remove the
 * picture. The painter filters the widget's paint events: it fills the window's background colour,
 * then draws the picture where FitPictureCentred places it. It consumes the event, so the widget's
 * own painting never runs while a picture is set.
 */
#include "platform/picture_form.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <algorithm>

#include "platform/native_widget.h"

namespace plat {

namespace {

using detail::NativeWidget;

// The object name by which SetBackgroundPicture finds an existing painter among the widget's
// children.
constexpr const char* PainterName = "quorella-background-picture";

// Paints the background picture in place of the form's own plain fill. The shrunk copy is kept
// until the client size changes, so repaints do not scale a large picture again.
class BackgroundPicturePainter : public QObject {
public:
    // Parented to the widget, so the painter is deleted together with the window.
    BackgroundPicturePainter(QWidget* widget, QImage picture)
        : QObject(widget), picture_(std::move(picture)) {
        setObjectName(PainterName);
    }

    void setPicture(QImage picture) {
        picture_ = std::move(picture);
        // Clearing the cached copy makes the next paint scale the new picture.
        scaled_ = {};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Other events pass through untouched. Paint events are always consumed.
        if (event->type() != QEvent::Paint) return false;
        auto* widget = static_cast<NativeWidget*>(watched);
        QPainter painter(widget);
        painter.fillRect(widget->rect(), detail::ToQColor(widget->ref()->background));
        const Rect place =
            FitPictureCentred(widget->width(), widget->height(), picture_.width(), picture_.height());
        // A null picture has zero size, so FitPictureCentred returns an empty place and only the
        // background colour is drawn.
        if (place.width() <= 0 || place.height() <= 0) return true;
        if (place.width() == picture_.width() && place.height() == picture_.height()) {
            painter.drawImage(place.left, place.top, picture_);
            return true;
        }
        // The cached copy is rebuilt only when the target size changes, for example after a
        // resize. Repaints at the same size reuse it.
        if (scaled_.width() != place.width() || scaled_.height() != place.height())
            scaled_ = picture_.scaled(place.width(), place.height(), Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation);
        painter.drawImage(place.left, place.top, scaled_);
        return true;
    }

private:
    QImage picture_;
    QImage scaled_;
};

}  // namespace

Window CreatePictureForm(int width, int height, WindowListener* listener) {
    Window form = Window::createForm(width, height, listener);
    if (auto* native = detail::NativeOf(form)) {
        native->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        detail::MakeSecondaryForm(native, width, height);
    }
    return form;
}

// With a client of 400 x 300 and a picture of 800 x 400, the factors are 0.5 and 0.75. The smaller
// one, 0.5, gives 400 x 200 at left 0 and top 50, which is the rect {0, 50, 400, 250}. A picture
// that already fits keeps its size and is only centred.
Rect FitPictureCentred(int clientWidth, int clientHeight, int pictureWidth, int pictureHeight) {
    if (clientWidth <= 0 || clientHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return {};
    int width = pictureWidth;
    int height = pictureHeight;
    if (pictureWidth > clientWidth || pictureHeight > clientHeight) {
        const double factor = std::min(static_cast<double>(clientWidth) / pictureWidth,
                                       static_cast<double>(clientHeight) / pictureHeight);
        width = static_cast<int>(pictureWidth * factor);
        height = static_cast<int>(pictureHeight * factor);
    }
    const int left = (clientWidth - width) / 2;
    const int top = (clientHeight - height) / 2;
    return {left, top, left + width, top + height};
}

void SetBackgroundPicture(const Window& window, const Bitmap& picture) {
    auto* widget = static_cast<NativeWidget*>(window.nativeWidget());
    if (!widget) return;
    BackgroundPicturePainter* painter = nullptr;
    // The painter is found by object name and checked with dynamic_cast. If several children
    // match, the last one wins.
    for (QObject* child : widget->children()) {
        if (child->objectName() == PainterName) painter = dynamic_cast<BackgroundPicturePainter*>(child);
    }
    QImage image;
    // A deep copy, so later changes to the caller's bitmap do not change what is painted.
    if (!picture.empty()) image = static_cast<const QImage*>(picture.nativeImage())->copy();
    if (image.isNull()) {
        if (painter) {
            // Removing the filter before deleting the painter stops any further paint events from
            // reaching it.
            widget->removeEventFilter(painter);
            delete painter;
        }
    } else if (painter) {
        painter->setPicture(std::move(image));
    } else {
        painter = new BackgroundPicturePainter(widget, std::move(image));
        widget->installEventFilter(painter);
    }
    // Repaints whether the picture was added, replaced or removed.
    widget->update();
}

}  // namespace plat
