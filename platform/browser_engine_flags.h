#pragma once
// The command-line flags the browser engine (Qt WebEngine) starts with, as the workbench sets them
// before the application object exists. Qt-free, so that the start benchmark's bare browser can be
// prepared exactly the same way.
#include <string>
#include <string_view>

namespace plat {

// `flags` (QTWEBENGINE_CHROMIUM_FLAGS as found) with "--no-zygote" added when the engine runs
// without its sandbox (`sandboxDisabled`, or "--no-sandbox" among the flags). The zygote exists to
// fork sandboxed renderers; without the sandbox it only costs the start two helper processes that
// the UI thread waits for, and a renderer is started directly instead. With the sandbox the flags
// stay as they are: the engine refuses to run it without its zygote.
[[nodiscard]] inline std::string BrowserEngineFlags(std::string_view flags, bool sandboxDisabled) {
    const auto has = [flags](std::string_view flag) {
        for (size_t at = flags.find(flag); at != std::string_view::npos; at = flags.find(flag, at + 1)) {
            const size_t end = at + flag.size();
            const bool startsWord = at == 0 || flags[at - 1] == ' ';
            const bool endsWord = end == flags.size() || flags[end] == ' ' || flags[end] == '=';
            if (startsWord && endsWord) return true;
        }
        return false;
    };
    std::string result(flags);
    if (!(sandboxDisabled || has("--no-sandbox")) || has("--no-zygote")) return result;
    if (!result.empty() && result.back() != ' ') result += ' ';
    return result + "--no-zygote";
}

}  // namespace plat
