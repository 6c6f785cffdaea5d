#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "settings/typed_settings.h"
#include "util/wide_text.h"

namespace plat {
class WindowlessTimer;
}

// Keeps on the disk, while the program runs, what the close would store, within seconds of a
// change and off the keys' path: a tick (every IntervalMs, and at once when KeepSoon is asked) takes
// the state as the owner's walk gives it (the close's walk, into the settings set in memory, the
// article as this process knows it), compares it with what the files are known to hold, and when
// anything changed hands the whole walk to a worker thread. The worker writes through a copy of the
// settings set with the set's own writers (SetLongText, Save), so the same safe writer and the same
// rule of what is never written apply; those write a file only when it differs from what the file
// is known to hold or is missing where the writes go, so the first write into a folder made again,
// or a copy, holds the whole state. One write at a time; its outcome is taken back into the
// program's set on the user-interface thread, which then knows what the files hold. An idle program
// writes nothing.
class StateKeeper {
public:
    struct LongText {
        WideText section;
        WideText key;
        WideText value;
    };
    // What the owner's walk gives: the long texts, and the settings set's sections as the close
    // would write them. The walk leaves the settings set as it was.
    struct Walked {
        std::vector<LongText> texts;
        ValueArray<TextToTextMap> sections;
        TextToIntMap sectionIndex;
    };
    // What changed outside the article is written at the next tick; the page's tellings at once.
    static constexpr int IntervalMs = 2000;
    // A telling kept soon while a write runs is looked at again this often: a long article is told
    // seconds apart while the keys come, and each telling is then on the disk within a write's time.
    static constexpr int SoonRetryMs = 50;
    // How long the close waits for a running write before it gives the disk up (longer by the
    // factor the caller gives).
    static constexpr int64_t WaitLimitMs = 5000;

    // `settings` is the program's set; `walk` takes the state; `mayWrite` says whether a write may
    // start now (not before the restore, nor during or after the close's own save).
    StateKeeper(rg_KorvanePeiZhiLei& settings, std::function<Walked()> walk, std::function<bool()> mayWrite);
    StateKeeper(const StateKeeper&) = delete;
    StateKeeper& operator=(const StateKeeper&) = delete;
    // Waits for a write that ended; one that still runs (a disk that does not answer, after
    // FinishWrite gave up on it) is left to finish on its own while the program ends.
    ~StateKeeper();

    // From the restore on: what the walk gives now is what the files hold, or what the close would
    // write without any change of the user's (neither is a change to write), and the ticks start.
    void Begin();
    // The ticks stop while the close saves; they go on when the user kept the window.
    void Pause();
    void Resume();
    // A tick at once instead of at the next interval, after the running write if one runs (the
    // page told its article).
    void KeepSoon();
    // Takes a finished write's outcome in; with `wait`, after waiting for a running one, pumping
    // messages, at most WaitLimitMs times `waitFactor`. False while a write still runs.
    bool FinishWrite(bool wait, double waitFactor = 1.0);
    // The files whose content the walk gives differs from what they are known to hold: what a close
    // that cannot write loses.
    [[nodiscard]] std::vector<WideText> UnkeptFiles();
    // What the files are known to hold of the long text `key`; nothing before the restore.
    [[nodiscard]] std::optional<WideText> KeptText(const WideText& key) const;
    // A write runs, or ended and waits to be taken in.
    [[nodiscard]] bool Busy() const { return job_ != nullptr; }
    // How many waits for a running write pump now, in any keeper: a test holds a write until the
    // close waits for it.
    [[nodiscard]] static int WaitsNow() { return waits_.load(); }
    // How many writes run now, in any keeper, counting those left to finish on their own.
    [[nodiscard]] static int WritesNow() { return writes_.load(); }

private:
    // What a finished write did.
    struct Outcome {
        bool settingsWritten = false;  // the settings file holds the copy's content
        std::vector<bool> longTextsWritten;
    };
    struct Job {
        rg_KorvanePeiZhiLei settings;
        std::vector<LongText> texts;
        WideText digestBefore;
        Outcome outcome;
        std::atomic<bool> done{false};
    };
    void tick();
    void soonTick();
    // Starts writing `texts` into the files of the program's set (each only when it differs from
    // what its file is known to hold, or its file is missing where the writes go), then the
    // settings file itself (the same). False when no worker could start.
    bool start(std::vector<LongText> texts);
    // Waits up to `limitMs` for a running write to end, pumping the user-interface thread's
    // messages meanwhile (a handler may run, and take the outcome in); true when no write runs.
    bool waitPumping(int64_t limitMs);
    // The outcome of an ended write, taken into the program's set: the digest of the settings file
    // and the contents of the long texts it wrote, so that a later save knows them. Nothing while
    // it runs, or when none ran.
    std::optional<Outcome> finish();
    static void run(Job& job);

    rg_KorvanePeiZhiLei& settings_;
    std::function<Walked()> walk_;
    std::function<bool()> mayWrite_;
    std::unique_ptr<plat::WindowlessTimer> timer_;
    std::unique_ptr<plat::WindowlessTimer> soonTimer_;
    // Not inside a tick's walk that a wait let another tick in.
    bool tickRunning_ = false;
    // What the files hold as far as the program knows (from the restore on), and what the running
    // write is writing.
    ValueArray<TextToTextMap> keptSections_;
    TextToIntMap keptSectionIndex_;
    std::map<WideText, WideText> keptLongTexts_;
    ValueArray<TextToTextMap> writingSections_;
    TextToIntMap writingSectionIndex_;
    std::vector<LongText> writingLongTexts_;
    // Shared with the worker, which may outlive the keeper.
    std::shared_ptr<Job> job_;
    std::thread worker_;
    static inline std::atomic<int> waits_{0};
    static inline std::atomic<int> writes_{0};
};
