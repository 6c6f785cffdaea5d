#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "util/text_codec.h"

// A fresh folder per test, removed afterwards.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorella_app_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::filesystem::path at(const std::string& relative) const { return root_ / relative; }
    WideText wide(const std::string& relative) const { return FromUtf8(at(relative).string()); }
    void put(const std::string& relative, const std::string& bytes) const {
        std::ofstream(at(relative), std::ios::binary) << bytes;
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(at(relative), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool exists(const std::string& relative) const { return std::filesystem::exists(at(relative)); }
    std::filesystem::path root_;
};

// The workbench's own editor page, assembled beside the built program.
inline WideText WorkbenchEditorPage() {
    return FromUtf8(
        (std::filesystem::path(QUORELLA_EXE).parent_path() / "kindeditor" / "Korvane.html").string());
}

// 4 bytes, little-endian.
inline std::string StampBytes(int64_t seconds) {
    const auto v = static_cast<uint32_t>(seconds);
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// Started processes that must not outlive the test, whatever it ends with (a failed assertion, a
// process left stopped): each one still running at the end of the scope is killed and reaped.
class KilledAtScopeEnd {
public:
    KilledAtScopeEnd() = default;
    KilledAtScopeEnd(const KilledAtScopeEnd&) = delete;
    KilledAtScopeEnd& operator=(const KilledAtScopeEnd&) = delete;
    ~KilledAtScopeEnd() {
        for (const pid_t pid : pids_) {
            // Reaped already by the test: nothing to end.
            if (pid <= 0 || ::waitpid(pid, nullptr, WNOHANG) != 0) continue;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    pid_t operator()(pid_t pid) {
        pids_.push_back(pid);
        return pid;
    }

private:
    std::vector<pid_t> pids_;
};
