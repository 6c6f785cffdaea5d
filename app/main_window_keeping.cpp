// What the close would store, kept on the disk while the program runs: a crash, a kill or a lost
// display loses only the last seconds of the user's work. A tick walks the state list as the close
// does, into the settings set in memory and with the article as this process knows it (the page is
// never asked: that could hold the keys), compares it with what the files are known to hold, and
// when anything changed hands the whole walk to a worker, which writes with the set's own writers
// what differs from the files, and every file missing where the writes go. An idle workbench
// writes nothing.
#include <algorithm>
#include <utility>

#include "app/main_window.h"
#include "app/workbench_seams.h"
#include "widgets/control_states.h"

void rg_ZhuChuangKouLei::walkForKeeping(std::vector<StateKeeper::LongText>& longTexts,
                                        ValueArray<TextToTextMap>& sections, TextToIntMap& sectionIndex) {
    // The settings set stays as it was: what a save of a single value writes meanwhile is what it
    // would have written without this walk. A handler further up the stack may have set the
    // section it works in.
    const ValueArray<TextToTextMap> sectionsBefore = GlobalSettings.Sections;
    const TextToIntMap indexBefore = GlobalSettings.SectionIndex;
    const WideText section = GlobalSettings.CurrentSection;
    const int32_t mode = GlobalSettings.SaveMode;
    walkState(1, &longTexts);
    sections = std::exchange(GlobalSettings.Sections, sectionsBefore);
    sectionIndex = std::exchange(GlobalSettings.SectionIndex, indexBefore);
    GlobalSettings.CurrentSection = section;
    GlobalSettings.SaveMode = mode;
}

void rg_ZhuChuangKouLei::startKeepingState() {
    if (!stateRestored_ || stateSaved_) return;
    // What the restore left is what the files hold, or what the close would write without any
    // change of the user's: neither is a change to write now.
    std::vector<StateKeeper::LongText> now;
    walkForKeeping(now, keptSections_, keptSectionIndex_);
    keptLongTexts_.clear();
    for (StateKeeper::LongText& text : now) keptLongTexts_[text.key] = std::move(text.value);
    if (!keepTimer_) keepTimer_ = std::make_unique<plat::WindowlessTimer>([this] { keepStateTick(); });
    keepTimer_->setInterval(KeepingIntervalMs);
    ArticleEditor.SetArticleToldObserver([this] { keepArticleSoon(); });
}

void rg_ZhuChuangKouLei::keepStateTick() {
    finishKeptWrite(false);
    // Not before the restore, nor during or after the close's own save; one write at a time; and
    // not inside a tick's walk that a wait let this one in.
    if (!stateRestored_ || stateSaved_ || closing_ || keeper_.Busy() || keepTickRunning_ || !WindowExists())
        return;
    keepTickRunning_ = true;
    std::vector<StateKeeper::LongText> now;
    ValueArray<TextToTextMap> sections;
    TextToIntMap sectionIndex;
    walkForKeeping(now, sections, sectionIndex);
    keepTickRunning_ = false;

    const bool textChanged = std::any_of(now.begin(), now.end(), [this](const StateKeeper::LongText& text) {
        const auto kept = keptLongTexts_.find(text.key);
        return kept == keptLongTexts_.end() || kept->second != text.value;
    });
    // A settings file the set leaves as it is counts as kept.
    const bool settingsChanged = (sections != keptSections_ || sectionIndex != keptSectionIndex_) &&
                                 !GlobalSettings.Path.isEmpty() &&
                                 !GlobalSettings.LeavesAsItIs(GlobalSettings.Path);
    if (!textChanged && !settingsChanged) return;
    // From here on the set holds what the close would write, as the file will.
    GlobalSettings.Sections = sections;
    GlobalSettings.SectionIndex = sectionIndex;
    writingSections_ = std::move(sections);
    writingSectionIndex_ = std::move(sectionIndex);
    // Every text goes to the worker: the set's writers write one only when it differs from what its
    // file holds, or when its file is not where the writes now go (the folder made again, or a copy
    // beside it), so the first write into a new place holds the whole state.
    writingLongTexts_ = now;
    if (!keeper_.Start(GlobalSettings, std::move(now))) writingLongTexts_.clear();
}

bool rg_ZhuChuangKouLei::finishKeptWrite(bool wait) {
    // A disk that does not answer (a hung network folder) never holds the window: the wait pumps
    // and ends.
    if (wait && !keeper_.WaitPumping(static_cast<int64_t>(KeptWriteWaitMs * EndGuardFactor()))) return false;
    const std::optional<StateKeeper::Outcome> outcome = keeper_.Finish(GlobalSettings);
    if (!outcome) return !keeper_.Busy();
    // A write that failed is tried again at the next tick, as long as it differs.
    for (size_t i = 0; i < writingLongTexts_.size() && i < outcome->longTextsWritten.size(); ++i)
        if (outcome->longTextsWritten[i])
            keptLongTexts_[writingLongTexts_[i].key] = std::move(writingLongTexts_[i].value);
    writingLongTexts_.clear();
    if (outcome->settingsWritten) {
        keptSections_ = std::move(writingSections_);
        keptSectionIndex_ = std::move(writingSectionIndex_);
    } else if (GlobalSettings.RememberedDigest.isEmpty()) {
        // Another save crossed this one: the file is written again at the next tick.
        keptSections_.clear();
        keptSectionIndex_.clear();
    }
    return true;
}

std::vector<WideText> rg_ZhuChuangKouLei::unkeptFiles() {
    std::vector<StateKeeper::LongText> now;
    ValueArray<TextToTextMap> sections;
    TextToIntMap sectionIndex;
    walkForKeeping(now, sections, sectionIndex);
    std::vector<WideText> files;
    if (sections != keptSections_ || sectionIndex != keptSectionIndex_) files.push_back(GlobalSettings.Path);
    const WideText section = GlobalSettings.CurrentSection;
    for (const StateKeeper::LongText& text : now) {
        const auto kept = keptLongTexts_.find(text.key);
        if (kept != keptLongTexts_.end() && kept->second == text.value) continue;
        GlobalSettings.CurrentSection = text.section;
        files.push_back(GlobalSettings.LongValuePath(text.key));
    }
    GlobalSettings.CurrentSection = section;
    return files;
}

void rg_ZhuChuangKouLei::keepArticleSoon() {
    if (!keepTimer_ || stateSaved_ || closing_) return;
    if (!keepSoonTimer_)
        keepSoonTimer_ = std::make_unique<plat::WindowlessTimer>([this] { keepArticleSoonTick(); });
    if (keepSoonTimer_->interval() == 0) keepSoonTimer_->setInterval(1);
}

void rg_ZhuChuangKouLei::keepArticleSoonTick() {
    if (stateSaved_ || closing_) return keepSoonTimer_->setInterval(0);
    finishKeptWrite(false);
    if (keeper_.Busy() || keepTickRunning_) return keepSoonTimer_->setInterval(KeepSoonRetryMs);
    keepSoonTimer_->setInterval(0);
    keepStateTick();
}
