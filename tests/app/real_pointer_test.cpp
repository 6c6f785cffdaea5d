// The main window used as a user uses it: the pointer and the keys go through a real X server
// (xdotool under Xvfb), so a click lands on whatever the screen shows at that point. Skipped on
// other platforms; the app_pointer_under_xvfb test runs these.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/option_lists.h"
#include "app_test_support.h"
#include "platform/timer.h"
#include "platform/ui_dump.h"
#include "support/x_event_marker.h"
#include "tests/app/relay_window_fixture.h"
#include "util/text_codec.h"

namespace {

WideText Json(const nlohmann::json& value) {
    return FromUtf8(value.get<std::string>());
}

QWidget* Native(const plat::Window& window) {
    return static_cast<QWidget*>(window.nativeWidget());
}

class RealPointer : public RelayWindowTest {
protected:
    void SetUp() override {
        RelayWindowTest::SetUp();
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server";
        if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "needs xdotool";
        marker = std::make_unique<test_support::XEventMarker>();
    }

    void OpenShown() {
        Open();
        if (HasFatalFailure()) return;
        // The banner's news would be fetched from the maker's web host in the middle of a test.
        if (plat::Timer* news = w->BrandBanner.NewsTimer()) news->setInterval(0);
        // Wholly on the screen, in front and active, as a user has it.
        QWidget* form = Native(w->window());
        form->move(0, 0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form, static_cast<int>(test_support::ScaledMs(5000))));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, static_cast<int>(test_support::ScaledMs(5000))));
    }

    std::unique_ptr<test_support::XEventMarker> marker;

public:
    void pressKeys(const std::string& keys) { xdotool("key " + keys); }

protected:
    // "改变标题" clicked: true once its one request has gone out and the button is itself again.
    bool askForTitles() {
        clickCentre(w->ChangeTitleButton.window());
        return WaitFor(
            [this] {
                ProcessPendingMessages();
                return textFrames().size() == 1 && w->ChangeTitleButton.GetText() == u"改变标题";
            },
            30000);
    }

    // Once it returns, the program has handled what the command made the X server send it.
    void xdotool(const std::string& arguments) {
        ASSERT_EQ(std::system(("xdotool " + arguments + " && " + marker->mark()).c_str()), 0) << arguments;
        ASSERT_TRUE(marker->waitForMark()) << "the X server's events never arrived: " << arguments;
    }

    // The pointer to a point of a window (client coordinates), as the real cursor.
    void moveTo(const plat::Window& target, int x, int y) {
        const QPoint at = Native(target)->mapToGlobal(QPoint(x, y));
        // The cursor is there before the program handles the events of the move.
        fake->cursor = {at.x(), at.y()};
        // --sync waits for a motion, which never comes when the pointer is there already.
        if (QCursor::pos() == at) return;
        xdotool("mousemove --sync " + std::to_string(at.x()) + " " + std::to_string(at.y()));
    }
    // `button` as xdotool numbers them: 1 left, 3 right.
    void clickAt(const plat::Window& target, int x, int y, int button = 1) {
        moveTo(target, x, y);
        xdotool("click " + std::to_string(button));
    }
    void clickCentre(const plat::Window& target, int button = 1) {
        const plat::Rect r = target.windowRect();
        clickAt(target, r.width() / 2, r.height() / 2, button);
    }
    // A check box's mark: at its left padding, half way down.
    void clickMark(rg_KorvaneXuanZhongKuang9& check) {
        const plat::Rect r = check.window().windowRect();
        clickAt(check.window(), ScaleByDpi(check.leftPadding) + ScaleByDpi(6), r.height() / 2);
    }
};

