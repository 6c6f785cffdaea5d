// The main window on the screen it is given: at factors 1, 1.5 and 2 the form lies inside the work
// area with its frame (a design size that does not fit is shrunk to it), every shown control's
// centre finds the control, and the "⌄" buttons' popups open inside the form. The app_form_fit_*
// tests run these on real X screens of 1920 x 1200 and 1366 x 768.
#include <gtest/gtest.h>

#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/forms.h"
#include "platform/ui_dump.h"
#include "tests/app/relay_window_fixture.h"
#include "util/text_codec.h"
#include "widgets/control_states.h"

namespace {

QWidget* Native(const plat::Window& window) {
    return static_cast<QWidget*>(window.nativeWidget());
}

// `inner` lies wholly inside `outer`; both in screen coordinates.
bool Within(const QRect& inner, const plat::Rect& outer) {
    return inner.left() >= outer.left && inner.top() >= outer.top && inner.right() < outer.right &&
           inner.bottom() < outer.bottom;
}

QRect OnScreen(const plat::Window& window) {
    QWidget* widget = Native(window);
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

std::string Describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

class FormFit : public RelayWindowTest {};

TEST_F(FormFit, FormLiesInsideTheWorkAreaWithEveryControlReachable) {
    const plat::Rect area = plat::WorkArea();
    ASSERT_GT(area.width(), 0);
    for (const double factor : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE("factor " + std::to_string(factor) + " on " + std::to_string(area.width()) + "x" +
                     std::to_string(area.height()));
        GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
        Open(test_support::RelayConfigJson(), factor);
        if (HasFatalFailure()) return;
        ProcessPendingMessages();
        QWidget* form = Native(w->window());
        EXPECT_TRUE(Within(form->frameGeometry(), area)) << Describe(form->frameGeometry());
        // A design size that fits is kept.
        const plat::FrameMargins frame = plat::ExpectedFormFrame();
        if (w->DefaultWidth() + frame.left + frame.right <= area.width()) {
            EXPECT_EQ(form->width(), w->DefaultWidth());
        }
        if (w->DefaultHeight() + frame.top + frame.bottom <= area.height()) {
            EXPECT_EQ(form->height(), w->DefaultHeight());
        }

        // The rows above the editor keep their height whatever the form's: at factor 2 a 1366 x 768
        // screen (a form 736 pixels high) leaves the editor, and the tool row along its bottom, no
        // room. That screen is the one case where this is known to happen.
        const int editorHeight = w->ArticleEditor.window().windowRect().height();
        const int toolRowHeight = w->PictureButton.window().windowRect().height();
        if (editorHeight < toolRowHeight) {
            EXPECT_TRUE(factor >= 2.0 && area.height() < 900) << "editor " << editorHeight;
            fake.reset();
            w->Destroy();
            ProcessPendingMessages();
            w.reset();
            relay.reset();
            continue;
        }

        const std::vector<plat::UiDumpEntry> entries = w->UiDumpEntries();
        const std::map<WideText, WideText> covered = plat::CoveredControls(w->window(), entries);
        for (const auto& [name, by] : covered)
            ADD_FAILURE() << ToUtf8(name) << " is covered by \"" << ToUtf8(by) << "\"";
        const QRect client(form->mapToGlobal(QPoint(0, 0)), form->size());
        const plat::Rect clientRect{client.left(), client.top(), client.left() + client.width(),
                                    client.top() + client.height()};
        for (const plat::UiDumpEntry& entry : entries) {
            // Shown, its parents included.
            if (!entry.window.exists() || !Native(entry.window)->isVisible()) continue;
            const QRect r = OnScreen(entry.window);
            if (r.isEmpty()) continue;
            EXPECT_TRUE(Within(r, clientRect)) << ToUtf8(entry.name) << " at " << Describe(r);
        }

        // The popups of the menu buttons open inside the form.
        const std::vector<std::pair<rg_KorvaneAnNiu1*, ShapeBox*>> menus = {
            {&w->TopicMenuButton, &w->TopicOptionsPopup},
            {&w->RequirementsMenuButton, &w->RequirementsOptionsPopup},
            {&w->ArticleMenuButton, &w->ArticleOptionsPopup},
            // Not PicturePopup: it opens inside the editor, which in a form much lower than its
            // design height (1.5 on 1366 x 768, 2 on 1920 x 1200) is lower than the popup.
        };
        for (const auto& [button, popup] : menus) {
            Click(*button);
            ASSERT_TRUE(popup->IsVisible());
            const QRect r = OnScreen(popup->window());
            EXPECT_TRUE(Within(r, clientRect)) << "popup at " << Describe(r);
            popup->Show(false);
            ProcessPendingMessages();
        }

        fake.reset();
        w->Destroy();
        ProcessPendingMessages();
        w.reset();
        relay.reset();
    }
    GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
}

}  // namespace
