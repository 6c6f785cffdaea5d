#include "platform/browser/browser_window.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <chrono>
#include <mutex>

#include "platform/application.h"
#include "platform/browser/request_rules_qt.h"
#include "platform/native_widget.h"
#include "platform/qt_text.h"

namespace plat {

using detail::FromQString;
using detail::ToQString;

namespace detail {

// What a page reports between script runs.
struct BrowserCore {
    QPointer<QWebEngineView> view;
    QPointer<QWebEnginePage> page;
    std::function<void(const WideText&)> scriptObserver;
    std::function<void(const WideText&)> consoleObserver;
    std::function<void(const WideText&)> pageNoticeHandler;
    std::function<void(bool)> loadFinishedHandler;
    QUrl expectedAddress;  // the one page the main frame may show
    RequestFolders folders;
    QPointer<QObject> requestFilter;
    std::function<void(const WideText&, bool)> requestObserver;
    uint64_t uncaughtErrors = 0;
    bool rendererGone = false;
    // Scripts run and not yet answered; a renderer that ends answers none of them.
    int unanswered = 0;
    uint64_t rendererGeneration = 0;
};

}  // namespace detail

namespace {

class EditorPage : public QWebEnginePage {
public:
    EditorPage(QWebEngineProfile* profile, QObject* parent, std::weak_ptr<detail::BrowserCore> core)
        : QWebEnginePage(profile, parent), core_(std::move(core)) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int,
                                  const QString&) override {
        const auto core = core_.lock();
        if (!core) return;
        // A script that throws reports itself only here; its answer is the same as undefined's.
        if (level == ErrorMessageLevel && message.startsWith(QLatin1String("Uncaught")))
            ++core->uncaughtErrors;
        if (core->consoleObserver) core->consoleObserver(FromQString(message));
        if (level == InfoMessageLevel && core->pageNoticeHandler) {
            // The handler may destroy the browser, and this page with it.
            const auto handler = core->pageNoticeHandler;
            handler(FromQString(message));
        }
    }

    // A file dropped on the page, or a link followed, would replace the editor page and leave the
    // program without it: the main frame shows only the page the program asked for.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        const auto core = core_.lock();
        if (!isMainFrame) {
            // The editor's own editing frame is an empty document: no sub-frame loads anything.
            const bool allowed = url == QUrl(QStringLiteral("about:blank"));
            if (core && core->requestObserver) core->requestObserver(FromQString(url.toString()), allowed);
            return allowed;
        }
        return core && url.adjusted(QUrl::RemoveFragment) == core->expectedAddress;
    }

private:
    std::weak_ptr<detail::BrowserCore> core_;
};

RequestKind KindOf(QWebEngineUrlRequestInfo::ResourceType type) {
    using Info = QWebEngineUrlRequestInfo;
    switch (type) {
        case Info::ResourceTypeMainFrame:
            return RequestKind::Page;
        case Info::ResourceTypeSubFrame:
            return RequestKind::Frame;
        case Info::ResourceTypeObject:
        case Info::ResourceTypePluginResource:
            return RequestKind::Object;
        case Info::ResourceTypeScript:
        case Info::ResourceTypeWorker:
        case Info::ResourceTypeSharedWorker:
        case Info::ResourceTypeServiceWorker:
            return RequestKind::Script;
        case Info::ResourceTypeStylesheet:
            return RequestKind::Style;
        case Info::ResourceTypeImage:
        case Info::ResourceTypeFavicon:
            return RequestKind::Image;
        case Info::ResourceTypeFontResource:
            return RequestKind::Font;
        case Info::ResourceTypeMedia:
            return RequestKind::Media;
        case Info::ResourceTypeXhr:
            return RequestKind::Fetch;
        default:
            return RequestKind::Other;
    }
}

// Every request of the page is decided by what it is and where it points (DecideRequest): an
// article's HTML may name anything, and only its pictures load.
class PageRequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    PageRequestFilter(QObject* parent, std::weak_ptr<detail::BrowserCore> core)
        : QWebEngineUrlRequestInterceptor(parent), core_(std::move(core)) {}

    void setFolders(RequestFolders folders) {
        std::lock_guard lock(mutex_);
        folders_ = std::move(folders);
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        RequestFolders folders;
        {
            std::lock_guard lock(mutex_);
            folders = folders_;
        }
        const bool allowed =
            DecideRequest(KindOf(info.resourceType()), info.requestUrl(), folders) == RequestDecision::Allow;
        if (!allowed) info.block(true);
        if (const auto core = core_.lock(); core && core->requestObserver)
            core->requestObserver(FromQString(info.requestUrl().toString()), allowed);
    }

