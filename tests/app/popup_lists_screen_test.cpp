// The workbench's drop-down lists on a real screen under a window manager, opened, chosen from and
// closed with the real pointer and keys: a clicked row is chosen and the popup around the list stays;
// a list closes first and alone, the popup or box around it next, and nothing of either stays on the
// screen or in the pointer's way. Every row of a table reports on its own. Skipped elsewhere; the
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
#include <vector>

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

    // The parts the running test has reported so far; a fatal one among those after `mark` means
    // the step that began at `mark` gave up.
    static int partsSoFar() {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }
    static bool gaveUpSince(int mark) {
        const ::testing::TestResult* result =
            ::testing::UnitTest::GetInstance()->current_test_info()->result();
        for (int i = mark; i < result->total_part_count(); ++i)
            if (result->GetTestPartResult(i).fatally_failed()) return true;
        return false;
    }

    // The workbench started with the built relay, connected, with a title history of two titles to
    // list: a longer title asked for, then taken from the topic panel, so that a click on the panel
    // later changes nothing. The left pane (the AI definitions) shows when asked for.
    void startWithTitleHistory(bool leftPaneShown = false) {
        // Connected, as a user works: the relay card that offers to connect again stays hidden.
        const std::string relay = startRelay();
        ASSERT_FALSE(relay.empty()) << "the relay did not start";
        writeSettings(true, relay);
        if (leftPaneShown)
            put("软件配置.ini", read("软件配置.ini") + ToUtf16LeBytes(WideText(u"隐藏左侧=0\r\n")));
        start();
        waitForFirstDump();
        waitForTheEditor();
        ASSERT_TRUE(dumpWhen([](const nlohmann::json& d) {
            const auto card = control(d, "RelayHolder");
            return !card || (*card)["shown"] == false;
        })) << "the workbench never connected";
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

    // The popups and the boxes that show over the window for a while.
    static constexpr const char* Overlays[] = {"PicturePopup",        "RequirementsOptionsPopup",
                                               "ArticleOptionsPopup", "OutlineOptionsPopup",
                                               "TopicOptionsPopup",   "KeywordBox",
                                               "QuestionBox",         "LanguageBox",
                                               "PictureBox"};
    static std::vector<std::string> shownOverlays(const nlohmann::json& dump) {
        std::vector<std::string> result;
        for (const char* name : Overlays)
            if (shown(dump, name)) result.emplace_back(name);
        return result;
    }
    static std::vector<std::string> openLists(const nlohmann::json& dump) {
        std::vector<std::string> result;
        for (const auto& c : dump["controls"])
            if (c.contains("listOpen") && c["listOpen"] == true) result.push_back(c["name"]);
        return result;
    }
    // After a row, whatever became of it: Esc until no list, popup or box is open, the workbench in
    // front, so that the next row starts where a user would.
    void settle() {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (boxShown(InformationTitle)) {
                pressEscape();
                continue;
            }
            const std::optional<nlohmann::json> d = dumpWhen([](const nlohmann::json&) { return true; });
            if (!d) break;
            if (openLists(*d).empty() && shownOverlays(*d).empty()) return;
            // A click on the topic panel's caption puts the workbench in front and closes nothing.
            if (attempt == 2) clickAt(formOrigin(*d) + clientRect(*d, "TopicPanel").topLeft() + QPoint(8, 8));
            pressEscape();
        }
        ADD_FAILURE() << "the workbench did not come back to rest: the rows after this one may fail with it";
    }

    // The picture engine chosen as a user may choose it: the picture popup opened, the wheel turned
    // over the engine box, the popup closed with Esc. False when that did not work.
    bool chooseEngine(int engine) {
        const int mark = partsSoFar();
        turnToEngine(engine);
        return !gaveUpSince(mark);
    }
    void turnToEngine(int engine) {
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

    // The popup opened by a click on its menu button: the window once it shows; none if it never does.
    std::optional<nlohmann::json> openPopup(QPoint origin, const nlohmann::json& before, const char* opener,
                                            const char* popup) {
        clickAt(origin + clientRect(before, opener).center());
        return dumpWhen([&](const nlohmann::json& d) { return shown(d, popup); }, 20);
    }
    // The box's list opened by a click on its squares (on its icon where it shows none): the window
    // once the list is open; none if it never opens.
    std::optional<nlohmann::json> openList(QPoint origin, const nlohmann::json& ready, const char* box) {
        const QRect face = clientRect(ready, box);
        const bool withSquares = (*control(ready, box))["dropDownButtonHidden"] == false;
        clickAt(origin + (withSquares ? squares(face) : icon(face)));
        return dumpWhen([&](const nlohmann::json& d) { return listOpen(d, box); }, 20);
    }

    static constexpr const char* InformationTitle = "信息:";
    // A visible window of this title on the screen now.
    static bool boxShown(const std::string& title) {
        return !commandOutput("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null").empty();
    }

    enum class Close { Esc, ClickOutside, OtherProgram, Minimise };
    struct CloseCase {
        const char* opener;  // the menu button that opens the popup; none for a list in the window
        const char* popup;
        const char* box;
        const char* home;  // the box's parent
        Close how;
        int engine = -1;  // the picture engine that shows the box; -1: any
    };
    void closeListRow(const CloseCase& c);

    struct ChooseCase {
        // The menu button that opens the popup, or the button whose hover shows the box; none for a
        // list in the window.
        const char* opener;
        const char* popup;  // the popup that holds the box and stays open; none
        const char* box;
        const char* row;     // the text of the row clicked; empty: any other than the box's text
        int engine = -1;     // the picture engine that shows the box; -1: any
        bool hides = false;  // the box hides with its list (its own rule) and acts on the choice
    };
    void chooseRowByClick(const ChooseCase& c);
};

