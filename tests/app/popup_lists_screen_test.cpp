// The workbench's drop-down lists on a real screen under a window manager, opened and closed with
// the real pointer and keys: a list closes first and alone, the popup or box around it next, and
// nothing of either stays on the screen or in the pointer's way. Skipped elsewhere; the
// app_popup_lists_* tests run these under Xvfb with openbox.
#include <QRect>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "screen_workbench.h"
#include "support/time_factor.h"

namespace {

using namespace screen_test;

class PopupListsOnScreen : public ScreenWorkbench {
protected:
    static bool shown(const nlohmann::json& dump, const std::string& name) {
        const std::optional<nlohmann::json> c = control(dump, name);
        return c && (*c)["shown"] == true;
    }
    static bool listOpen(const nlohmann::json& dump, const std::string& name) {
        const std::optional<nlohmann::json> c = control(dump, name);
        return c && (*c)["listOpen"] == true;
    }
    // Every control that the pointer cannot reach, and what it finds there instead.
    static std::map<std::string, std::string> covered(const nlohmann::json& dump) {
        std::map<std::string, std::string> result;
        for (const auto& c : dump["controls"])
            if (c.contains("coveredBy")) result[c["name"]] = c["coveredBy"];
        return result;
    }
    // A combo box's three squares, at its right edge half way down its face.
    static QPoint squares(const QRect& face) {
        return QPoint(face.right() + 1 - face.height() / 4, face.top() + face.height() / 2);
    }
    // Left on the face of a box without squares, on its icon, where a click opens the list.
    static QPoint icon(const QRect& face) {
        return QPoint(face.left() + face.height() / 4, face.top() + face.height() / 2);
    }
    static void pressEscape() { ASSERT_EQ(std::system("xdotool key --clearmodifiers Escape"), 0); }
    static void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

    // The pixels of two pictures of one size that differ by more than a little, outside `except`.
    static int changedPixels(const QImage& a, const QImage& b, const QRect& except) {
        if (a.size() != b.size()) return a.width() * a.height();
        int changed = 0;
        for (int y = 0; y < a.height(); ++y) {
            const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x)
                changed += std::abs(qRed(p[x]) - qRed(q[x])) + std::abs(qGreen(p[x]) - qGreen(q[x])) +
                                   std::abs(qBlue(p[x]) - qBlue(q[x])) >
                               24 &&
                           !except.contains(x, y);
        }
        return changed;
    }
    // The whole screen once it has come to rest: nothing but `moving` (the banner's marquee) and a
    // caret's few pixels changed for a while. A redraw still on its way changes far more.
    static QImage screenAtRest(const QRect& moving) {
        const QRect all = QGuiApplication::primaryScreen()->geometry();
        const auto until = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(20000));
        const auto span = std::chrono::milliseconds(test_support::ScaledMs(400));
        QImage last = screenArea(all);
        auto stillSince = Clock::now();
        while (Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            QImage now = screenArea(all);
            if (changedPixels(now, last, moving) > 300) stillSince = Clock::now();
            last = std::move(now);
            if (Clock::now() - stillSince >= span) return last;
        }
        ADD_FAILURE() << "the screen never came to rest";
        return last;
    }
    // Reads the screen's `area` until `wanted` holds for it or the time is up; the last read.
    static QImage screenWhen(const QRect& area, const std::function<bool(const QImage&)>& wanted) {
        const auto until = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(5000));
        QImage image = screenArea(area);
        while (!wanted(image) && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            image = screenArea(area);
        }
        return image;
    }

    // The picture engine chosen as a user may choose it: the picture popup opened, the wheel turned
    // over the engine box, the popup closed with Esc.
    void chooseEngine(int engine) {
        const std::optional<nlohmann::json> closed =
            dumpWhen([&](const nlohmann::json& d) { return !shown(d, "PicturePopup"); });
        ASSERT_TRUE(closed);
        const QPoint origin = formOrigin(*closed);
        clickAt(origin + clientRect(*closed, "PictureMenuButton").center());
        const std::optional<nlohmann::json> open =
            dumpWhen([&](const nlohmann::json& d) { return shown(d, "PicturePopup"); }, 20);
        ASSERT_TRUE(open) << "the picture popup never opened";
        const QPoint on = origin + clientRect(*open, "PicturePanel.EngineBox").center();
        run("xdotool mousemove --sync " + std::to_string(on.x()) + " " + std::to_string(on.y()));
        const int steps = engine - (*control(*open, "PicturePanel.EngineBox"))["selectedIndex"].get<int>();
        // Button 5 turns the wheel down a notch, to the next engine; 4 up.
        if (steps != 0)
            run("xdotool click --repeat " + std::to_string(std::abs(steps)) + " --delay 100 " +
                (steps > 0 ? "5" : "4"));
        ASSERT_TRUE(dumpWhen(
            [&](const nlohmann::json& d) {
                return (*control(d, "PicturePanel.EngineBox"))["selectedIndex"] == engine;
            },
            20))
            << "the wheel did not choose engine " << engine;
        pressEscape();
        ASSERT_TRUE(dumpWhen([&](const nlohmann::json& d) { return !shown(d, "PicturePopup"); }, 20));
    }
};

