// Keys go where the user clicks, whatever the program did to a control before: a text control that
// was disabled, hidden or had its tab stop changed takes the keys on a click; one that is hidden,
// disabled or destroyed while it holds them hands them to what the user sees at its place; one that
// takes no keys for a while shows it, and a press on it takes the keys from the control that held
// them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/bitmap.h"
#include "platform/edit_box.h"
#include "platform/focus_return.h"
#include "platform/text_editors.h"
#include "platform/window.h"
#include "support/native_input.h"
#include "util/text_codec.h"

using plat::Window;
using test_support::widgetOf;

namespace {

constexpr uint32_t Shown = plat::style::Visible;
constexpr unsigned SciGetText = 2182;

// One text control of each kind the program has, made the same way, its text read back.
struct TextControl {
    const char* name;
    std::function<void(const Window& form, int x, int y, int width, int height)> create;
    std::function<Window()> window;
    std::function<std::string()> text;
};

struct Controls {
    plat::EditBox line, lines;
    plat::CodeEditor code;
    plat::RichEdit rich;

    std::vector<TextControl> all() {
        const uint32_t multi = plat::edit_style::Multiline | plat::edit_style::WantReturn;
        return {
            {"edit box",
             [this](const Window& f, int x, int y, int w, int h) {
                 line.create(f, x, y, w, h, 11, Shown, nullptr);
             },
             [this] { return line.window(); }, [this] { return ToUtf8(line.text()); }},
            {"multi-line edit box",
             [this, multi](const Window& f, int x, int y, int w, int h) {
                 lines.create(f, x, y, w, h, 12, Shown | multi, nullptr);
             },
             [this] { return lines.window(); }, [this] { return ToUtf8(lines.text()); }},
            {"code editor",
             [this](const Window& f, int x, int y, int w, int h) {
                 code.create(f, x, y, w, h, 13, Shown, nullptr);
             },
             [this] { return code.window(); },
             [this] {
                 std::string buffer(256, '\0');
                 code.sendToBuffer(SciGetText, buffer.size(), buffer.data());
                 return std::string(buffer.c_str());
             }},
            {"rich edit",
             [this](const Window& f, int x, int y, int w, int h) {
                 rich.create(f, x, y, w, h, 14, Shown, nullptr);
             },
             [this] { return rich.window(); }, [this] { return ToUtf8(rich.text()); }},
        };
    }
};

struct FocusRules : ::testing::Test {
    Window form = Window::createForm(400, 300, nullptr);
    plat::EditBox title;
    void SetUp() override {
        ASSERT_TRUE(title.create(form, 10, 10, 200, 24, 1, Shown | plat::style::TabStop, nullptr));
        ASSERT_TRUE(test_support::ShowActive(form));
    }
    void TearDown() override { form.destroy(); }

    // A left click as the pointer gives it: to the deepest window shown at that point of the form.
    void clickAt(QPoint inForm) {
        QWidget* top = widgetOf(form);
        QWidget* target = top->childAt(inForm);
        if (!target) target = top;
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(top, inForm));
        QApplication::processEvents();
    }
    static void type(const char* keys) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) focus = QApplication::activeWindow();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, keys);
        QApplication::processEvents();
    }
    void typeIntoTitle() {
        title.window().setFocus();
        type("t");
        ASSERT_EQ(ToUtf8(title.text()), "t");
    }
    [[nodiscard]] bool formHoldsTheKeys() const { return widgetOf(form)->focusWidget() == widgetOf(form); }
};

QPoint centreOf(const Window& w, const Window& form) {
    const plat::Rect r = w.windowRect();
    const plat::Point p =
        Window::mapPoint(plat::Window(), form, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    return {p.x, p.y};
}

}  // namespace

// What the program does to a control while it works (a tool's wait, a switch of views) leaves how a
// click gives it the keys as it was: after each change a click into it and keys reach it, not the
// title that held them before.
TEST_F(FocusRules, ATextControlTakesTheKeysOnAClickWhateverWasDoneToItBefore) {
    struct Change {
        const char* name;
        std::function<void(Window)> apply;
    };
    const Change changes[] = {
        {"disabled and enabled",
         [](Window w) {
             w.enable(false);
             w.enable(true);
         }},
        {"hidden and shown",
         [](Window w) {
             w.show(false);
             w.show(true);
         }},
        {"made a tab stop", [](Window w) { w.setStyleBit(plat::style::TabStop, true); }},
        {"made no tab stop",
         [](Window w) {
             w.setStyleBit(plat::style::TabStop, true);
             w.setStyleBit(plat::style::TabStop, false);
         }},
        {"made to take no focus and to take it again",
         [](Window w) {
             w.setTakesFocus(false);
             w.enable(false);
             w.enable(true);
             w.setTakesFocus(true);
         }},
    };
    for (const Change& change : changes) {
        Controls controls;
        for (const TextControl& control : controls.all()) {
            SCOPED_TRACE(std::string(control.name) + ", " + change.name);
            control.create(form, 10, 60, 300, 120);
            title.setText(u"");
            typeIntoTitle();
            change.apply(control.window());
            clickAt(centreOf(control.window(), form));
            type("abc");
            EXPECT_NE(control.text().find("abc"), std::string::npos) << control.text();
            EXPECT_EQ(ToUtf8(title.text()), "t");
            Window(control.window()).destroy();
        }
    }
}

