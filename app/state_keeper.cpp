#include "app/state_keeper.h"

#include <system_error>
#include <utility>

StateKeeper::~StateKeeper() {
    if (worker_.joinable()) worker_.join();
}

bool StateKeeper::Start(const rg_KorvanePeiZhiLei& settings, std::vector<LongText> texts) {
    if (job_) return false;
    auto job = std::make_unique<Job>();
    job->settings = settings;
    job->texts = std::move(texts);
    job->digestBefore = settings.RememberedDigest;
    Job& running = *job;
    try {
        worker_ = std::thread([&running] { run(running); });
    } catch (const std::system_error&) {
        return false;
    }
    job_ = std::move(job);
    return true;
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

std::optional<StateKeeper::Outcome> StateKeeper::Finish(rg_KorvanePeiZhiLei& settings, bool wait) {
    if (!job_ || (!wait && !job_->done)) return std::nullopt;
    if (worker_.joinable()) worker_.join();
    std::unique_ptr<Job> job = std::move(job_);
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