// For each list: opened in its popup (or straight in the window), closed by Esc, by a click outside
// the popup, by another program's window or by a minimise of the workbench. Esc closes the list and
// leaves the popup open, the next Esc closes the popup; a click outside closes both. Afterwards the
// box is back in its place, the pointer reaches every control it reached before, and the screen
// where the list was shows what it showed before.
TEST_F(PopupListsOnScreen, AListClosesBeforeItsPopupAndLeavesNothingBehind) {
    // Connected, as a user works: the relay card that offers to connect again stays hidden.
    const std::string relay = startRelay();
    ASSERT_FALSE(relay.empty()) << "the relay did not start";
    writeSettings(true, relay);
    start();
    waitForFirstDump();
    waitForTheEditor();
    ASSERT_TRUE(dumpWhen([](const nlohmann::json& d) {
        const auto card = control(d, "RelayHolder");
        return !card || (*card)["shown"] == false;
    })) << "the workbench never connected";
    {
        // A title history to list: a longer title asked for, then taken from the topic panel, so
        // that a click on the panel later changes nothing.
        const std::optional<nlohmann::json> d = dumpWhen([](const nlohmann::json&) { return true; });
        ASSERT_TRUE(d);
        clickAt(formOrigin(*d) + clientRect(*d, "ExpandTitleButton").center());
        const std::optional<nlohmann::json> titled = dumpWhen(
            [](const nlohmann::json& d) { return (*control(d, "MainTitleBox"))["items"].size() >= 2; });
        ASSERT_TRUE(titled) << "no title came back";
        const std::string proposal = (*control(*titled, "TopicPanel"))["text"];
        // On the panel's own caption, left above the title box.
        clickAt(
            formOrigin(*titled) + clientRect(*titled, "TopicPanel").topLeft() +
            (clientRect(*titled, "MainTitleBox").topLeft() - clientRect(*titled, "TopicPanel").topLeft()) /
                2);
        ASSERT_TRUE(dumpWhen(
            [&](const nlohmann::json& d) { return (*control(d, "TopicPanel"))["text"] != proposal; }, 20))
            << "the topic panel kept its proposal: " << proposal;
    }
    enum class Close { Esc, ClickOutside, OtherProgram, Minimise };
    struct Case {
        const char* opener;  // the menu button that opens the popup; none for a list in the window
        const char* popup;
        const char* box;
        const char* home;  // the box's parent
        Close how;
        int engine = -1;  // the picture engine that shows the box; -1: any
    };
    const Case cases[] = {
        {"PictureMenuButton", "PicturePopup", "PicturePanel.EngineBox", "PicturePanel", Close::Esc},
        {"PictureMenuButton", "PicturePopup", "PicturePanel.EngineBox", "PicturePanel", Close::ClickOutside},
        {"PictureMenuButton", "PicturePopup", "PicturePanel.EngineBox", "PicturePanel", Close::OtherProgram},
        {"PictureMenuButton", "PicturePopup", "PicturePanel.EngineBox", "PicturePanel", Close::Minimise},
        {"PictureMenuButton", "PicturePopup", "PicturePanel.ZhipuSizeBox", "PicturePanel", Close::Esc, 0},
        {"PictureMenuButton", "PicturePopup", "PicturePanel.TongyiStyleBox", "PicturePanel", Close::Esc, 8},
        {"PictureMenuButton", "PicturePopup", "PicturePanel.XunfeiSizeBox", "PicturePanel", Close::Esc, 9},
        {"RequirementsMenuButton", "RequirementsOptionsPopup", "RequirementStyleBox",
         "RequirementsOptionsPopup", Close::Esc},
        {"RequirementsMenuButton", "RequirementsOptionsPopup", "RequirementStyleBox",
         "RequirementsOptionsPopup", Close::ClickOutside},
        {nullptr, nullptr, "MainTitleBox", "TopicPanel", Close::ClickOutside},
        {nullptr, nullptr, "ModelBox", nullptr, Close::Esc},
        {nullptr, nullptr, "ModelBox", nullptr, Close::ClickOutside},
        {nullptr, nullptr, "CreationTypeBox", nullptr, Close::Esc},
        {nullptr, nullptr, "CreationTypeBox", nullptr, Close::ClickOutside},
        {nullptr, nullptr, "CreationTypeBox", nullptr, Close::OtherProgram},
        {nullptr, nullptr, "CreationTypeBox", nullptr, Close::Minimise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + (c.how == Close::Esc            ? ", closed by Esc"
                                           : c.how == Close::ClickOutside ? ", closed by a click outside"
                                           : c.how == Close::OtherProgram ? ", closed by another program"
                                                                          : ", closed by a minimise"));
        if (c.engine >= 0) chooseEngine(c.engine);
        if (HasFatalFailure()) return;
        const std::optional<nlohmann::json> before = dumpWhen(
            [&](const nlohmann::json& d) { return !listOpen(d, c.box) && (!c.popup || !shown(d, c.popup)); });
        ASSERT_TRUE(before);
        const QPoint origin = formOrigin(*before);
        const std::optional<nlohmann::json> home = control(*before, c.box);
        const std::string homeName = (*home)["parent"];
        if (c.home) {
            EXPECT_EQ(homeName, c.home);
        }
        // The place is read in the window, the screen once it rests.
        const QImage screenBefore = screenAtRest(clientRect(*before, "BrandBanner").translated(origin));

        std::optional<nlohmann::json> ready = before;
        if (c.opener) {
            clickAt(origin + clientRect(*before, c.opener).center());
            ready = dumpWhen([&](const nlohmann::json& d) { return shown(d, c.popup); }, 20);
            ASSERT_TRUE(ready) << c.popup << " never opened";
        }
        // Where the popup put it.
        const QRect face = clientRect(*ready, c.box);
        ASSERT_FALSE(face.isEmpty());
        const bool withSquares = (*control(*ready, c.box))["dropDownButtonHidden"] == false;
        clickAt(origin + (withSquares ? squares(face) : icon(face)));
        const std::optional<nlohmann::json> open =
            dumpWhen([&](const nlohmann::json& d) { return listOpen(d, c.box); }, 20);
        ASSERT_TRUE(open) << "the list never opened";
        const QRect list = clientRect(*open, c.box);
        EXPECT_GT(list.height(), face.height());
        EXPECT_FALSE(control(*open, c.box)->contains("coveredBy")) << "the open list is not on top";
        {
            // On the screen the list ends at its own border, above the face of an upward list, and
            // no row runs on under the face or anything else.
            const bool upward = list.top() < face.top();
            const int end = upward ? list.bottom() - face.height() : list.bottom();
            const int bar = list.width() / 10;  // the scroll bar's end, drawn in its own colours
            int border = 0;
            const auto closed = [&](const QImage& edge) {
                border = 0;
                for (int x = 0; x < edge.width() - bar; ++x)
                    border += (edge.pixel(x, 0) & 0xFFFFFF) == 0xC0C0C0;
                return border > (edge.width() - bar) * 95 / 100;
            };
            screenWhen(QRect(list.left(), end, list.width(), 1).translated(origin), closed);
            EXPECT_GT(border, (list.width() - bar) * 95 / 100) << "a row runs past the list's end";
        }

        // Another program's window (this test's own), brought in front by the window manager.
        QWidget other;
        if (c.how == Close::ClickOutside) {
            // On the topic panel's caption, above its title box, right or left, outside the list and
            // the popup: a click there changes nothing.
            const QRect panel = clientRect(*open, "TopicPanel");
            const int captionY = (panel.top() + clientRect(*open, "MainTitleBox").top()) / 2;
            QPoint outside;
            for (const int eighths : {7, 1}) {
                const QPoint at(panel.left() + panel.width() * eighths / 8, captionY);
                if (!list.contains(at) && !(c.popup && clientRect(*open, c.popup).contains(at)) &&
                    !clientRect(*open, "TopicMenuButton").contains(at))
                    outside = at;
            }
            ASSERT_FALSE(outside.isNull()) << "the list and popup cover the whole caption";
            clickAt(origin + outside);
        } else if (c.how == Close::OtherProgram) {
            other.setWindowTitle("another program");
            other.setGeometry(0, 0, 200, 100);
            other.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, static_cast<int>(test_support::ScaledMs(5000))));
            run("xdotool windowactivate --sync " + std::to_string(other.winId()));
        } else if (c.how == Close::Minimise) {
            // Down to the task bar and back, as the window manager does it.
            std::string id = commandOutput("xdotool getactivewindow");
            id = id.substr(0, id.find('\n'));
            ASSERT_FALSE(id.empty());
            run("xdotool windowminimize --sync " + id);
            EXPECT_TRUE(dumpWhen([&](const nlohmann::json& d) { return !listOpen(d, c.box); }, 20))
                << "the list stayed open in the minimised window";
            run("xdotool windowactivate --sync " + id);
        } else {
            pressEscape();
            // The Esc closes the list in its own handling, where it would also close the popup: a
            // dump that shows the list closed comes after anything that Esc did.
            const std::optional<nlohmann::json> afterFirst =
                dumpWhen([&](const nlohmann::json& d) { return !listOpen(d, c.box); }, 20);
            ASSERT_TRUE(afterFirst) << "Esc left the list open";
            if (c.popup) {
                EXPECT_TRUE(shown(*afterFirst, c.popup)) << "the first Esc closed the popup too";
                pressEscape();
            }
        }
        const std::optional<nlohmann::json> after = dumpWhen(
            [&](const nlohmann::json& d) { return !listOpen(d, c.box) && (!c.popup || !shown(d, c.popup)); });
        ASSERT_TRUE(after) << "the list or its popup stayed open";
        EXPECT_EQ(clientRect(*after, c.box), face) << "the box is not back in its place";
        EXPECT_EQ((*control(*after, c.box))["parent"], homeName);
        EXPECT_EQ(covered(*after), covered(*before)) << "something of the list or popup is in the way";
        other.close();
        const QRect where = list.translated(origin).intersected(screenBefore.rect());
        double changed = 1;
        screenWhen(where, [&](const QImage& now) {
            changed = ChangedShare(now, screenBefore.copy(where));
            return changed < 0.02;
        });
        EXPECT_LT(changed, 0.02) << "the screen still shows something where the list was";
        // The workbench in front again for the next case.
        if (c.how == Close::OtherProgram) clickAt(origin + clientRect(*after, "TopicPanel").center());
    }
}

}  // namespace