// The article options through the popup in the outline view: both marks tick, and "生成文章"
// expands the outline with the requirements.
TEST_F(RealPointer, ArticleOptionsFromTheOutlineView) {
    OpenShown();
    w->RequirementsBox.SetText(u"写得生动");
    clickCentre(w->OutlineButton.window());
    ASSERT_EQ(w->OutlineValueBoxes.count(), 11);
    ASSERT_TRUE(w->OutlineScrollBox.window().isVisible());

    clickCentre(w->ArticleMenuButton.window());
    ASSERT_TRUE(w->ArticleOptionsPopup.IsVisible());
    clickMark(w->UseOutlineCheck);
    EXPECT_EQ(w->UseOutlineCheck.checked, 1);
    // The popup stays open for the next choice.
    ASSERT_TRUE(w->ArticleOptionsPopup.IsVisible());
    clickMark(w->RefineExpansionCheck);
    EXPECT_EQ(w->RefineExpansionCheck.checked, 1);

    // The popup goes when the pointer clicks elsewhere; the article step then uses both options.
    w->ArticleOptionsPopup.Show(false);
    fake->sounds.clear();
    clickCentre(w->ArticleButton.window());
    ASSERT_TRUE(WaitFor(
        [this] {
            ProcessPendingMessages();
            return w->ArticleButton.GetText() == u"生成文章" && w->ExpansionRunning == 0;
        },
        60000));
    const auto frames = textFrames();
    // The outline, the first expansion and its continuations.
    ASSERT_EQ(frames.size(), 10u);
    const WideText first = Json(frames[1].fields["prompt"]);
    EXPECT_TRUE(first.contains(u"和创作要求以及大纲列表")) << ToUtf8(first);
    for (size_t k = 2; k < frames.size(); ++k) EXPECT_EQ(Json(frames[k].fields["prompt"]), u"继续");
    EXPECT_TRUE(w->ArticleEditor.GetHtml().value_or(WideText{}).contains(u"3.2 未来趋势"));
}

// Resting on the keyword button opens the keyword box over the requirements; choosing a keyword
// puts it at the caret with a comma on each side.
TEST_F(RealPointer, KeywordFromTheKeywordButton) {
    OpenShown();
    w->RequirementsBox.SetText(u"甲乙");
    QWidget* edit = Native(w->RequirementsBox.editPart().window());
    clickCentre(w->RequirementsBox.editPart().window());
    ASSERT_TRUE(edit->hasFocus() || edit->isAncestorOf(QApplication::focusWidget()));
    xdotool("key ctrl+End Left");

    const plat::Rect button = w->KeywordButton.window().windowRect();
    moveTo(w->KeywordButton.window(), button.width() / 2, button.height() / 2);
    // The pointer rests: the button's hover fires without a further move.
    ASSERT_TRUE(WaitFor(
        [this] {
            ProcessPendingMessages();
            return w->KeywordBox.window().isVisible();
        },
        5000));

    // Open the list with a click on the box's face, then click the keyword's row.
    rg_KorvaneZuGeKuang1& box = w->KeywordBox;
    const plat::Window surface = box.visibleSurface().window();
    clickAt(surface, ScaleByDpi(20), box.FaceHeight / 2);
    ASSERT_EQ(box.ListOpen, 1);
    int index = -1;
    for (int i = 0; i < box.items.count(); ++i)
        if (box.GetItemText(i) == u"请检索最新信息") index = i;
    ASSERT_GE(index, 0);
    const int row = index - box.FirstVisibleRow;
    ASSERT_GE(row, 0);
    ASSERT_LT(row, box.VisibleRowCount());
    const int top = (box.opensUpward ? 0 : box.FaceHeight) + box.PaddingPixels() / 2;
    // Onto the row, a step within it so that the list marks it, then the click.
    const int rowY = top + row * box.RowHeight() + box.RowHeight() / 2;
    moveTo(surface, ScaleByDpi(20), rowY);
    clickAt(surface, ScaleByDpi(24), rowY);
    EXPECT_EQ(w->RequirementsBox.GetText(), u"甲，请检索最新信息，乙")
        << "list " << box.ListOpen << " chosen " << ToUtf8(box.GetText()) << " hot row " << box.HotRow;
}

