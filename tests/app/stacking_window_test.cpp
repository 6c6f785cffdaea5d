// Every control a user must reach is on top where it shows: on the built main window, in each view
// and with each popup or hover box open, the platform's hit test at a shown control's centre finds
// the control or one of its children, except under the open popup and a few overlaps made on
// purpose. Against quorella-relay (offline) for the outline view.
#include <gtest/gtest.h>

#include <QWidget>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/ui_dump.h"
#include "tests/app/relay_window_fixture.h"
#include "util/text_codec.h"
#include "widgets/control_states.h"

namespace {

using Entries = std::vector<plat::UiDumpEntry>;

bool Inside(const plat::Window& window, const plat::Window& ancestor) {
    for (plat::Window w = window; w.exists(); w = w.parent())
        if (w == ancestor) return true;
    return false;
}

// The names of the entries whose windows lie inside `root` (itself included).
std::set<WideText> FamilyOf(const Entries& entries, const plat::Window& root) {
    std::set<WideText> names;
    for (const plat::UiDumpEntry& entry : entries)
        if (Inside(entry.window, root)) names.insert(entry.name);
    return names;
}

nlohmann::json ReadJson(const std::string& path) {
    std::ifstream file(path);
    return nlohmann::json::parse(file);
}

const plat::UiDumpEntry* Find(const Entries& entries, const WideText& name) {
    for (const plat::UiDumpEntry& entry : entries)
        if (entry.name == name) return &entry;
    return nullptr;
}

// The state of the window a row of the table sets up.
enum class View { Editor, EmptyOutline, Outline, LeftPaneShown, Enlarged, RelayCard };

struct State {
    const char* name;
    View view;
};

// Overlaps made on purpose: a control covered by `by` in `view` is no fault, for the reason given.
struct IntendedOverlap {
    View view;
    const char16_t* by;
    const char* why;
};
const IntendedOverlap Intended[] = {
    {View::Enlarged, u"ArticleEditor", "the enlarged editor takes the whole client area below the banner"},
    {View::RelayCard, u"RelayHolder",
     "the relay card shows over the panes, their open popups included, while the relay is not connected"},
};

class Stacking : public RelayWindowTest {
protected:
    void enter(View view) {
        switch (view) {
            case View::Editor:
                break;
            case View::EmptyOutline:
                Click(w->OutlineViewButton);
                ASSERT_TRUE(w->AddOutlineRowButton.window().isVisible());
                break;
            case View::Outline:
                Click(w->OutlineButton);
                ASSERT_EQ(w->OutlineValueBoxes.count(), 11);
                ASSERT_TRUE(w->OutlineScrollBox.window().isVisible());
                break;
            case View::LeftPaneShown:
                ASSERT_NE(w->LeftPaneHidden, 0);
                w->OnBannerButton(&w->BrandBanner, 0, 2);
                ASSERT_TRUE(w->DefinitionPanel.window().isVisible());
                break;
            case View::Enlarged:
                w->OnBannerButton(&w->BrandBanner, 0, 1);
                ASSERT_EQ(w->EditorEnlarged, 1);
                break;
            case View::RelayCard:
                // As when the relay is not connected; enlarging and restoring the editor, which
                // raises it, keeps the card on top.
                w->RelayHolder.window().show(true);
                w->OnBannerButton(&w->BrandBanner, 0, 1);
                w->OnBannerButton(&w->BrandBanner, 0, 1);
                ASSERT_EQ(w->EditorEnlarged, 0);
                break;
        }
        ProcessPendingMessages();
    }

    // Whether `by` is the control named `root` or lies inside it.
    static bool coveredInside(const Entries& entries, const WideText& by, const WideText& root) {
        const plat::UiDumpEntry* coverer = Find(entries, by);
        const plat::UiDumpEntry* outer = Find(entries, root);
        return coverer && outer && Inside(coverer->window, outer->window);
    }