// For each list: opened in its popup (or straight in the window), closed by Esc, by a click outside
// the popup, by another program's window or by a minimise of the workbench. Esc closes the list and
// leaves the popup open, the next Esc closes the popup; a click outside closes both. Afterwards the
// box is back in its place, the pointer reaches every control it reached before, and the screen
// where the list was shows what it showed before.
void PopupListsOnScreen::closeListRow(const CloseCase& c) {
    if (c.engine >= 0 && !chooseEngine(c.engine)) return;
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
        ready = openPopup(origin, *before, c.opener, c.popup);
        ASSERT_TRUE(ready) << c.popup << " never opened";
    }
    // Where the popup put it.
    const QRect face = clientRect(*ready, c.box);
    ASSERT_FALSE(face.isEmpty());
    const std::optional<nlohmann::json> open = openList(origin, *ready, c.box);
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
            for (int x = 0; x < edge.width() - bar; ++x) border += (edge.pixel(x, 0) & 0xFFFFFF) == 0xC0C0C0;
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

TEST_F(PopupListsOnScreen, AListClosesBeforeItsPopupAndLeavesNothingBehind) {
    startWithTitleHistory();
    if (HasFatalFailure()) return;
    const CloseCase cases[] = {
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
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(std::string(c.box) + (c.how == Close::Esc            ? ", closed by Esc"
                                           : c.how == Close::ClickOutside ? ", closed by a click outside"
                                           : c.how == Close::OtherProgram ? ", closed by another program"
                                                                          : ", closed by a minimise"));
        closeListRow(c);
        settle();
    }
}

// For each list of the popups and of the window: a click on a row other than the chosen one chooses
// that row and closes the list; the popup around it stays open with the new value, nothing else opens
// (the release reaches nothing beneath the closed list), and Esc then closes the popup.
void PopupListsOnScreen::chooseRowByClick(const ChooseCase& c) {
    if (c.engine >= 0 && !chooseEngine(c.engine)) return;
    const std::optional<nlohmann::json> before = dumpWhen(
        [](const nlohmann::json& d) { return openLists(d).empty() && shownOverlays(d).empty(); }, 20);
    ASSERT_TRUE(before) << "a list or popup was open before the row began";
    const QPoint origin = formOrigin(*before);
    std::optional<nlohmann::json> ready = before;
    if (c.opener && c.hides) {
        // Shown while the pointer rests on its button.
        const QPoint on = origin + clientRect(*before, c.opener).center();
        run("xdotool mousemove --sync " + std::to_string(on.x()) + " " + std::to_string(on.y()));
        ready = dumpWhen([&](const nlohmann::json& d) { return shown(d, c.box); }, 20);
        ASSERT_TRUE(ready) << c.box << " never showed";
    } else if (c.opener) {
        ready = openPopup(origin, *before, c.opener, c.popup);
        ASSERT_TRUE(ready) << c.popup << " never opened";
    }
    ASSERT_FALSE(clientRect(*ready, c.box).isEmpty());
    const std::optional<nlohmann::json> open = openList(origin, *ready, c.box);
    ASSERT_TRUE(open) << "the list never opened";
    nlohmann::json box = *control(*open, c.box);
    const nlohmann::json items = box["items"];
    int row = -1;
    for (int i = 0; i < static_cast<int>(items.size()) && row < 0; ++i)
        if (*c.row ? items[i] == c.row : items[i] != box["text"]) row = i;
    ASSERT_GE(row, 0) << "no row " << c.row;
    ASSERT_NE(box["selectedIndex"], row) << "the row is chosen already";
    const QRect list = clientRect(*open, c.box);
    // A row out of view is brought into it as a user brings it: the wheel turned over the rows.
    const auto direction = [&](const nlohmann::json& rows) {
        const int first = rows["first"];
        return row < first ? -1 : row >= first + rows["count"].get<int>() ? 1 : 0;
    };
    for (int turn = 0; turn < 20 && direction(box["listRows"]) != 0; ++turn) {
        const nlohmann::json& rows = box["listRows"];
        const QPoint over =
            origin + QPoint(list.left() + list.width() / 3,
                            list.top() + rows["top"].get<int>() + rows["height"].get<int>() / 2);
        run("xdotool mousemove --sync " + std::to_string(over.x()) + " " + std::to_string(over.y()) +
            " click " + (direction(rows) > 0 ? "5" : "4"));
        const int firstBefore = rows["first"];
        const std::optional<nlohmann::json> turned = dumpWhen(
            [&](const nlohmann::json& d) {
                const std::optional<nlohmann::json> b = control(d, c.box);
                return b && (*b)["listOpen"] == true && (*b)["listRows"]["first"] != firstBefore;
            },
            20);
        ASSERT_TRUE(turned) << "the wheel did not scroll the open list";
        box = *control(*turned, c.box);
    }
    const nlohmann::json& rows = box["listRows"];
    ASSERT_EQ(direction(rows), 0) << "row " << row << " is out of view: " << rows.dump();
    const int height = rows["height"];
    const std::string text = items[row];
    clickAt(origin + QPoint(list.left() + list.width() / 3, list.top() + rows["top"].get<int>() +
                                                                (row - rows["first"].get<int>()) * height +
                                                                height / 2));

    const std::optional<nlohmann::json> after =
        dumpWhen([&](const nlohmann::json& d) { return !listOpen(d, c.box); }, 20);
    ASSERT_TRUE(after) << "the list stayed open";
    EXPECT_EQ((*control(*after, c.box))["selectedIndex"], row)
        << "the clicked row " << text << " was not chosen";
    EXPECT_EQ((*control(*after, c.box))["text"], text);
    EXPECT_EQ(openLists(*after), std::vector<std::string>{}) << "another list opened";
    std::vector<std::string> stays;
    if (c.popup) stays.emplace_back(c.popup);
    EXPECT_EQ(shownOverlays(*after), stays) << "the popup closed, or another opened";
    if (c.hides) {
        // The choice acts: a translation, which without a selection in the article asks for one.
        EXPECT_TRUE(windowTitled(InformationTitle, 20)) << "choosing the language did not translate";
        pressEscape();
    }
    if (c.popup) {
        pressEscape();
        EXPECT_TRUE(dumpWhen([&](const nlohmann::json& d) { return !shown(d, c.popup); }, 20))
            << "Esc after the choice did not close the popup";
    }
}

