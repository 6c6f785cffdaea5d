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
    // Waits for a write that ended; one that still runs (a disk that does not answer, after
    // WaitPumping gave up on it) is left to finish on its own while the program ends.
    ~StateKeeper();

    [[nodiscard]] bool Busy() const { return job_ != nullptr; }
    // Starts writing `texts` into the files of `settings` (each only when it differs from what its
    // file is known to hold, or its file is missing where the writes go), then the settings file
    // itself (the same). Nothing starts while a write runs (false).
    bool Start(const rg_KorvanePeiZhiLei& settings, std::vector<LongText> texts);
    // Waits up to `limitMs` for a running write to end, pumping the user-interface thread's
    // messages meanwhile (a handler may run, and take the outcome in); true when no write runs.
    bool WaitPumping(int64_t limitMs);
    // The outcome of the write, once it ended, taken into `settings`: the digest of the settings
    // file and the contents of the long texts it wrote, so that a later save knows them. Nothing
    // while it runs, or when none ran.
    std::optional<Outcome> Finish(rg_KorvanePeiZhiLei& settings);
    // How many waits for a running write pump now, in any keeper: a test holds a write until the
    // close waits for it.
    [[nodiscard]] static int WaitsNow() { return waits_.load(); }
    // How many writes run now, in any keeper, counting those left to finish on their own.
    [[nodiscard]] static int WritesNow() { return writes_.load(); }

private:
    struct Job {
        rg_KorvanePeiZhiLei settings;
        std::vector<LongText> texts;
        WideText digestBefore;
        Outcome outcome;
        std::atomic<bool> done{false};
    };
    static void run(Job& job);

    // Shared with the worker, which may outlive the keeper.
    std::shared_ptr<Job> job_;
    std::thread worker_;
    static inline std::atomic<int> waits_{0};
    static inline std::atomic<int> writes_{0};
};