    // Every covered control must lie under `open` (covered by it or a control inside it) or be an
    // intended overlap of `view`; no control inside `open` may be covered.
    void expectReachable(const State& state, const WideText& openName, const plat::Window& open) {
        const Entries entries = w->UiDumpEntries();
        const std::map<WideText, WideText> covered = plat::CoveredControls(w->window(), entries);
        const std::set<WideText> family = open.exists() ? FamilyOf(entries, open) : std::set<WideText>{};
        for (const WideText& name : family) {
            // Nothing but the relay card may lie over an open popup.
            if (state.view == View::RelayCard && covered.contains(name) &&
                coveredInside(entries, covered.at(name), u"RelayHolder"))
                continue;
            EXPECT_FALSE(covered.contains(name))
                << state.name << ", " << ToUtf8(openName) << " open: " << ToUtf8(name) << " is covered by "
                << ToUtf8(covered.at(name));
        }
        for (const auto& [name, by] : covered) {
            if (family.contains(name)) continue;
            if (family.contains(by)) continue;
            bool intended = false;
            for (const IntendedOverlap& overlap : Intended)
                intended = intended || (overlap.view == state.view && coveredInside(entries, by, overlap.by));
            // Rows below the scroll box's view are reached by scrolling it.
            const plat::UiDumpEntry* entry = Find(entries, name);
            if (entry && Inside(entry->window, w->OutlineContainer.window())) {
                const plat::Rect view = w->OutlineScrollBox.window().windowRect();
                const plat::Rect rect = entry->window.windowRect();
                const int centreY = (rect.top + rect.bottom) / 2;
                intended = intended || centreY < view.top || centreY >= view.bottom;
            }
            EXPECT_TRUE(intended) << state.name << ", " << (openName.empty() ? "nothing" : ToUtf8(openName))
                                  << " open: " << ToUtf8(name) << " is covered by " << ToUtf8(by);
        }
    }
};

// Each view, at 1x and 1.5x, with nothing open and with each popup and hover box opened the way
// its control opens it.
TEST_F(Stacking, EveryShownControlIsReachable) {
    const State states[] = {
        {"editor view", View::Editor},       {"outline view without rows", View::EmptyOutline},
        {"outline view", View::Outline},     {"left pane shown", View::LeftPaneShown},
        {"editor enlarged", View::Enlarged}, {"relay card", View::RelayCard}};
    for (const double factor : {1.0, 1.5}) {
        for (const State& state : states) {
            SCOPED_TRACE(std::string(state.name) + (factor == 1.0 ? " at 1x" : " at 1.5x"));
            // Each row starts as a first start does, not with the panes the last row saved.
            GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
            Open(test_support::RelayConfigJson(), factor);
            enter(state.view);
            if (HasFatalFailure()) return;
            expectReachable(state, {}, {});

            struct Opener {
                const char16_t* name;
                rg_KorvaneAnNiu1* button;
                plat::Window box;
                std::function<void()> close;
            };
            const std::vector<Opener> openers = {
                {u"ArticleOptionsPopup", &w->ArticleMenuButton, w->ArticleOptionsPopup.window(),
                 [this] { w->ArticleOptionsPopup.Show(false); }},
                {u"RequirementsOptionsPopup", &w->RequirementsMenuButton,
                 w->RequirementsOptionsPopup.window(), [this] { w->RequirementsOptionsPopup.Show(false); }},
                {u"PicturePopup", &w->PictureMenuButton, w->PicturePopup.window(),
                 [this] { w->PicturePopup.Show(false); }},
                {u"OutlineOptionsPopup", &w->OutlineMenuButton, w->OutlineOptionsPopup.window(),
                 [this] { w->OutlineOptionsPopup.Show(false); }},
                {u"TopicOptionsPopup", &w->TopicMenuButton, w->TopicOptionsPopup.window(),
                 [this] { w->TopicOptionsPopup.Show(false); }},
                {u"KeywordBox", &w->KeywordButton, w->KeywordBox.window(),
                 [this] { w->KeywordBox.window().show(false); }},
                {u"QuestionBox", &w->AskButton, w->QuestionBox.window(),
                 [this] { w->QuestionBox.window().show(false); }},
                {u"LanguageBox", &w->TranslateButton, w->LanguageBox.window(),
                 [this] { w->LanguageBox.window().show(false); }},
            };
            const std::map<WideText, WideText> before =
                plat::CoveredControls(w->window(), w->UiDumpEntries());
            for (const Opener& opener : openers) {
                // Only what a user can reach opens: no menu under the enlarged editor.
                const WideText buttonName = [&] {
                    for (const plat::UiDumpEntry& entry : w->UiDumpEntries())
                        if (entry.window == opener.button->window()) return entry.name;
                    return WideText();
                }();
                if (!opener.button->window().isVisible() || before.contains(buttonName)) continue;
                if (opener.box == w->KeywordBox.window() || opener.box == w->QuestionBox.window() ||
                    opener.box == w->LanguageBox.window()) {
                    w->OnToolButtonHovered(opener.button, 0);
                } else {
                    Click(*opener.button);
                }
                ProcessPendingMessages();
                EXPECT_TRUE(opener.box.isVisible()) << state.name << ": " << ToUtf8(opener.name);
                expectReachable(state, opener.name, opener.box);
                opener.close();
                ProcessPendingMessages();
            }
            fake.reset();
            w->Destroy();
            ProcessPendingMessages();
            w.reset();
            relay.reset();
        }
    }
    GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
}

// The dump names the outline rows as arrays with the level labels as captions, says nothing is
// covered in the outline view, and names what covers a control.
TEST_F(Stacking, DumpListsRowsAndCoverings) {
    Open();
    enter(View::Outline);
    const std::string prefix = data.file("outline");
    ASSERT_TRUE(plat::WriteUiDump(FromUtf8(prefix), w->window(), w->UiDumpEntries()));
    const nlohmann::json dump = ReadJson(prefix + ".json");
    std::map<std::string, nlohmann::json> byName;
    for (const nlohmann::json& control : dump["controls"]) byName[control["name"]] = control;
    const char* captions[] = {"一级", "描述", "二级", "二级", "一级", "描述",
                              "二级", "二级", "一级", "二级", "二级"};
    for (int i = 0; i < 11; ++i) {
        const std::string index = "[" + std::to_string(i) + "]";
        ASSERT_TRUE(byName.contains("OutlineValueBoxes" + index)) << i;
        EXPECT_EQ(byName["OutlineValueBoxes" + index]["caption"], captions[i]);
        EXPECT_EQ(byName["OutlineValueBoxes" + index]["text"],
                  ToUtf8(w->OutlineValueBoxes.get(i)->GetText()));
        EXPECT_TRUE(byName.contains("OutlineAddButtons" + index)) << i;
        EXPECT_TRUE(byName.contains("OutlineDeleteButtons" + index)) << i;
    }
    EXPECT_FALSE(byName.contains("OutlineValueBoxes[11]"));
    EXPECT_TRUE(byName.contains("RelayHolder"));
    EXPECT_FALSE(byName["OutlineValueBoxes[0]"].contains("coveredBy"));
    EXPECT_FALSE(byName["KeywordButton"].contains("coveredBy"));

    // The popup covers the rows under it, and the dump says by what.
    Click(w->ArticleMenuButton);
    ASSERT_TRUE(w->ArticleOptionsPopup.IsVisible());
    ASSERT_TRUE(plat::WriteUiDump(FromUtf8(prefix), w->window(), w->UiDumpEntries()));
    const nlohmann::json open = ReadJson(prefix + ".json");
    std::set<std::string> coverers;
    for (const nlohmann::json& control : open["controls"]) {
        // Rows below the form's edge find no window of the form.
        if (control.contains("coveredBy") && control["coveredBy"] != "")
            coverers.insert(control["coveredBy"].get<std::string>());
        if (control["parent"] == "ArticleOptionsPopup" || control["name"] == "ArticleOptionsPopup") {
            EXPECT_FALSE(control.contains("coveredBy")) << control["name"];
        }
    }
    EXPECT_FALSE(coverers.empty());
    const Entries entries = w->UiDumpEntries();
    for (const std::string& by : coverers) {
        const plat::UiDumpEntry* entry = Find(entries, FromUtf8(by));
        ASSERT_NE(entry, nullptr) << by;
        EXPECT_TRUE(Inside(entry->window, w->ArticleOptionsPopup.window())) << by;
    }
}

}  // namespace
