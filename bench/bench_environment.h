#pragma once
// What a benchmark program that opens the workbench's windows sets up for itself, so that it runs
// from a bare environment and ends by itself: the offscreen platform unless another is chosen, the
// workbench's boxes (the disclaimer of a first start among them) answered by the dialog seam instead
// of waiting for a user, and a data folder of its own (settings, relay log, pictures) that goes at
// the end. Variables the caller set are kept.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace bench {

// The offscreen platform with a screen large enough for the main window's design size.
inline const char* OffscreenPlatform() {
#ifdef QUORELLA_OFFSCREEN_SCREEN
    return "offscreen:configfile=" QUORELLA_OFFSCREEN_SCREEN;
#else
    return "offscreen";
#endif
}

// Writes the settings file of a workbench's data folder that names its relay host ("服务器地址";
// the port is 1992): UTF-16LE with its mark. A bench gives every workbench it starts a host of its
// own, so that it never meets a relay someone else runs on the default address.
inline void WriteRelayHostSetting(const std::filesystem::path& folder, const std::string& host) {
    std::u16string text = u"[主界面]\r\n服务器地址=";
    for (const char c : host) text += static_cast<char16_t>(c);  // a dotted address: ASCII
    text += u"\r\n";
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    std::ofstream(folder / "软件配置.ini", std::ios::binary) << bytes;
}

class WindowBenchEnvironment {
public:
    WindowBenchEnvironment() {
        setenv("QT_QPA_PLATFORM", OffscreenPlatform(), 0);
        setenv("QUORELLA_DIALOG_LOG", "/dev/null", 0);
        const char* dataFolder = getenv("QUORELLA_DATA_DIR");
        if (dataFolder && *dataFolder) return;
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "quorella-bench-XXXXXX").string();
        if (ec || !mkdtemp(pattern.data())) return;
        folder_ = pattern;
        setenv("QUORELLA_DATA_DIR", folder_.c_str(), 1);
    }
    ~WindowBenchEnvironment() {
        if (folder_.empty()) return;
        unsetenv("QUORELLA_DATA_DIR");
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    WindowBenchEnvironment(const WindowBenchEnvironment&) = delete;
    WindowBenchEnvironment& operator=(const WindowBenchEnvironment&) = delete;

private:
    std::string folder_;
};

}  // namespace bench