// "提问" as a user asks: rest on it, type the question, Enter. The box closes as the question goes
// out, so the answer's result buttons, and after "插入" the tools under the box, are reachable;
// Esc closes a box opened again.
TEST_F(RealPointer, QuestionBoxClosesWhenTheQuestionIsSent) {
    OpenShown();
    const auto restOnAsk = [this] {
        const plat::Rect button = w->AskButton.window().windowRect();
        moveTo(w->AskButton.window(), button.width() / 2, button.height() / 2);
        // The button's hover delay counts the outside world's ticks.
        ASSERT_TRUE(WaitFor(
            [this] {
                fake->tick += 10;
                ProcessPendingMessages();
                return w->QuestionBox.window().isVisible() && w->QuestionBox.editPart().window().hasFocus();
            },
            5000))
            << "shown " << w->QuestionBox.window().isVisible() << " focus "
            << w->QuestionBox.editPart().window().hasFocus();
    };
    restOnAsk();
    xdotool("type --delay 30 'hello'");
    ASSERT_EQ(w->QuestionBox.GetText(), u"hello");
    xdotool("key Return");
    ASSERT_TRUE(WaitFor(
        [this] {
            ProcessPendingMessages();
            return w->AskButton.GetText() == u"提问" && w->ResultInsertButton.window().isVisible();
        },
        30000));
    // A span (scaled) in which a second sending of the question would reach the relay too.
    PumpFor(static_cast<int>(test_support::ScaledMs(200)));
    ASSERT_EQ(textFrames().size(), 1u);
    EXPECT_EQ(Json(textFrames()[0].fields["prompt"]), u"hello");
    EXPECT_FALSE(w->QuestionBox.window().isVisible());
    const auto expectReachable = [this](std::initializer_list<const char16_t*> names) {
        const std::map<WideText, WideText> covered = plat::CoveredControls(w->window(), w->UiDumpEntries());
        for (const char16_t* name : names)
            EXPECT_FALSE(covered.contains(name))
                << ToUtf8(name) << " is covered by " << ToUtf8(covered.at(name));
        for (const auto& [name, by] : covered) EXPECT_NE(by, u"QuestionBox") << ToUtf8(name);
    };
    expectReachable(
        {u"ResultInsertButton", u"ResultOverwriteButton", u"ResultCopyButton", u"ResultDiscardButton"});

    clickCentre(w->ResultInsertButton.window());
    ASSERT_FALSE(w->ResultInsertButton.window().isVisible());
    EXPECT_FALSE(w->QuestionBox.window().isVisible());
    expectReachable(
        {u"PictureButton", u"PictureMenuButton", u"CopyButton", u"PasteButton", u"PasteWordButton"});

    // Opened again and left with Esc, the pointer still on it.
    restOnAsk();
    const plat::Rect box = w->QuestionBox.window().windowRect();
    moveTo(w->QuestionBox.window(), box.width() / 2, box.height() / 2);
    ASSERT_TRUE(w->QuestionBox.window().isVisible());
    xdotool("key Escape");
    EXPECT_FALSE(w->QuestionBox.window().isVisible());
}

// The reference option through the topic popup: "改变标题" then sends the reference document.
TEST_F(RealPointer, TitleWithTheReferenceDocument) {
    OpenShown();
    w->ReferenceDocument = u"春天的参考资料";
    clickCentre(w->TopicMenuButton.window());
    ASSERT_TRUE(w->TopicOptionsPopup.IsVisible());
    clickMark(w->TopicUseReferenceCheck);
    EXPECT_EQ(w->TopicUseReferenceCheck.checked, 1);
    w->TopicOptionsPopup.Show(false);

    ASSERT_TRUE(askForTitles());
    const WideText prompt = Json(textFrames()[0].fields["prompt"]);
    EXPECT_TRUE(prompt.contains(u"和参考文档")) << ToUtf8(prompt);
    EXPECT_TRUE(prompt.endsWith(u"春天的参考资料")) << ToUtf8(prompt);
}