private:
    std::weak_ptr<detail::BrowserCore> core_;
    std::mutex mutex_;
    RequestFolders folders_;
};

// The answer of one script run; a late answer lands here after the caller gave up and is dropped.
struct ScriptAnswer {
    bool done = false;
    QVariant value;
};

// Only tests change it: the program waits for its pages as long as its callers say.
double scriptWaitScale = 1.0;

std::chrono::steady_clock::time_point WaitDeadline(int64_t limitMs) {
    const auto scaled =
        static_cast<int64_t>(static_cast<double>(std::max<int64_t>(0, limitMs)) * scriptWaitScale);
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(scaled);
}

WideText JsonText(const QVariant& value) {
    // QJsonDocument writes arrays and objects only: write the value as the one array element.
    const QByteArray json =
        QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    return FromQString(QString::fromUtf8(json.mid(1, json.size() - 2)));
}

}  // namespace

BrowserWindow::BrowserWindow() : core_(std::make_shared<detail::BrowserCore>()) {}

BrowserWindow::~BrowserWindow() {
    window_.destroy();
}

bool BrowserWindow::create(const Window& parent, int x, int y, int width, int height, int id,
                           uint32_t styleBits, WindowListener* listener) {
    window_.destroy();
    core_->uncaughtErrors = 0;
    core_->rendererGone = false;
    // An editor-kind host: its inner widget follows its size and takes the focus for it.
    window_ = Window::createChild(WindowKind::Editor, parent, x, y, width, height, id, styleBits, listener);
    auto* host = static_cast<detail::NativeWidget*>(window_.nativeWidget());
    if (!host) return false;
    // The view before the profile: children die in creation order, and a profile must outlive its pages.
    auto* view = new QWebEngineView(host);
    auto* profile = new QWebEngineProfile(host);  // no storage name: off the record, nothing on disk
    auto* page = new EditorPage(profile, view, core_);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // An article's pictures live at the relay's or a provider's address.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    auto* filter = new PageRequestFilter(page, core_);
    core_->requestFilter = filter;
    filter->setFolders(core_->folders);
    page->setUrlRequestInterceptor(filter);
    view->setPage(page);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    const std::weak_ptr<detail::BrowserCore> weak = core_;
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                     [weak](QWebEnginePage::RenderProcessTerminationStatus, int) {
                         if (const auto core = weak.lock()) {
                             core->rendererGone = true;
                             core->unanswered = 0;
                             ++core->rendererGeneration;
                         }
                     });
    QObject::connect(page, &QWebEnginePage::loadStarted, page, [weak] {
        if (const auto core = weak.lock()) core->rendererGone = false;
    });
    // Pages follow the display factor, as the desktop's own browser does; Qt's scaling is off.
    page->setZoomFactor(DpiScale());
    QObject::connect(page, &QWebEnginePage::loadFinished, page, [page, weak](bool ok) {
        page->setZoomFactor(DpiScale());
        if (const auto core = weak.lock(); core && core->loadFinishedHandler) core->loadFinishedHandler(ok);
    });
    core_->view = view;
    core_->page = page;
    const int offset = host->ref()->clientOffset();
    view->setGeometry(offset, offset, std::max(0, host->width() - 2 * offset),
                      std::max(0, host->height() - 2 * offset));
    host->setFocusProxy(view);
    host->ref()->paintsBackground = false;
    view->show();
    return true;
}

void BrowserWindow::navigateToFile(const WideText& path) {
    if (!core_->page || !window_.exists()) return;
    core_->expectedAddress = QUrl::fromLocalFile(ToQString(path));
    // The page's own files are those of its folder.
    core_->folders.pageFolder = FromQString(QFileInfo(ToQString(path)).absolutePath());
    applyFolders();
    core_->page->load(core_->expectedAddress);
}

void BrowserWindow::setLocalPictureFolder(const WideText& folder) {
    core_->folders.pictureFolder = folder;
    applyFolders();
}

