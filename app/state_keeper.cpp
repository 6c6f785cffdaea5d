#include "app/state_keeper.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "platform/timer.h"
#include "util/system_hooks.h"

StateKeeper::StateKeeper(rg_KorvanePeiZhiLei& settings, std::function<Walked()> walk,
                         std::function<bool()> mayWrite)
    : settings_(settings), walk_(std::move(walk)), mayWrite_(std::move(mayWrite)) {}

StateKeeper::~StateKeeper() {
    timer_.reset();
    soonTimer_.reset();
    if (!worker_.joinable()) return;
    if (job_ && !job_->done)
        worker_.detach();
    else
        worker_.join();
}

void StateKeeper::Begin() {
    Walked now = walk_();
    keptSections_ = std::move(now.sections);
    keptSectionIndex_ = std::move(now.sectionIndex);
    keptLongTexts_.clear();
    for (LongText& text : now.texts) keptLongTexts_[text.key] = std::move(text.value);
    if (!timer_) timer_ = std::make_unique<plat::WindowlessTimer>([this] { tick(); });
    timer_->setInterval(IntervalMs);
}

void StateKeeper::Pause() {
    if (timer_) timer_->setInterval(0);
}

void StateKeeper::Resume() {
    if (timer_) timer_->setInterval(IntervalMs);
}

void StateKeeper::KeepSoon() {
    if (!timer_ || !mayWrite_()) return;
    if (!soonTimer_) soonTimer_ = std::make_unique<plat::WindowlessTimer>([this] { soonTick(); });
    if (soonTimer_->interval() == 0) soonTimer_->setInterval(1);
}

void StateKeeper::soonTick() {
    if (!mayWrite_()) return soonTimer_->setInterval(0);
    FinishWrite(false);
    if (job_ || tickRunning_) return soonTimer_->setInterval(SoonRetryMs);
    soonTimer_->setInterval(0);
    tick();
}

void StateKeeper::tick() {
    FinishWrite(false);
    // One write at a time, and not inside a tick's walk that a wait let this one in.
    if (job_ || tickRunning_ || !mayWrite_()) return;
    tickRunning_ = true;
    Walked now = walk_();
    tickRunning_ = false;

    const bool textChanged = std::any_of(now.texts.begin(), now.texts.end(), [this](const LongText& text) {
        const auto kept = keptLongTexts_.find(text.key);
        return kept == keptLongTexts_.end() || kept->second != text.value;
    });
    // A settings file the set leaves as it is counts as kept.
    const bool settingsChanged = (now.sections != keptSections_ || now.sectionIndex != keptSectionIndex_) &&
                                 !settings_.Path.isEmpty() && !settings_.LeavesAsItIs(settings_.Path);
    if (!textChanged && !settingsChanged) return;
    // From here on the set holds what the close would write, as the file will.
    settings_.Sections = now.sections;
    settings_.SectionIndex = now.sectionIndex;
    writingSections_ = std::move(now.sections);
    writingSectionIndex_ = std::move(now.sectionIndex);
    // Every text goes to the worker: the set's writers write one only when it differs from what its
    // file holds, or when its file is not where the writes now go (the folder made again, or a copy
    // beside it), so the first write into a new place holds the whole state.
    writingLongTexts_ = now.texts;
    if (!start(std::move(now.texts))) writingLongTexts_.clear();
}

bool StateKeeper::FinishWrite(bool wait, double waitFactor) {
    // A disk that does not answer (a hung network folder) never holds the window: the wait pumps
    // and ends.
    if (wait && !waitPumping(static_cast<int64_t>(WaitLimitMs * waitFactor))) return false;
    const std::optional<Outcome> outcome = finish();
    if (!outcome) return !Busy();
    // A write that failed is tried again at the next tick, as long as it differs.
    for (size_t i = 0; i < writingLongTexts_.size() && i < outcome->longTextsWritten.size(); ++i)
        if (outcome->longTextsWritten[i])
            keptLongTexts_[writingLongTexts_[i].key] = std::move(writingLongTexts_[i].value);
    writingLongTexts_.clear();
    if (outcome->settingsWritten) {
        keptSections_ = std::move(writingSections_);
        keptSectionIndex_ = std::move(writingSectionIndex_);
    } else if (settings_.RememberedDigest.isEmpty()) {
        // Another save crossed this one: the file is written again at the next tick.
        keptSections_.clear();
        keptSectionIndex_.clear();
    }
    return true;
}

