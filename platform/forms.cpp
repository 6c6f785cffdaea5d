#include "platform/forms.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <csignal>
#include <string>
#include <utility>

#include "platform/application.h"
#include "platform/input_filter.h"
#include "platform/native_widget.h"

namespace plat {

using detail::NativeWidget;
using detail::WindowRef;

Rect WorkArea() {
    return WorkArea(Window());
}

Rect WorkArea(const Window& nearWindow) {
    return detail::WorkAreaOf(static_cast<const QWidget*>(nearWindow.nativeWidget()));
}

FrameMargins ExpectedFormFrame() {
    const QStyle* style = QApplication::style();
    const int caption = style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
    constexpr int Border = 4;
    return FrameMargins{Border, std::max(caption, 24) + Border, Border, Border};
}

namespace {

// Start and length on one axis: centred on [centreStart, centreEnd) when the whole fits the area,
// else filling the space.
std::pair<int, int> PlaceOnAxis(int length, int areaStart, int areaEnd, int before, int after,
                                int centreStart, int centreEnd) {
    const int room = areaEnd - areaStart - before - after;
    if (length > room) return {areaStart + before, std::max(room, 1)};
    const int centred = centreStart + (centreEnd - centreStart - length) / 2;
    return {std::clamp(centred, areaStart + before, areaEnd - after - length), length};
}

}  // namespace

Rect PlaceFormClient(int width, int height, const Rect& workArea, const FrameMargins& frame) {
    return PlaceFormClient(width, height, workArea, frame, workArea);
}

Rect PlaceFormClient(int width, int height, const Rect& workArea, const FrameMargins& frame,
                     const Rect& around) {
    // No work area known: the design size at the origin.
    if (workArea.width() <= 0 || workArea.height() <= 0) return Rect{0, 0, width, height};
    const auto [left, w] =
        PlaceOnAxis(width, workArea.left, workArea.right, frame.left, frame.right, around.left, around.right);
    const auto [top, h] = PlaceOnAxis(height, workArea.top, workArea.bottom, frame.top, frame.bottom,
                                      around.top, around.bottom);
    return Rect{left, top, left + w, top + h};
}

namespace detail {

Rect WorkAreaOf(const QWidget* widget) {
    const QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? RectFrom(screen->availableGeometry()) : Rect{};
}

void CentreOnOwner(QWidget* form) {
    const auto usable = [form](QWidget* w) {
        return w && w != form && w->isWindow() && w->isVisible() && !w->isMinimized();
    };
    QWidget* owner = static_cast<QWidget*>(Application::mainWindow().nativeWidget());
    if (!usable(owner)) owner = QApplication::activeWindow();
    const Rect area = WorkArea();
    const Rect around = usable(owner) ? RectFrom(owner->geometry()) : area;
    // An owner near the screen's edge must not push the form, or its frame, off the work area.
    const Rect placed = PlaceFormClient(form->width(), form->height(), area, ExpectedFormFrame(), around);
    // The client area, as MoveFormClientTo places it.
    form->setGeometry(placed.left, placed.top, placed.width(), placed.height());
}

void MakeSecondaryForm(NativeWidget* form, int width, int height) {
    const Rect fitted =
        PlaceFormClient(std::max(1, width), std::max(1, height), WorkArea(), ExpectedFormFrame());
    form->resize(fitted.width(), fitted.height());
    WindowRef& ref = *form->ref();
    ref.lastNotifiedSize = form->size();
    ref.centreOnOwner = true;
    ref.fitsWorkArea = true;
    ref.closeOnEsc = true;
}

void FitFrameToWorkArea(QWidget* form) {
    const QWindow* window = form->windowHandle();
    if (!window) return;
    const QMargins m = window->frameMargins();
    const FrameMargins frame{m.left(), m.top(), m.right(), m.bottom()};
    const QRect g = form->geometry();
    const Rect area = WorkArea();
    if (area.width() <= 0 || area.height() <= 0) return;
    const bool inside = g.left() - frame.left >= area.left && g.top() - frame.top >= area.top &&
                        g.left() + g.width() + frame.right <= area.right &&
                        g.top() + g.height() + frame.bottom <= area.bottom;
    if (inside) return;
    // Kept where it is as far as the frame allows; shrunk only where it cannot fit.
    const Rect placed = PlaceFormClient(g.width(), g.height(), area, frame, RectFrom(g));
    form->setGeometry(placed.left, placed.top, placed.width(), placed.height());
}

bool TakeDialogKey(NativeWidget* from, const KeyEvent& key) {
    if (!key.down || (key.keyFlags & (key_flag::Control | key_flag::Alt))) return false;
    auto* form = dynamic_cast<NativeWidget*>(from->window());
    if (!form || !form->isVisible()) return false;
    const std::shared_ptr<WindowRef>& ref = form->ref();
    if (key.virtualKey == vk::Escape && ref->closeOnEsc) {
        form->close();
        return true;
    }
    if (key.virtualKey != vk::Return || TakesEnter(from)) return false;
    const std::shared_ptr<WindowRef> button = ref->defaultButton.lock();
    QWidget* target = button ? button->uiWidget() : nullptr;
    if (!target || target->window() != form || !target->isVisible() || !target->isEnabled() ||
        !button->listener)
        return false;
    // A click as a button message would make it: pressed and released at its centre.
    const Window clicked = WindowRef::makeHandle(button);
    MouseEvent m;
    m.position =
        Point{target->width() / 2 - button->clientOffset(), target->height() / 2 - button->clientOffset()};
    m.action = MouseAction::LeftDown;
    m.buttonFlags = mouse_key::LeftButton;
    DispatchScope scope;
    button->listener->onMouse(clicked, m);
    if (!button->listener) return true;
    m.action = MouseAction::LeftUp;
    m.buttonFlags = 0;
    button->listener->onMouse(clicked, m);
    return true;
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
    ref->fitsWorkArea = true;
    return detail::WindowRef::makeHandle(ref);
}

void MoveFormClientTo(const Window& form, int x, int y) {
    auto* w = static_cast<QWidget*>(form.nativeWidget());
    if (!w || !w->isWindow()) return;
    // geometry() is the client area; move() would place the frame.
    w->setGeometry(x, y, w->width(), w->height());
}

void SetCloseOnEsc(const Window& form, bool on) {
    if (auto* native = detail::NativeOf(form)) native->ref()->closeOnEsc = on;
}

void SetDefaultButton(const Window& form, const Window& button) {
    auto* native = detail::NativeOf(form);
    if (!native) return;
    auto* target = detail::NativeOf(button);
    native->ref()->defaultButton =
        target ? std::weak_ptr<WindowRef>(target->ref()) : std::weak_ptr<WindowRef>();
}

void MarkFirstActivationDone(const Window& form) {
    if (auto* native = detail::NativeOf(form)) native->ref()->activatedOnce = true;
}

void CloseForm(const Window& form) {
    if (auto* w = static_cast<QWidget*>(form.nativeWidget())) w->close();
}

bool FormWindowLost(const Window& form) {
    auto* native = detail::NativeOf(form);
    return native && native->ref()->nativeWindowGone;
}

void CloseAllForms(const Window& first) {
    CloseForm(first);
    // Kept by its own close (the user answered to stay): the end is off, and its boxes stay with it.
    // Closing it again would ask its question once more.
    if (const auto* w = static_cast<QWidget*>(first.nativeWidget()); w && w->isVisible()) return;
    // Guarded: closing one window may destroy others.
    QList<QPointer<QWidget>> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) shown.append(w);
    for (const QPointer<QWidget>& w : shown)
        if (w && w->isVisible()) w->close();
}

namespace {

// Another start of the program found the data folder taken and asks for the window instead; the
// same signal with `CameForward` is the answer once this program's windows are in front, so that
// the asking start's own box goes in front of them (its box and our boxes are all kept on top, and
// the one raised last is seen).
constexpr int ComeForwardSignal = SIGUSR2;
constexpr int CameForward = 1;

// One caught signal as the handler writes it (whole: shorter than the pipe's atomic write).
struct CaughtSignal {
    int number = 0;
    pid_t sender = 0;
    int value = 0;
};

int signalPipe[2] = {-1, -1};
std::function<void(int)> signalHandler;

// The main window forward, and in front of it the box the program waits on, which takes the keys:
// a modal one (a message box), else the last of the program's shown boxes kept above its windows
// (the input boxes), which may be open while no main window is known yet.
void bringProgramForward() {
    Window main = Application::mainWindow();
    main.bringToFront();
    QWidget* box = QApplication::activeModalWidget();
    if (!box) {
        const auto* mainWidget = static_cast<const QWidget*>(main.nativeWidget());
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != mainWidget && w->isVisible() && w->windowType() == Qt::Window &&
                w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                box = w;
    }
    if (!box) return;
    if (box->isMinimized()) box->showNormal();
    box->raise();
    box->activateWindow();
}

// Whether `processId` runs this very program file: the same file, not the same name (a program
// replaced by an upgrade is another program), and never this process.
bool isOtherCopy(pid_t processId) {
    if (processId <= 0 || processId == ::getpid()) return false;
    struct stat own {};
    struct stat other {};
    const std::string link = "/proc/" + std::to_string(processId) + "/exe";
    if (::stat("/proc/self/exe", &own) != 0 || ::stat(link.c_str(), &other) != 0) return false;
    return own.st_dev == other.st_dev && own.st_ino == other.st_ino;
}

void onComeForward(const CaughtSignal& caught) {
    bringProgramForward();
    if (caught.value == CameForward || !isOtherCopy(caught.sender)) return;
    // The window system has our raise before the asking start raises its box.
    QGuiApplication::sync();
    ::sigqueue(caught.sender, ComeForwardSignal, sigval{.sival_int = CameForward});
}

void onProcessSignal(int signalNumber, siginfo_t* info, void*) {
    CaughtSignal caught{signalNumber, 0, 0};
    if (info && signalNumber == ComeForwardSignal) {
        caught.sender = info->si_pid;
        if (info->si_code == SI_QUEUE) caught.value = info->si_value.sival_int;
    }
    // Nothing else is safe here; the UI thread reads the pipe.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &caught, sizeof caught);
}

}  // namespace

void CatchProcessSignals() {
    if (signalPipe[0] >= 0) return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_sigaction = onProcessSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, ComeForwardSignal}) sigaction(s, &action, nullptr);
}

void WatchProcessSignals(std::function<void(int signalNumber)> onSignal) {
    signalHandler = std::move(onSignal);
    static bool watching = false;
    if (watching) return;
    CatchProcessSignals();
    if (signalPipe[0] < 0) return;
    watching = true;
    const auto deliver = [] {
        CaughtSignal caught;
        while (::read(signalPipe[0], &caught, sizeof caught) == sizeof caught) {
            if (caught.number == ComeForwardSignal)
                onComeForward(caught);
            else if (signalHandler)
                signalHandler(caught.number);
        }
    };
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, deliver);
    // Signals caught before anyone watched are handled now, before the caller goes on.
    deliver();
}

bool AskCopyToComeForward(int processId) {
    if (!isOtherCopy(processId)) return false;
    return ::kill(processId, ComeForwardSignal) == 0;
}

void RunWhenIdle(std::function<void()> task) {
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
}

}  // namespace plat
