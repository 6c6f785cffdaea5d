/*
 * Reads test and debugging settings from the environment and ties them to process signals and to
 * moments of the start. InstallWorkbenchSignals routes each watched signal by whether the main
 * window exists yet: SIGUSR1 writes a UI dump, and other signals either close the window or end
 * the start and ask the loop to quit. InstallStartMomentSeam parses QUORELLA_TEST_END_AT as
 * moment:signal, refuses an unknown part on standard error, and registers a listener that raises
 * the signal when that moment is reached. EndGuardFactor turns QUORELLA_TEST_TIME_FACTOR into a
 * bounded multiplier.
 */
#include "app/workbench_seams.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/start_moments.h"
#include "platform/application.h"
#include "platform/forms.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"

namespace {

// The signal a name stands for ("TERM" or "SIGTERM", in any case) or a number; 0 for none.
int signalNamed(std::string_view text) {
    // Only an all-upper or all-lower "SIG" prefix is stripped: "SigTERM" stays whole and then
    // matches no name, giving 0.
    if (text.starts_with("SIG") || text.starts_with("sig")) text.remove_prefix(3);
    // "SIG" alone, or the empty text of a setting without a colon, gives 0, which the caller
    // refuses.
    if (text.empty()) return 0;
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int number = 0;
        const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), number);
        // "15" gives 15; "0", any number at or above NSIG, and digits too large for an int
        // (from_chars fails) all give 0.
        return failed == std::errc() && number > 0 && number < NSIG ? number : 0;
    }
    for (int number = 1; number < NSIG; ++number) {
        // The abbreviations carry no "SIG" prefix and are upper case; only the input is
        // upper-cased, so "term" matches "TERM".
        const char* name = ::sigabbrev_np(number);
        if (name && text.size() == std::strlen(name) &&
            std::equal(text.begin(), text.end(), name,
                       [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; }))
            return number;
    }
    return 0;
}

void writeDump(rg_ZhuChuangKouLei& window) {
    const char* prefix = std::getenv(plat::UiDumpVariable);
    if (!prefix || !*prefix || !window.WindowExists()) return;
    plat::WriteUiDump(FromUtf8(prefix), window.window(), window.UiDumpEntries());
}

}  // namespace

void InstallWorkbenchSignals(rg_ZhuChuangKouLei& window, std::function<void()> endStart) {
    // The window is captured by reference, so it must outlive the signal watch.
    plat::WatchProcessSignals([&window, endStart = std::move(endStart)](int signalNumber) {
        if (signalNumber == SIGUSR1) {
            writeDump(window);
        } else if (window.WindowExists()) {
            // A box waiting inside the start (the disclaimer) would keep the program running.
            window.CloseForEndSignal();
        } else {
            // An empty endStart is skipped, but the quit is still requested.
            if (endStart) endStart();
            plat::RequestQuit(0);
        }
    });
}

void InstallWorkbenchSeams(rg_ZhuChuangKouLei& window) {
    plat::RunWhenIdle([&window] { writeDump(window); });
}

bool InstallStartMomentSeam() {
    const char* setting = std::getenv("QUORELLA_TEST_END_AT");
    if (!setting || !*setting) return true;
    const std::string_view text = setting;
    const size_t colon = text.rfind(':');
    // The last colon splits the setting; without one, the whole text is the moment and the empty
    // signal text is refused below.
    const std::string_view moment = text.substr(0, colon == std::string_view::npos ? text.size() : colon);
    const std::string_view signalText =
        colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    // A test that names what the seam does not know would pass without testing anything.
    const auto refuse = [setting](const std::string& why) {
        std::fprintf(stderr, "quorella: QUORELLA_TEST_END_AT=%s: %s\n", setting, why.c_str());
        return false;
    };
    if (std::find(std::begin(StartMoments), std::end(StartMoments), moment) == std::end(StartMoments)) {
        std::string known;
        for (const std::string_view name : StartMoments)
            known += (known.empty() ? "" : ", ") + std::string(name);
        return refuse("no moment of the start is called \"" + std::string(moment) + "\" (" + known + ")");
    }
    const int signalNumber = signalNamed(signalText);
    if (signalNumber == 0)
        return refuse("\"" + std::string(signalText) +
                      "\" is no signal (a name such as TERM or SIGTERM, or a number)");
    AddStartMomentListener([wanted = std::string(moment), signalNumber](std::string_view reached) {
        if (reached != wanted) return;
        std::raise(signalNumber);
        // Handled here, as inside a wait at this point: the signal arrives through the message loop.
        constexpr int HandledWithinMs = 10'000;
        // Pumping for up to 10 seconds until the end is requested keeps the start from moving past
        // this moment before the handler has run.
        WaitPumpingUntil(HandledWithinMs, [] { return ProgramEndRequested(); });
    });
    return true;
}

double EndGuardFactor() {
    const char* text = std::getenv("QUORELLA_TEST_TIME_FACTOR");
    if (!text || !*text) return 1.0;
    char* end = nullptr;
    const double factor = std::strtod(text, &end);
    // Text with no number, or NaN, falls back to 1; "0.5" clamps to 1 and "250" or "inf" clamps to
    // 100.
    if (end == text || std::isnan(factor)) return 1.0;
    return std::clamp(factor, 1.0, 100.0);
}