std::vector<WideText> StateKeeper::UnkeptFiles() {
    Walked now = walk_();
    std::vector<WideText> files;
    if (now.sections != keptSections_ || now.sectionIndex != keptSectionIndex_)
        files.push_back(settings_.Path);
    const WideText section = settings_.CurrentSection;
    for (const LongText& text : now.texts) {
        const auto kept = keptLongTexts_.find(text.key);
        if (kept != keptLongTexts_.end() && kept->second == text.value) continue;
        settings_.CurrentSection = text.section;
        files.push_back(settings_.LongValuePath(text.key));
    }
    settings_.CurrentSection = section;
    return files;
}

std::optional<WideText> StateKeeper::KeptText(const WideText& key) const {
    const auto kept = keptLongTexts_.find(key);
    if (kept == keptLongTexts_.end()) return std::nullopt;
    return kept->second;
}

bool StateKeeper::start(std::vector<LongText> texts) {
    auto job = std::make_shared<Job>();
    job->settings = settings_;
    job->texts = std::move(texts);
    job->digestBefore = settings_.RememberedDigest;
    ++writes_;
    try {
        worker_ = std::thread([job] {
            run(*job);
            --writes_;
        });
    } catch (const std::system_error&) {
        --writes_;
        return false;
    }
    job_ = std::move(job);
    return true;
}

bool StateKeeper::waitPumping(int64_t limitMs) {
    const auto ended = [this] { return !job_ || job_->done; };
    // The disk's time, not the program's: a clock a test moves on in its waits would end this one
    // before the worker had a chance.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    ++waits_;
    while (!ended() && std::chrono::steady_clock::now() < until) {
        if (IsUserInterfaceThread())
            WaitForMessages(10);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    --waits_;
    return ended();
}

void StateKeeper::run(Job& job) {
    rg_KorvanePeiZhiLei& settings = job.settings;
    for (const LongText& text : job.texts) {
        settings.CurrentSection = text.section;
        job.outcome.longTextsWritten.push_back(settings.SetLongText(text.key, text.value));
    }
    // The copy was taken on the user-interface thread: its message pumps do nothing here.
    job.outcome.settingsWritten = settings.Save({});
    job.done = true;
}

std::optional<StateKeeper::Outcome> StateKeeper::finish() {
    if (!job_ || !job_->done) return std::nullopt;
    if (worker_.joinable()) worker_.join();
    const std::shared_ptr<Job> job = std::move(job_);
    rg_KorvanePeiZhiLei& settings = settings_;
    const WideText written = job->settings.RememberedDigest;
    if (settings.RememberedDigest == job->digestBefore)
        settings.RememberedDigest = written;
    else if (written != job->digestBefore)
        // Both this write and another save of the set replaced the file: which came last is not
        // known, so the next save writes it again.
        settings.RememberedDigest.clear();
    for (size_t i = 0; i < job->texts.size(); ++i) {
        if (!job->outcome.longTextsWritten[i]) continue;
        job->settings.CurrentSection = job->texts[i].section;
        const WideText name = job->settings.LongValueName(job->texts[i].key);
        const auto bytes = job->settings.LongValueContents.find(name);
        if (bytes == job->settings.LongValueContents.end()) continue;
        settings.LongValueContents[name] = std::move(bytes->second);
        settings.DefaultLongValues.erase(name);
    }
    // The settings file holds what the copy held only when no other save came between.
    if (settings.RememberedDigest.isEmpty()) job->outcome.settingsWritten = false;
    return std::move(job->outcome);
}
