#pragma once
// Internal to the platform layer (includes Qt).
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace plat::detail {

// Held around a change that takes a window out of the user's reach (hidden, disabled, destroyed):
// when its form's focus lies inside it, the keys go on to the control that the user now sees at its
// place and that a click there would give them (the article's page where the outline was), else to
// the form, never to a window out of sight or to the next tab stop. A box that gives the focus back
// to where it was (ReturnFocusWhenHidden) does so itself.
class FocusHandover {
public:
    explicit FocusHandover(QWidget* widget);
    ~FocusHandover();
    FocusHandover(const FocusHandover&) = delete;
    FocusHandover& operator=(const FocusHandover&) = delete;

private:
    QPointer<QWidget> form_;
    QPoint place_;  // in the form
};

// The widget that a left press at `widget` would give the focus: `widget` or a window holding it
// whose focus policy takes a click, or a drawing surface; none for a disabled one.
[[nodiscard]] QWidget* ClickFocusTarget(QWidget* widget);

}  // namespace plat::detail
