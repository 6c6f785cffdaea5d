#include "platform/application.h"

#include <unistd.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QStyleHints>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/browser_engine_flags.h"
#include "platform/native_widget.h"
#include "platform/outside_world.h"
#include "platform/ui_thread.h"
#include "util/system_hooks.h"

namespace plat {

namespace {

Application* instance = nullptr;
Window mainWindowHandle;
double dpiOverride = 0;

void prepareEnvironment() {
    // Every length is scaled by our own DpiScale; Qt must not scale a second time.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // Chromium refuses to start its sandbox as root.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const std::string flags = BrowserEngineFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").toStdString(),
                                                 qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(flags));
    // The browser view is a Qt Quick scene. Drawn by the GL scene graph it turns its window into one
    // GL surface, so every update of any control (the banner's marquee every 20 ms) composites the
    // whole window, browser included: a core's worth under a software GL. Qt Quick's own software
    // renderer paints the view like any widget, and an update costs its own rectangle. A choice
    // made in the environment stays.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    // WebEngine shares its GL context with the widgets; it must be set before the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// The program speaks Chinese whatever the system's locale: the framework's own texts (the buttons
// of message boxes, the edit menus) come from Qt's Chinese translation where the system has it.
void installChineseTranslation(QApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

void pumpMessages() {
    if (!IsUiThread() || detail::InsidePaint()) return;
    // Dispatches what is waiting; an exit request only marks the main loop, which ends later.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Blocks in the event dispatcher instead of polling. A test's virtual clock only moves in sleeps,
// so while one runs the wait pumps and sleeps as before.
void waitForMessages(int limitMs) {
    if (!IsUiThread() || detail::InsidePaint() || detail::VirtualClockRunning()) {
        pumpMessages();
        SleepMs(1);
        return;
    }
    QCoreApplication::sendPostedEvents();
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(std::max(0, limitMs));
    // Returns after the events that woke it were dispatched; an exit request only marks the main
    // loop (and interrupts this wait), which ends later.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Hears the two notices that the program lost the user and tells every watch.
class AttentionMonitor : public QObject {
public:
    static AttentionMonitor* instance() {
        QPointer<AttentionMonitor>& monitor = slot();
        if (!monitor && QCoreApplication::instance()) monitor = new AttentionMonitor();
        return monitor;
    }
    static AttentionMonitor* existing() { return slot(); }

    int add(std::function<void()> handler) {
        handlers_.emplace_back(++lastId_, std::move(handler));
        return lastId_;
    }
    void remove(int id) {
        std::erase_if(handlers_, [id](const auto& entry) { return entry.first == id; });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A top-level window of ours lost the pointer; whether another of ours has it is known
        // once the crossing was handled.
        if (event->type() == QEvent::Leave && watched->isWindowType() && !checkQueued_) {
            checkQueued_ = true;
            QMetaObject::invokeMethod(
                this, [this] { checkPointer(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static QPointer<AttentionMonitor>& slot() {
        static QPointer<AttentionMonitor> monitor;
        return monitor;
    }

    AttentionMonitor() : QObject(QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) tell();
        });
    }

    void checkPointer() {
        checkQueued_ = false;
        const Point at = Outside().cursorPos();
        if (!QGuiApplication::topLevelAt(QPoint(at.x, at.y))) tell();
    }

    void tell() {
        // A handler may add or remove watches.
        const std::vector<std::pair<int, std::function<void()>>> handlers = handlers_;
        for (const auto& [id, handler] : handlers)
            if (std::any_of(handlers_.begin(), handlers_.end(),
                            [id = id](const auto& e) { return e.first == id; }))
                handler();
    }

    std::vector<std::pair<int, std::function<void()>>> handlers_;
    int lastId_ = 0;
    bool checkQueued_ = false;
};

}  // namespace

AttentionLossWatch::AttentionLossWatch(std::function<void()> handler) {
    if (AttentionMonitor* monitor = AttentionMonitor::instance()) id_ = monitor->add(std::move(handler));
}

AttentionLossWatch::~AttentionLossWatch() {
    if (id_ == 0) return;
    if (AttentionMonitor* monitor = AttentionMonitor::existing()) monitor->remove(id_);
}

struct Application::Impl {
    std::unique_ptr<QApplication> app;
    // Removed before the framework goes.
    std::unique_ptr<QAbstractNativeEventFilter> foreignDestroys;
};

Application::Application(int& argc, char** argv) : impl_(std::make_unique<Impl>()) {
    prepareEnvironment();
    impl_->app = std::make_unique<QApplication>(argc, argv);
    installChineseTranslation(*impl_->app);
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(500);
    QFont::insertSubstitution(QStringLiteral("微软雅黑"), QStringLiteral("Noto Sans CJK SC"));
    hooks::SetPumpMessages(pumpMessages);
    hooks::SetWaitForMessages(waitForMessages);
    hooks::SetUserInterfaceThreadCheck([] { return IsUiThread(); });
    hooks::SetTickCount([] {
        if (detail::VirtualClockRunning()) return detail::VirtualClockNow();
        return Outside().tickCount();
    });
    detail::InstallKeyTracker();
    impl_->foreignDestroys = detail::WatchForeignDestroys();
    instance = this;
}

Application::~Application() {
    hooks::SetPumpMessages(nullptr);
    hooks::SetWaitForMessages(nullptr);
    hooks::SetUserInterfaceThreadCheck(nullptr);
    hooks::SetTickCount(nullptr);
    mainWindowHandle = Window{};
    instance = nullptr;
}

int Application::exec() {
    return QApplication::exec();
}

void Application::setMainWindow(const Window& window) {
    mainWindowHandle = window;
}
Window Application::mainWindow() {
    return mainWindowHandle.exists() ? mainWindowHandle : Window{};
}
bool Application::exists() {
    return instance != nullptr;
}

void RequestQuit(int exitCode) {
    // Waits on the network end now, not only once the loop has its turn.
    RequestProgramEnd();
    auto* app = QCoreApplication::instance();
    if (!app) return;
    // Queued, so that a request made inside a wait is seen after the wait returned.
    QMetaObject::invokeMethod(
        app, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

bool IsUiThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

double DpiScale() {
    if (dpiOverride > 0) return dpiOverride;
    static const double measured = [] {
        if (const char* value = std::getenv(DpiScaleVariable)) {
            const double factor = std::atof(value);
            if (factor > 0) return std::max(1.0, factor);
        }
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return 1.0;
        return std::max(1.0, screen->logicalDotsPerInchY() / 96.0);
    }();
    return measured;
}

void SetDpiScaleForTesting(double factor) {
    dpiOverride = factor;
}

int DesignToPixels(double length) {
    return static_cast<int>(length * DpiScale() + 0.5);
}

Rect ScreenRect(const Window& nearWindow) {
    const QWidget* widget = static_cast<const QWidget*>(nearWindow.nativeWidget());
    const QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen) return {};
    return detail::RectFrom(screen->geometry());
}

ColourRef SystemColour(int index) {
    switch (index) {
        case ColourButtonFace:
            return 0xF0F0F0;
        case 5:
            return 0xFFFFFF;  // window
        case 8:
            return 0x000000;  // window text
        case 13:
            return 0xD77800;  // highlight
        case 14:
            return 0xFFFFFF;  // highlight text
        case 16:
            return 0xA0A0A0;  // button shadow
        default:
            return 0xF0F0F0;
    }
}

bool RunOnUiThread(const std::function<void()>& work) {
    auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return true;
    }
    // Written on the UI thread before the blocking call returns.
    bool ran = false;
    QMetaObject::invokeMethod(
        app,
        [&] {
            work();
            ran = true;
        },
        Qt::BlockingQueuedConnection);
    return ran;
}

}  // namespace plat