// A box made editable with a double click takes the keys typed next, after its text, without a
// further click; the next request's system prompt carries what was typed.
TEST_F(RealPointer, DoubleClickedDefinitionBoxTakesTheKeys) {
    OpenShown();
    // The definitions live in the left pane, hidden at first: "显示左侧" on the banner shows it.
    clickCentre(w->BrandBanner.CustomButton(2).window());
    ASSERT_TRUE(Native(w->DefinitionPanel.window())->isVisible());
    // The audience boxes take part only while their check box is ticked.
    clickCentre(w->AudienceCheck.window());
    ASSERT_EQ(w->AudienceCheck.checked, 1);
    size_t ageGroup = 0;
    while (ageGroup < AudienceLists.size() && WideText(AudienceLists[ageGroup].caption) != u"年龄群体")
        ++ageGroup;
    ASSERT_LT(ageGroup, AudienceLists.size());
    struct Case {
        rg_KorvaneZuGeKuang1* box;
        int item;
        std::string typed;
        WideText promptLead;
    };
    const Case cases[] = {
        {&w->DomainBox, 0, "abc", u"你擅长的内容领域是"},
        {&w->StyleBox, 3, "xyz", u"你的语言风格"},
        {&w->AudienceBoxes[ageGroup], 2, "q1", u"主要受众群体是： 1."},
    };
    std::vector<WideText> expected;
    for (const Case& c : cases) {
        rg_KorvaneZuGeKuang1& box = *c.box;
        const std::string name = ToUtf8(box.GetCaption());
        box.SelectItem(c.item);
        const WideText before = box.GetText();
        const plat::Window surface = box.visibleSurface().window();
        moveTo(surface, surface.windowRect().width() / 2, box.FaceHeight / 2);
        xdotool("click --repeat 2 --delay 80 1");
        EXPECT_EQ(box.Mode, 1) << name;
        EXPECT_EQ(box.ListOpen, 0) << name;
        xdotool("type --delay 30 '" + c.typed + "'");
        expected.push_back(before + FromUtf8(c.typed));
        EXPECT_EQ(box.GetText(), expected.back()) << name;
        expected.back() = c.promptLead + expected.back();
    }

    ASSERT_TRUE(askForTitles());
    const WideText system = Json(textFrames()[0].fields["systemPrompt"]);
    for (const WideText& part : expected)
        EXPECT_TRUE(system.contains(part)) << ToUtf8(part) << "\n" << ToUtf8(system);
}

// An outline row added with a row's add button or the empty outline's button takes the keys typed
// next; the article request's outline carries them.
TEST_F(RealPointer, AddedOutlineRowTakesTheKeys) {
    OpenShown();
    clickCentre(w->OutlineViewButton.window());
    ASSERT_TRUE(w->AddOutlineRowButton.window().isVisible());
    struct Step {
        int fromRow;  // the row whose add button is clicked; -1 the empty outline's button
        int button;   // 1 left: a row after the subtree; 3 right: a child
        int newRow;
        std::string typed;
    };
    const Step steps[] = {
        {-1, 1, 0, "alpha"},
        {0, 3, 1, "gamma"},
        {1, 1, 2, "delta"},
        {0, 1, 3, "beta"},
    };
    for (const Step& s : steps) {
        const std::string name = s.typed;
        const int rowsBefore = w->OutlineValueBoxes.count();
        clickCentre(
            s.fromRow < 0 ? w->AddOutlineRowButton.window() : w->OutlineAddButtons.get(s.fromRow)->window(),
            s.button);
        ASSERT_EQ(w->OutlineValueBoxes.count(), rowsBefore + 1) << name;
        xdotool("type --delay 30 '" + s.typed + "'");
        EXPECT_EQ(w->OutlineValueBoxes.get(s.newRow)->GetText(), FromUtf8(s.typed)) << name;
    }

    w->UseOutlineCheck.SetChecked(1);
    clickCentre(w->ArticleButton.window());
    ASSERT_TRUE(WaitFor(
        [this] {
            ProcessPendingMessages();
            return textFrames().size() == 1 && w->ArticleButton.GetText() == u"生成文章";
        },
        60000))
        << "frames " << textFrames().size() << " caption " << ToUtf8(w->ArticleButton.GetText());
    const WideText prompt = Json(textFrames()[0].fields["prompt"]);
    EXPECT_TRUE(
        prompt.endsWith(u"以下是大纲列表（请对大纲进行深入和具体的阐述）：\r\n"
                        u"\u3000 alpha\r\n\u3000\u3000 gamma\r\n\u3000\u3000 delta\r\n\u3000 beta"))
        << ToUtf8(prompt);
}

