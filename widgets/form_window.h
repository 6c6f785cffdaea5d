#pragma once
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/forms.h"
#include "platform/window.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/wide_text.h"

// The window framework's top-level form, itself a layout container for its children. Created
// hidden at its default client size, centred on the work area; then, in this order: the bind
// operation, the child builder, Created, shown, FirstActivated (run directly, once). Resize
// notices that arrive before Created returned are not passed on.
class FormWindow : public ObjectBase, public plat::WindowListener {
public:
    FormWindow() = default;
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;
    ~FormWindow() override;

    // Creates and shows the form; false when the window could not be made.
    bool CreateForm();
    void Destroy();
    [[nodiscard]] bool WindowExists() const { return window_.exists(); }
    [[nodiscard]] const plat::Window& window() const { return window_; }

    // Title, kept before creation.
    void SetTitle(const WideText& title);
    [[nodiscard]] WideText GetTitle() const;
    // Frame options; they take effect at creation.
    void SetFormOptions(const plat::FormOptions& options) { options_ = options; }
    [[nodiscard]] const plat::FormOptions& GetFormOptions() const { return options_; }
    // Off: Esc does not close the form.
    void SetCloseOnEsc(bool on);
    [[nodiscard]] bool GetCloseOnEsc() const { return closeOnEsc_; }
    // The process ends its message loop when this form's window is destroyed.
    void SetQuitOnDestroy(bool on) { quitOnDestroy_ = on; }
    // Called with the form's window as soon as it is made, before its children are built and long
    // before CreateForm returns (the first activation may wait on the user).
    void SetWhenMade(std::function<void(const plat::Window&)> made) { whenMade_ = std::move(made); }

    // The client size the form is created with, in pixels.
    [[nodiscard]] virtual int DefaultWidth() const = 0;
    [[nodiscard]] virtual int DefaultHeight() const = 0;

    EventSlot<> Created;
    EventSlot<int32_t, int32_t> Resized;  // client width, height
    EventSlot<> FirstActivated;
    EventSlot<> Destroyed;

protected:
    // The form's own receiver, through which its controls reach their handlers.
    [[nodiscard]] EventReceiver* formReceiver() { return events_.get(this); }
    void detachEvents() { events_.detach(); }
    // Bind every event (before any child window exists), then build the children.
    virtual void BindEvents() {}
    virtual void BuildControls() {}

    void onResized(const plat::Window& window, int width, int height) override;
    void onFirstActivation(const plat::Window& window) override;
    void onDestroyed(const plat::Window& window) override;

private:
    void runFirstActivation();

    plat::Window window_;
    WideText title_;
    plat::FormOptions options_;
    bool closeOnEsc_ = true;
    bool quitOnDestroy_ = false;
    std::function<void(const plat::Window&)> whenMade_;
    bool createdReturned_ = false;
    bool firstActivationDone_ = false;
    OwnEventReceiver events_;
};