// Hidden, disabled or destroyed while it holds the keys, a control hands them to the control the user
// now sees at its place (the outline gone, the article beneath), or to the form when nothing there
// takes keys: never to a window out of sight, nor to the next tab stop elsewhere in the form.
TEST_F(FocusRules, AControlThatLeavesTheUsersReachHandsTheKeysToWhatIsSeenAtItsPlace) {
    struct Case {
        const char* name;
        bool articleBeneath;
        bool rowInOutline;  // else straight over the article
        std::function<void(Window row, Window outline)> apply;
        bool articleTakesTheKeys;
    };
    const Case cases[] = {
        {"the outline hidden", true, true, [](Window, Window outline) { outline.show(false); }, true},
        {"the row over the article hidden", true, false, [](Window row, Window) { row.show(false); }, true},
        {"the row over the article destroyed", true, false, [](Window row, Window) { row.destroy(); }, true},
        {"the row hidden in the outline that takes no keys", true, true,
         [](Window row, Window) { row.show(false); }, false},
        {"the outline hidden, nothing beneath", false, true,
         [](Window, Window outline) { outline.show(false); }, false},
        {"the row disabled", true, true, [](Window row, Window) { row.enable(false); }, false},
        {"the outline disabled", true, true, [](Window, Window outline) { outline.enable(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::RichEdit article;
        if (c.articleBeneath) {
            ASSERT_TRUE(article.create(form, 10, 60, 300, 200, 20, Shown, nullptr));
        }
        // Later siblings cover earlier ones: the outline lies over the article.
        Window outline =
            Window::createChild(plat::WindowKind::Container, form, 10, 60, 300, 200, 21, Shown, nullptr);
        plat::EditBox row;
        if (c.rowInOutline) {
            ASSERT_TRUE(row.create(outline, 10, 10, 200, 24, 22, Shown | plat::style::TabStop, nullptr));
        } else {
            outline.show(false);
            ASSERT_TRUE(row.create(form, 20, 70, 200, 24, 22, Shown | plat::style::TabStop, nullptr));
        }
        // A tab stop after the row, where Qt itself would send the keys.
        plat::EditBox next;
        ASSERT_TRUE(next.create(form, 10, 270, 200, 24, 23, Shown | plat::style::TabStop, nullptr));
        title.setText(u"");
        clickAt(centreOf(row.window(), form));
        type("r");
        ASSERT_EQ(ToUtf8(row.text()), "r");

        c.apply(row.window(), outline);
        type("a");
        if (c.articleTakesTheKeys) {
            EXPECT_EQ(ToUtf8(article.text()), "a");
        } else {
            EXPECT_TRUE(formHoldsTheKeys());
        }
        EXPECT_EQ(ToUtf8(next.text()), "");
        EXPECT_EQ(ToUtf8(title.text()), "");
        outline.destroy();
        Window(row.window()).destroy();
        Window(next.window()).destroy();
        if (c.articleBeneath) Window(article.window()).destroy();
    }
}

// A box that gives the keys back to where they were (a hover's box) keeps doing so: its own rule,
// not the place's.
TEST_F(FocusRules, ABoxThatGivesTheKeysBackKeepsItsOwnRule) {
    plat::RichEdit article;
    ASSERT_TRUE(article.create(form, 10, 60, 300, 200, 20, Shown, nullptr));
    plat::EditBox box;
    ASSERT_TRUE(box.create(form, 10, 10, 200, 24, 30, Shown, nullptr));  // over the title
    plat::ReturnFocusWhenHidden(box.window());
    clickAt(centreOf(article.window(), form));
    type("a");
    clickAt(centreOf(box.window(), form));
    type("q");
    box.window().show(false);
    type("b");
    EXPECT_EQ(ToUtf8(article.text()), "ab");
    EXPECT_EQ(ToUtf8(title.text()), "");
    EXPECT_EQ(ToUtf8(box.text()), "q");
}

// A disabled editor shows a grey wash over its content, gone once it is enabled again; a press on
// it while it is disabled takes the keys from the title, so that the next keys reach no control
// the user did not click last.
TEST_F(FocusRules, ADisabledTextControlShowsItAndAPressOnItTakesTheKeysFromTheOthers) {
    Controls controls;
    for (const TextControl& control : controls.all()) {
        SCOPED_TRACE(control.name);
        control.create(form, 10, 60, 300, 120);
        Window w = control.window();
        const QPoint at = centreOf(w, form);
        const auto shade = [&w] {
            const plat::Bitmap captured = w.capture();
            const QImage& image = *static_cast<const QImage*>(captured.nativeImage());
            return qGray(image.pixel(image.width() / 2, image.height() * 3 / 4));
        };
        const int normal = shade();
        title.setText(u"");
        typeIntoTitle();
        w.enable(false);
        const int disabled = shade();
        clickAt(at);
        type("x");
        EXPECT_EQ(ToUtf8(title.text()), "t");
        EXPECT_EQ(control.text(), "");
        EXPECT_TRUE(formHoldsTheKeys());
        w.enable(true);
        EXPECT_EQ(shade(), normal);
        if (w.kind() == plat::WindowKind::Editor) {
            EXPECT_LT(disabled, normal - 20) << normal;
        }
        clickAt(at);
        type("y");
        EXPECT_EQ(control.text(), "y");
        w.destroy();
    }
}