// The member whose window holds the keyboard focus (the innermost one), empty when none does.
std::string FocusedMember(const rg_ZhuChuangKouLei& window) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return {};
    std::string name;
    QWidget* holder = nullptr;
    for (const plat::UiDumpEntry& entry : window.UiDumpEntries()) {
        QWidget* widget = Native(entry.window);
        if (!widget || !(widget == focus || widget->isAncestorOf(focus))) continue;
        if (!holder || holder->isAncestorOf(widget)) {
            holder = widget;
            name = ToUtf8(entry.name);
        }
    }
    return name;
}

// Tab stops follow the build order, and the controls that the main window makes tab stops without
// their being ones by themselves are among them: the creation panel before its own children, the
// outline view's scroll box and container, an open popup. Real Tab and Shift+Tab from the keyboard.
TEST_F(RealPointer, TabWalksTheTabStopsInBuildOrder) {
    OpenShown();
    const auto focusOn = [this](const plat::Window& window) {
        // In the active window the focus moves at once.
        Native(window)->setFocus(Qt::OtherFocusReason);
        ProcessPendingMessages();
    };
    // The members the key takes the focus to, one per member: a control whose inner parts are
    // stops of their own takes more than one press.
    const auto walk = [this](const std::string& key, int members) {
        std::vector<std::string> names;
        std::string last = FocusedMember(*w);
        for (int i = 0; i < members; ++i) {
            for (int press = 0; press < 3 && FocusedMember(*w) == last; ++press) pressKeys(key);
            last = FocusedMember(*w);
            names.push_back(last);
        }
        return names;
    };
    using Names = std::vector<std::string>;

    focusOn(w->RequirementsButton.window());
    ASSERT_EQ(FocusedMember(*w), "RequirementsButton");
    EXPECT_EQ(walk("shift+Tab", 2), (Names{"KeywordButton", "CreationPanel"}));
    EXPECT_EQ(walk("Tab", 2), (Names{"KeywordButton", "RequirementsButton"}));

    // The outline view (no rows yet): its scroll box, the button in it and its container follow the
    // article view's button.
    clickCentre(w->OutlineViewButton.window());
    ASSERT_TRUE(w->OutlineScrollBox.window().isVisible());
    ASSERT_TRUE(w->AddOutlineRowButton.window().isVisible());
    focusOn(w->ArticleViewButton.window());
    ASSERT_EQ(FocusedMember(*w), "ArticleViewButton");
    EXPECT_EQ(walk("Tab", 3), (Names{"OutlineScrollBox", "AddOutlineRowButton", "OutlineContainer"}));
    EXPECT_EQ(walk("shift+Tab", 3), (Names{"AddOutlineRowButton", "OutlineScrollBox", "ArticleViewButton"}));

    // An open popup takes the focus as a stop of its own, built right after the requirements button.
    clickCentre(w->ArticleMenuButton.window());
    ASSERT_TRUE(w->ArticleOptionsPopup.IsVisible());
    EXPECT_EQ(FocusedMember(*w), "ArticleOptionsPopup");
    EXPECT_EQ(walk("shift+Tab", 1), (Names{"RequirementsButton"}));
}

