#include "platform/open_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace plat {

namespace detail {

struct OpenListState {
    QPointer<QWidget> list;
    QPointer<QWidget> home;
    std::function<void()> close;
    bool active = true;
};

}  // namespace detail

namespace {

using detail::OpenListState;

// One filter on the application for every open list, installed only while one is open: it sees each
// event before its receiver does, whichever window has the focus or the pointer.
class OpenListFilter : public QObject {
public:
    static OpenListFilter& instance() {
        static QPointer<OpenListFilter> filter;
        if (!filter) filter = new OpenListFilter(qApp);
        return *filter;
    }

    void add(const std::shared_ptr<OpenListState>& state) {
        if (open_.empty()) qApp->installEventFilter(this);
        open_.push_back(state);
    }

    // Ends a watch; `callClose` runs its close after the watch is gone, so that the close may open,
    // close or wait as it likes.
    void finish(const std::shared_ptr<OpenListState>& state, bool callClose) {
        if (!state->active) return;
        state->active = false;
        std::erase(open_, state);
        if (open_.empty()) qApp->removeEventFilter(this);
        std::function<void()> close = std::move(state->close);
        state->close = nullptr;
        if (callClose && close) close();
    }

    [[nodiscard]] int count() const { return static_cast<int>(open_.size()); }

    // The home of the open list that `widget` is, or null.
    [[nodiscard]] QWidget* homeOfList(const QWidget* widget) const {
        for (const std::shared_ptr<OpenListState>& state : open_)
            if (state->active && state->list.data() == widget) return state->home;
        return nullptr;
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                return escape(receiver, static_cast<QKeyEvent*>(event));
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) pressed(receiver);
                return false;
            case QEvent::Hide:
                hidden(receiver);
                return false;
            case QEvent::WindowStateChange:
                if (receiver->isWidgetType() && static_cast<QWidget*>(receiver)->isMinimized())
                    closeWhere([receiver](const OpenListState& s) { return s.list->window() == receiver; });
                return false;
            case QEvent::ApplicationStateChange:
                if (receiver == qApp && QGuiApplication::applicationState() != Qt::ApplicationActive)
                    closeWhere([](const OpenListState&) { return true; });
                return false;
            default:
                return false;
        }
    }

private:
    explicit OpenListFilter(QObject* parent) : QObject(parent) {}

    // The newest list of the window that has the key takes a plain Esc.
    bool escape(QObject* receiver, const QKeyEvent* key) {
        if (key->key() != Qt::Key_Escape || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        if (!receiver->isWidgetType()) return false;
        const QWidget* window = static_cast<QWidget*>(receiver)->window();
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            const std::shared_ptr<OpenListState> state = *it;
            if (state->list && state->list->window() == window) {
                finish(state, true);
                return true;
            }
        }
        return false;
    }

    void pressed(QObject* receiver) {
        if (!receiver->isWidgetType()) return;
        auto* target = static_cast<QWidget*>(receiver);
        closeWhere(
            [target](const OpenListState& s) { return target != s.list && !s.list->isAncestorOf(target); });
    }

    // The list's own window hidden, or its home or a window holding the home (up to the top-level
    // window, minimised or closed).
    void hidden(QObject* receiver) {
        if (!receiver->isWidgetType()) return;
        auto* hiddenWindow = static_cast<QWidget*>(receiver);
        closeWhere([hiddenWindow](const OpenListState& s) {
            return hiddenWindow == s.list || hiddenWindow == s.home || hiddenWindow->isAncestorOf(s.home);
        });
    }

    template <class Predicate>
    void closeWhere(const Predicate& shouldClose) {
        // A close may start or end other watches: the list is taken first.
        const std::vector<std::shared_ptr<OpenListState>> now = open_;
        for (const std::shared_ptr<OpenListState>& state : now) {
            if (!state->active) continue;
            if (!state->list) {
                finish(state, false);  // the control went with its window
                continue;
            }
            if (!state->home || shouldClose(*state)) finish(state, true);
        }
    }

    std::vector<std::shared_ptr<OpenListState>> open_;
};

// The window that holds `widget`: its parent, or for an open list the home it was lent from.
QWidget* holderOf(const QWidget* widget) {
    if (QWidget* home = OpenListFilter::instance().homeOfList(widget)) return home;
    return widget->parentWidget();
}

}  // namespace

OpenListWatch::~OpenListWatch() {
    stop();
}

void OpenListWatch::start(const Window& list, const Window& home, std::function<void()> close) {
    stop();
    focusAtStart_ = Window::focusWindow();
    auto* listWidget = static_cast<QWidget*>(list.nativeWidget());
    auto* homeWidget = static_cast<QWidget*>(home.nativeWidget());
    if (!listWidget || !homeWidget || !qApp) return;
    state_ = std::make_shared<detail::OpenListState>();
    state_->list = listWidget;
    state_->home = homeWidget;
    state_->close = std::move(close);
    OpenListFilter::instance().add(state_);
}

void OpenListWatch::stop() {
    if (!state_) return;
    const std::shared_ptr<detail::OpenListState> state = std::move(state_);
    state_.reset();
    if (state->active && qApp) OpenListFilter::instance().finish(state, false);
}

bool OpenListWatch::active() const {
    return state_ && state_->active;
}

void OpenListWatch::returnFocus(const Window& box, const Window& keys) {
    auto* boxWidget = static_cast<QWidget*>(box.nativeWidget());
    auto* back = static_cast<QWidget*>(focusAtStart_.nativeWidget());
    auto* keysWidget = static_cast<QWidget*>(keys.nativeWidget());
    focusAtStart_ = Window();
    if (!boxWidget) return;
    QWidget* target = boxWidget;
    if (back && back != boxWidget && !boxWidget->isAncestorOf(back) && back->isVisible() && back->isEnabled())
        target = back;
    else if (!boxWidget->isVisible())
        target = boxWidget->window();  // keys never go to a window out of sight
    else if (keysWidget && (keysWidget == boxWidget || boxWidget->isAncestorOf(keysWidget)) &&
             keysWidget->isVisible() && keysWidget->isEnabled())
        target = keysWidget;
    target->setFocus(Qt::OtherFocusReason);
}

int OpenListCount() {
    return qApp ? OpenListFilter::instance().count() : 0;
}

bool InsideCountingOpenLists(const Window& window, const Window& container) {
    const auto* target = static_cast<const QWidget*>(container.nativeWidget());
    if (!target || !qApp) return false;
    for (const QWidget* w = static_cast<const QWidget*>(window.nativeWidget()); w; w = holderOf(w))
        if (w == target) return true;
    return false;
}

bool InsideOpenList(const Window& window) {
    if (!qApp) return false;
    for (const QWidget* w = static_cast<const QWidget*>(window.nativeWidget()); w; w = w->parentWidget())
        if (OpenListFilter::instance().homeOfList(w)) return true;
    return false;
}

}  // namespace plat