void BrowserWindow::applyFolders() {
    if (auto* filter = static_cast<PageRequestFilter*>(core_->requestFilter.data()))
        filter->setFolders(core_->folders);
}

WideText BrowserWindow::address() const {
    if (!core_->page || !window_.exists()) return {};
    const QUrl url = core_->page->url();
    return FromQString(url.isLocalFile() ? url.toLocalFile() : url.toString());
}

WideText BrowserWindow::runScript(const WideText& script, int waitMs) {
    if (core_->scriptObserver) core_->scriptObserver(script);
    QPointer<QWebEnginePage> page = core_->page;
    if (!page || !window_.exists()) return {};
    const std::shared_ptr<detail::BrowserCore> core = core_;  // survives a destroy inside the wait
    const uint64_t errorsBefore = core->uncaughtErrors;
    auto answer = std::make_shared<ScriptAnswer>();
    const std::weak_ptr<detail::BrowserCore> weak = core;
    const uint64_t generation = core->rendererGeneration;
    ++core->unanswered;
    page->runJavaScript(ToQString(script), QWebEngineScript::MainWorld,
                        [answer, weak, generation](const QVariant& value) {
                            answer->value = value;
                            answer->done = true;
                            const auto owner = weak.lock();
                            if (owner && owner->rendererGeneration == generation && owner->unanswered > 0)
                                --owner->unanswered;
                        });
    // The answer arrives as an event: wait for events, woken every 10 ms to look at the clock.
    // Real time, also while a test's virtual clock runs.
    QTimer slice;
    slice.start(10);
    const auto deadline = WaitDeadline(waitMs);
    while (!answer->done && page && !core->rendererGone && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (!answer->done || core->rendererGone) return {};
    if (answer->value.isValid()) return JsonText(answer->value);
    return core->uncaughtErrors != errorsBefore ? WideText{} : WideText(u"null");
}

void BrowserWindow::setLoadFinishedHandler(std::function<void(bool ok)> handler) {
    core_->loadFinishedHandler = std::move(handler);
}

bool BrowserWindow::scriptsPending() const {
    return core_->page && window_.exists() && !core_->rendererGone && core_->unanswered > 0;
}

bool BrowserWindow::waitForPendingScripts(int64_t limitMs) {
    const std::shared_ptr<detail::BrowserCore> core = core_;
    QTimer slice;
    slice.start(10);
    const auto deadline = WaitDeadline(limitMs);
    while (core->page && !core->rendererGone && core->unanswered > 0 &&
           std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return !(core->page && !core->rendererGone && core->unanswered > 0);
}

void BrowserWindow::SetScriptWaitScaleForTesting(double factor) {
    scriptWaitScale = factor >= 1.0 ? factor : 1.0;
}

void BrowserWindow::focus() {
    if (core_->view && window_.exists()) core_->view->setFocus(Qt::OtherFocusReason);
}

void BrowserWindow::paste() {
    if (core_->page && window_.exists()) core_->page->triggerAction(QWebEnginePage::Paste);
}

void BrowserWindow::setPageNoticeHandler(std::function<void(const WideText&)> handler) {
    core_->pageNoticeHandler = std::move(handler);
}

void BrowserWindow::setScriptObserver(std::function<void(const WideText&)> observer) {
    core_->scriptObserver = std::move(observer);
}

void BrowserWindow::setRequestObserver(std::function<void(const WideText& address, bool allowed)> observer) {
    core_->requestObserver = std::move(observer);
}

void BrowserWindow::setConsoleObserver(std::function<void(const WideText&)> observer) {
    core_->consoleObserver = std::move(observer);
}

int64_t BrowserWindow::renderProcessId() const {
    return core_->page && !core_->rendererGone ? core_->page->renderProcessPid() : 0;
}

void SetClipboardHtml(const WideText& html, const WideText& plainText) {
    auto* data = new QMimeData;
    data->setHtml(ToQString(html));
    data->setText(ToQString(plainText));
    QGuiApplication::clipboard()->setMimeData(data);
}

WideText ClipboardHtml() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasHtml() ? FromQString(data->html()) : WideText{};
}

WideText ClipboardPlainText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() ? FromQString(data->text()) : WideText{};
}

}  // namespace plat
