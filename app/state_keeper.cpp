#include "app/state_keeper.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "util/system_hooks.h"

StateKeeper::~StateKeeper() {
    if (!worker_.joinable()) return;
    if (job_ && !job_->done)
        worker_.detach();
    else
        worker_.join();
}

bool StateKeeper::Start(const rg_KorvanePeiZhiLei& settings, std::vector<LongText> texts) {
    if (job_) return false;
    auto job = std::make_shared<Job>();
    job->settings = settings;
    job->texts = std::move(texts);
    job->digestBefore = settings.RememberedDigest;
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

bool StateKeeper::WaitPumping(int64_t limitMs) {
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

std::optional<StateKeeper::Outcome> StateKeeper::Finish(rg_KorvanePeiZhiLei& settings) {
    if (!job_ || !job_->done) return std::nullopt;
    if (worker_.joinable()) worker_.join();
    const std::shared_ptr<Job> job = std::move(job_);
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