// Outside the source mode the article editor's page covers its source view, where keys would be
// lost: whatever moves the keyboard focus by itself (Tab, a popup closed as another program takes
// the focus and given back when the window is active again, the source mode ended while the source
// view holds the focus) never puts it there. Keys typed then, and after a click into the page at the
// end of a round trip through the source view, are in the article.
TEST_F(RealPointer, KeysNeverGoToTheCoveredSourceView) {
    rg_KorvaneWangYeBianJiQiLei::SetPagePathForTesting(WorkbenchEditorPage);
    OpenShown();
    rg_KorvaneWangYeBianJiQiLei::SetPagePathForTesting({});
    if (HasFatalFailure()) return;
    rg_KorvaneWangYeBianJiQiLei& editor = w->ArticleEditor;
    ASSERT_TRUE(PumpUntil([&editor] { return editor.ReadyFlag == 1; }, 60'000)) << "editor page never ready";
    ASSERT_EQ(editor.SourceSwitchBox.checked, 0);
    editor.SetHtml(u"<p>开头</p>");
    QWidget* form = Native(w->window());
    QWidget* sourceView = Native(editor.SourceView.window());
    const auto inSourceView = [sourceView](const QWidget* focus) {
        return focus && (focus == sourceView || sourceView->isAncestorOf(focus));
    };
    const auto article = [&editor] { return ToUtf8(editor.GetHtml().value_or(WideText{})); };
    // Another program's window (the test's own), which takes the focus from the workbench.
    QWidget other;
    other.setWindowTitle("another program");
    other.setGeometry(1400, 0, 180, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, static_cast<int>(test_support::ScaledMs(5000))));
    const auto activate = [](QWidget* window) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, static_cast<int>(test_support::ScaledMs(5000))));
        ProcessPendingMessages();
    };
    activate(form);

    struct Move {
        std::string name;
        std::function<void()> make;
        // Keys typed right after the move that must reach the page; none where the focus is elsewhere.
        std::string typed;
    };
    const Move moves[] = {
        {"Tab from the control before the editor",
         [&] {
             Native(w->RequirementsButton.window())->setFocus(Qt::OtherFocusReason);
             ProcessPendingMessages();
             pressKeys("Tab");
         },
         ""},
        {"a popup closed by another program's focus",
         [&] {
             clickCentre(w->RequirementsMenuButton.window());
             ASSERT_TRUE(w->RequirementsOptionsPopup.IsVisible());
             activate(&other);
             ASSERT_TRUE(WaitFor(
                 [this] {
                     ProcessPendingMessages();
                     return !w->RequirementsOptionsPopup.IsVisible();
                 },
                 5000));
             activate(form);
         },
         ""},
        {"the source mode ended while the source view holds the focus",
         [&] {
             editor.SetSourceMode(1);
             clickCentre(editor.SourceView.window());
             ASSERT_TRUE(inSourceView(QApplication::focusWidget()));
             editor.SetSourceMode(0);
             ProcessPendingMessages();
         },
         "afterswitch"},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        move.make();
        if (HasFatalFailure()) return;
        EXPECT_FALSE(inSourceView(QApplication::focusWidget()));
        // Nor where the window puts it back when it is active again.
        EXPECT_FALSE(inSourceView(form->focusWidget()));
        if (move.typed.empty()) continue;
        xdotool("type --delay 30 " + move.typed);
        EXPECT_TRUE(PumpUntil([&] { return article().find(move.typed) != std::string::npos; }, 5000))
            << article();
    }

    // The round trip by clicks: typed into the source view, then into the page once clicked there.
    clickMark(editor.SourceSwitchBox);
    ASSERT_EQ(editor.SourceSwitchBox.checked, 1);
    clickCentre(editor.SourceView.window());
    xdotool("key ctrl+End");
    xdotool("type --delay 30 insource");
    clickMark(editor.SourceSwitchBox);
    ASSERT_EQ(editor.SourceSwitchBox.checked, 0);
    EXPECT_FALSE(inSourceView(QApplication::focusWidget()));
    const plat::Rect page = editor.Browser.window().windowRect();
    clickAt(editor.Browser.window(), page.width() / 4, page.height() / 2);
    xdotool("type --delay 30 inpage");
    EXPECT_TRUE(PumpUntil(
        [&] {
            const std::string html = article();
            return html.find("insource") != std::string::npos && html.find("inpage") != std::string::npos;
        },
        5000))
        << article();
}

}  // namespace
