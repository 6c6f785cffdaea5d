#include "platform/forms.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <utility>

#include "platform/application.h"
#include "platform/native_widget.h"

namespace plat {

using detail::NativeWidget;
using detail::WindowRef;

Rect WorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect g = screen->availableGeometry();
    return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

FrameMargins ExpectedFormFrame() {
    const QStyle* style = QApplication::style();
    const int caption = style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
    constexpr int Border = 4;
    return FrameMargins{Border, std::max(caption, 24) + Border, Border, Border};
}

namespace {

// Start and length on one axis: centred when the whole fits, else filling the space.
std::pair<int, int> PlaceOnAxis(int length, int areaStart, int areaEnd, int before, int after) {
    const int room = areaEnd - areaStart - before - after;
    if (length > room) return {areaStart + before, std::max(room, 1)};
    const int centred = (areaStart + areaEnd - length) / 2;
    return {std::clamp(centred, areaStart + before, areaEnd - after - length), length};
}

}  // namespace

Rect PlaceFormClient(int width, int height, const Rect& workArea, const FrameMargins& frame) {
    // No work area known: the design size at the origin.
    if (workArea.width() <= 0 || workArea.height() <= 0) return Rect{0, 0, width, height};
    const auto [left, w] = PlaceOnAxis(width, workArea.left, workArea.right, frame.left, frame.right);
    const auto [top, h] = PlaceOnAxis(height, workArea.top, workArea.bottom, frame.top, frame.bottom);
    return Rect{left, top, left + w, top + h};
}

namespace detail {

void CentreOnOwner(QWidget* form) {
    const auto usable = [form](QWidget* w) {
        return w && w != form && w->isWindow() && w->isVisible() && !w->isMinimized();
    };
    QWidget* owner = static_cast<QWidget*>(Application::mainWindow().nativeWidget());
    if (!usable(owner)) owner = QApplication::activeWindow();
    const Rect area = WorkArea();
    QRect around(area.left, area.top, area.right - area.left, area.bottom - area.top);
    if (usable(owner)) around = owner->geometry();
    int left = around.left() + (around.width() - form->width()) / 2;
    int top = around.top() + (around.height() - form->height()) / 2;
    // An owner near the screen's edge must not push the form off it.
    if (area.right > area.left) left = std::max(area.left, std::min(left, area.right - form->width()));
    if (area.bottom > area.top) top = std::max(area.top, std::min(top, area.bottom - form->height()));
    // The client area, as MoveFormClientTo places it.
    form->setGeometry(left, top, form->width(), form->height());
}

}  // namespace detail

Window CreateCaptionedForm(int clientWidth, int clientHeight, WindowListener* listener,
                           const FormOptions& options) {
    auto ref = std::make_shared<WindowRef>();
    ref->kind = WindowKind::Form;
    ref->listener = listener;
    Qt::WindowFlags flags =
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (options.systemMenu) flags |= Qt::WindowSystemMenuHint;
    if (options.maximiseBox) flags |= Qt::WindowMaximizeButtonHint;
    if (options.minimiseBox) flags |= Qt::WindowMinimizeButtonHint;
    auto* widget = new NativeWidget(ref, nullptr, flags);
    const QSize size(std::max(1, clientWidth), std::max(1, clientHeight));
    widget->resize(size);
    if (!options.resizable) widget->setFixedSize(size);
    ref->lastNotifiedSize = widget->size();
    return detail::WindowRef::makeHandle(ref);
}

void MoveFormClientTo(const Window& form, int x, int y) {
    auto* w = static_cast<QWidget*>(form.nativeWidget());
    if (!w || !w->isWindow()) return;
    // geometry() is the client area; move() would place the frame.
    w->setGeometry(x, y, w->width(), w->height());
}

void MarkFirstActivationDone(const Window& form) {
    if (auto* native = detail::NativeOf(form)) native->ref()->activatedOnce = true;
}

void CloseForm(const Window& form) {
    if (auto* w = static_cast<QWidget*>(form.nativeWidget())) w->close();
}

void CloseAllForms(const Window& first) {
    CloseForm(first);
    // Guarded: closing one window may destroy others.
    QList<QPointer<QWidget>> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) shown.append(w);
    for (const QPointer<QWidget>& w : shown)
        if (w && w->isVisible()) w->close();
}

namespace {

int signalPipe[2] = {-1, -1};
std::function<void(int)> signalHandler;

void onProcessSignal(int signalNumber) {
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Nothing else is safe here; the UI thread reads the pipe.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void CatchProcessSignals() {
    if (signalPipe[0] >= 0) return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = onProcessSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) sigaction(s, &action, nullptr);
}

void WatchProcessSignals(std::function<void(int signalNumber)> onSignal) {
    signalHandler = std::move(onSignal);
    static bool watching = false;
    if (watching) return;
    CatchProcessSignals();
    if (signalPipe[0] < 0) return;
    watching = true;
    const auto deliver = [] {
        unsigned char byte = 0;
        while (::read(signalPipe[0], &byte, 1) == 1)
            if (signalHandler) signalHandler(byte);
    };
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, deliver);
    // Signals caught before anyone watched are handled now, before the caller goes on.
    deliver();
}

void RunWhenIdle(std::function<void()> task) {
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
}

}  // namespace plat