TEST_F(PopupListsOnScreen, AClickedRowIsChosenAndThePopupStaysOpen) {
    startWithTitleHistory(true);
    if (HasFatalFailure()) return;
    const ChooseCase cases[] = {
        {"PictureMenuButton", "PicturePopup", "PicturePanel.EngineBox", "即梦2.0"},
        {"PictureMenuButton", "PicturePopup", "PicturePanel.ZhipuSizeBox", "1344x768", 0},
        {"PictureMenuButton", "PicturePopup", "PicturePanel.XunfeiSizeBox", "640x480", 9},
        {"PictureMenuButton", "PicturePopup", "PicturePanel.TongyiStyleBox", "油画", 8},
        {"RequirementsMenuButton", "RequirementsOptionsPopup", "RequirementStyleBox", "详细步骤"},
        {nullptr, nullptr, "ModelBox", "DeepSeek-V3"},
        {nullptr, nullptr, "CreationTypeBox", "新闻稿"},
        {nullptr, nullptr, "RoleBox", ""},
        {nullptr, nullptr, "MainTitleBox", ""},
        {"TranslateButton", nullptr, "LanguageBox", "日语", -1, true},
    };
    for (const ChooseCase& c : cases) {
        SCOPED_TRACE(std::string(c.box) + ", row " + (*c.row ? c.row : "(another)"));
        chooseRowByClick(c);
        settle();
    }
}

// The title's history list, opened on the box's icon and closed by Esc: the keys typed next go on in
// the title. (A click outside gives the keys to what it clicked.)
TEST_F(PopupListsOnScreen, KeysTypedAfterAClosedHistoryListGoOnInItsBox) {
    startWithTitleHistory();
    if (HasFatalFailure()) return;
    const char* boxes[] = {"MainTitleBox"};
    int round = 0;
    for (const char* box : boxes) {
        for (const bool byEsc : {true}) {
            SCOPED_TRACE(std::string(box) + (byEsc ? ", closed by Esc" : ", closed by a click outside"));
            const std::optional<nlohmann::json> ready =
                dumpWhen([&](const nlohmann::json& d) { return !listOpen(d, box); });
            ASSERT_TRUE(ready);
            const QPoint origin = formOrigin(*ready);
            const std::optional<nlohmann::json> open = openList(origin, *ready, box);
            if (!open) {
                ADD_FAILURE() << "the list never opened";
                continue;
            }
            if (byEsc) {
                pressEscape();
            } else {
                const QRect panel = clientRect(*open, "TopicPanel");
                clickAt(origin + QPoint(panel.left() + panel.width() * 7 / 8,
                                        (panel.top() + clientRect(*open, "MainTitleBox").top()) / 2));
            }
            ASSERT_TRUE(dumpWhen([&](const nlohmann::json& d) { return !listOpen(d, box); }, 20))
                << "the list stayed open";
            const std::string word = "Kq" + std::to_string(round++);
            run("xdotool type --delay 40 " + word);
            EXPECT_TRUE(dumpWhen(
                [&](const nlohmann::json& d) {
                    return (*control(d, box))["text"].get<std::string>().find(word) != std::string::npos;
                },
                20))
                << "the keys typed after the list closed went elsewhere";
            settle();
        }
    }
}

}  // namespace
