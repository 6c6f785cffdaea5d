#include "platform/application.h"

#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStyleHints>
#include <QThread>
#include <QTranslator>
#include <cstdlib>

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

}  // namespace

struct Application::Impl {
    std::unique_ptr<QApplication> app;
};

Application::Application(int& argc, char** argv) : impl_(std::make_unique<Impl>()) {
    prepareEnvironment();
    impl_->app = std::make_unique<QApplication>(argc, argv);
    installChineseTranslation(*impl_->app);
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(500);
    QFont::insertSubstitution(QStringLiteral("微软雅黑"), QStringLiteral("Noto Sans CJK SC"));
    hooks::SetPumpMessages(pumpMessages);
    hooks::SetUserInterfaceThreadCheck([] { return IsUiThread(); });
    hooks::SetTickCount([] {
        if (detail::VirtualClockRunning()) return detail::VirtualClockNow();
        return Outside().tickCount();
    });
    detail::InstallKeyTracker();
    instance = this;
}

Application::~Application() {
    hooks::SetPumpMessages(nullptr);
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
    const QRect g = screen->geometry();
    return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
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
