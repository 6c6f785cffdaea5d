#pragma once
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "settings/typed_settings.h"
#include "util/wide_text.h"

// Writes what the close would store while the program runs, off the user-interface thread: the
// caller takes a copy of the settings set and the long texts on that thread (cheap), a worker writes
// them through the set's own writers (SetLongText, Save), so the same safe writer and the same rule
// of what is never written apply. One write at a time; the caller takes its outcome back into the
// program's set, which then knows what the files hold.
class StateKeeper {
public:
    struct LongText {
        WideText section;
        WideText key;
        WideText value;
    };
    // What a finished write did.
    struct Outcome {
        bool settingsWritten = false;  // the settings file holds the copy's content
        std::vector<bool> longTextsWritten;
    };

    StateKeeper() = default;
    StateKeeper(const StateKeeper&) = delete;
    StateKeeper& operator=(const StateKeeper&) = delete;
    // Waits for a write that still runs: a file is never left to a worker of a program that ended.
    ~StateKeeper();

    [[nodiscard]] bool Busy() const { return job_ != nullptr; }
    // Starts writing `texts` into the files of `settings`, then the settings file itself (only when
    // its content changed). Nothing starts while a write runs (false).
    bool Start(const rg_KorvanePeiZhiLei& settings, std::vector<LongText> texts);
    // The outcome of the write, once it ended (with `wait`, after waiting for it), taken into
    // `settings`: the digest of the settings file and the contents of the long texts it wrote, so
    // that a later save knows them. Nothing while it runs without `wait`, or when none ran.
    std::optional<Outcome> Finish(rg_KorvanePeiZhiLei& settings, bool wait);

private:
    struct Job {
        rg_KorvanePeiZhiLei settings;
        std::vector<LongText> texts;
        WideText digestBefore;
        Outcome outcome;
        std::atomic<bool> done{false};
    };
    static void run(Job& job);

    std::unique_ptr<Job> job_;
    std::thread worker_;
};
