// The workbench's drop-down lists on a real screen under a window manager, opened and closed with
// the real pointer and keys: a list closes first and alone, the popup or box around it next, and
// nothing of either stays on the screen or in the pointer's way. Skipped elsewhere; the
// app_popup_lists_* tests run these under Xvfb with openbox.
#include <QRect>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <cstdlib>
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
    static void pressEscape() { ASSERT_EQ(std::system("xdotool key --clearmodifiers Escape"), 0); }
    static void rest() {
        std::this_thread::sleep_for(std::chrono::milliseconds(test_support::ScaledMs(700)));
    }
};

// For each list: opened in its popup (or straight in the window), closed by Esc or by a click outside
// the popup. Esc closes the list and leaves the popup open, the next Esc closes the popup; a click
// outside closes both. Afterwards the box is back in its place, the pointer reaches every control it
// reached before, and the screen where the list was shows what it showed before.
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
    enum class Close { Esc, ClickOutside, OtherProgram };
    struct Case {
        const char* opener;  // the menu button that opens the popup; none for a list in the window
        const char* popup;
        const char* box;
        const char* home;  // the box's parent
        Close how;
    };
    const Case cases[] = {
        {"PictureMenuButton", "PicturePopup", "PicturePanel.EngineBox", "PicturePanel", Close::Esc},
        {"PictureMenuButton", "PicturePopup", "PicturePanel.EngineBox", "PicturePanel", Close::ClickOutside},
        {"PictureMenuButton", "PicturePopup", "PicturePanel.EngineBox", "PicturePanel", Close::OtherProgram},
        {"RequirementsMenuButton", "RequirementsOptionsPopup", "RequirementStyleBox",
         "RequirementsOptionsPopup", Close::Esc},
        {"RequirementsMenuButton", "RequirementsOptionsPopup", "RequirementStyleBox",
         "RequirementsOptionsPopup", Close::ClickOutside},
        {nullptr, nullptr, "ModelBox", nullptr, Close::Esc},
        {nullptr, nullptr, "CreationTypeBox", nullptr, Close::Esc},
        {nullptr, nullptr, "CreationTypeBox", nullptr, Close::OtherProgram},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + (c.how == Close::Esc            ? ", closed by Esc"
                                           : c.how == Close::ClickOutside ? ", closed by a click outside"
                                                                          : ", closed by another program"));
        const std::optional<nlohmann::json> before = dumpWhen(
            [&](const nlohmann::json& d) { return !listOpen(d, c.box) && (!c.popup || !shown(d, c.popup)); });
        ASSERT_TRUE(before);
        const QPoint origin = formOrigin(*before);
        const std::optional<nlohmann::json> home = control(*before, c.box);
        const std::string homeName = (*home)["parent"];
        if (c.home) {
            EXPECT_EQ(homeName, c.home);
        }
        // The place is read in the window, the screen once the window rests.
        rest();
        const QImage screenBefore = screenArea(QGuiApplication::primaryScreen()->geometry());

        std::optional<nlohmann::json> ready = before;
        if (c.opener) {
            clickAt(origin + clientRect(*before, c.opener).center());
            ready = dumpWhen([&](const nlohmann::json& d) { return shown(d, c.popup); }, 20);
            ASSERT_TRUE(ready) << c.popup << " never opened";
        }
        // Where the popup put it.
        const QRect face = clientRect(*ready, c.box);
        ASSERT_FALSE(face.isEmpty());
        clickAt(origin + squares(face));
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
            const QImage edge = screenArea(QRect(list.left(), end, list.width(), 1).translated(origin));
            const int bar = list.width() / 10;  // the scroll bar's end, drawn in its own colours
            int border = 0;
            for (int x = 0; x < edge.width() - bar; ++x) border += (edge.pixel(x, 0) & 0xFFFFFF) == 0xC0C0C0;
            EXPECT_GT(border, (edge.width() - bar) * 95 / 100) << "a row runs past the list's end";
        }

        // Another program's window (this test's own), brought in front by the window manager.
        QWidget other;
        if (c.how == Close::ClickOutside) {
            // The topic panel: left of every popup, and a click on it changes nothing.
            clickAt(origin + clientRect(*open, "TopicPanel").center());
        } else if (c.how == Close::OtherProgram) {
            other.setWindowTitle("another program");
            other.setGeometry(0, 0, 200, 100);
            other.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
            ASSERT_EQ(std::system(("xdotool windowactivate --sync " + std::to_string(other.winId())).c_str()),
                      0);
        } else {
            pressEscape();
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
        rest();
        const QImage screenAfter = screenArea(QGuiApplication::primaryScreen()->geometry());
        const QRect where = list.translated(origin).intersected(screenAfter.rect());
        EXPECT_LT(changedShare(screenAfter.copy(where), screenBefore.copy(where)), 0.02)
            << "the screen still shows something where the list was";
        // The workbench in front again for the next case.
        if (c.how == Close::OtherProgram) clickAt(origin + clientRect(*after, "TopicPanel").center());
    }
}

}  // namespace
