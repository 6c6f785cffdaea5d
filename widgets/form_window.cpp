#include "widgets/form_window.h"

#include "platform/application.h"

FormWindow::~FormWindow() {
    events_.detach();
    Destroy();
}

bool FormWindow::CreateForm() {
    Destroy();
    createdReturned_ = false;
    firstActivationDone_ = false;
    // A design size larger than the work area would put the form's edges off the screen, where
    // nothing can reach them without a window manager: it is made to fit (the layout follows).
    const plat::Rect placed =
        plat::PlaceFormClient(DefaultWidth(), DefaultHeight(), plat::WorkArea(), plat::ExpectedFormFrame());
    window_ = plat::CreateCaptionedForm(placed.width(), placed.height(), this, options_);
    if (!window_.exists()) return false;
    window_.setText(title_);
    if (whenMade_) whenMade_(window_);
    plat::SetCloseOnEsc(window_, closeOnEsc_);
    plat::MoveFormClientTo(window_, placed.left, placed.top);
    BindEvents();
    BuildControls();
    Created.fire(this);
    createdReturned_ = true;
    if (!window_.exists()) return true;
    window_.show(true);
    // The activation of a new visible form, delivered here whether or not a window manager does it.
    runFirstActivation();
    return true;
}

void FormWindow::Destroy() {
    if (window_.exists()) window_.destroy();
}

void FormWindow::SetCloseOnEsc(bool on) {
    closeOnEsc_ = on;
    plat::SetCloseOnEsc(window_, on);
}

void FormWindow::SetTitle(const WideText& title) {
    title_ = title;
    window_.setText(title);
}

WideText FormWindow::GetTitle() const {
    return window_.exists() ? window_.text() : title_;
}

void FormWindow::runFirstActivation() {
    if (firstActivationDone_) return;
    firstActivationDone_ = true;
    plat::MarkFirstActivationDone(window_);
    FirstActivated.fire(this);
}

void FormWindow::onResized(const plat::Window& window, int width, int height) {
    if (window == window_ && createdReturned_) Resized.fire(this, width, height);
}

void FormWindow::onFirstActivation(const plat::Window& window) {
    if (window == window_ && createdReturned_) runFirstActivation();
}

void FormWindow::onDestroyed(const plat::Window& window) {
    if (!(window == window_)) return;
    Destroyed.fire(this);
    if (quitOnDestroy_) plat::RequestQuit(0);
}
