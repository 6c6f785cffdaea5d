// What the close would store, kept on the disk while the program runs: a crash, a kill or a lost
// display loses only the last seconds of the user's work. The keeper (StateKeeper,
// app/state_keeper.h) ticks, compares and writes; the window gives it the walk of the state list as
// the close walks it, into the settings set in memory and with the article as this process knows it
// (the page is never asked: that could hold the keys), and says when a write may start.
#include <utility>

#include "app/main_window.h"
#include "app/workbench_seams.h"
#include "widgets/control_states.h"

StateKeeper::Walked rg_ZhuChuangKouLei::walkForKeeping() {
    // The settings set stays as it was: what a save of a single value writes meanwhile is what it
    // would have written without this walk. A handler further up the stack may have set the
    // section it works in.
    const ValueArray<TextToTextMap> sectionsBefore = GlobalSettings.Sections;
    const TextToIntMap indexBefore = GlobalSettings.SectionIndex;
    const WideText section = GlobalSettings.CurrentSection;
    const int32_t mode = GlobalSettings.SaveMode;
    StateKeeper::Walked walked;
    walked.texts = std::move(walkState(StateWalk::Mode::Keep).kept);
    walked.sections = std::exchange(GlobalSettings.Sections, sectionsBefore);
    walked.sectionIndex = std::exchange(GlobalSettings.SectionIndex, indexBefore);
    GlobalSettings.CurrentSection = section;
    GlobalSettings.SaveMode = mode;
    return walked;
}

bool rg_ZhuChuangKouLei::mayKeepState() const {
    // Not before the restore (the controls hold the builder's samples), nor during or after the
    // close's own save.
    return stateRestored_ && !stateSaved_ && !closing_ && WindowExists();
}

void rg_ZhuChuangKouLei::startKeepingState() {
    if (!stateRestored_ || stateSaved_) return;
    // What the restore left is what the files hold, or what the close would write without any
    // change of the user's: neither is a change to write now.
    keeper_.Begin();
    ArticleEditor.SetArticleToldObserver([this] { keeper_.KeepSoon(); });
}
