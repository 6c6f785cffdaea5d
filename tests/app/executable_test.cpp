// The built workbench as a process: data folder, seams and exit status.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app_test_support.h"

namespace {

class Workbench : public TempFolderTest {
protected:
    // Starts quorella with the data folder and the given extra variables; returns its pid.
    pid_t start(std::vector<std::pair<std::string, std::string>> environment) {
        environment.emplace_back("QUORELLA_DATA_DIR", at("").string());
        environment.emplace_back("QT_QPA_PLATFORM", "offscreen");
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
            ::execl(QUORELLA_EXE, QUORELLA_EXE, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }
    // The exit status, or -1 when the process is still running after `seconds`.
    static int waitFor(pid_t pid, int seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    // Waits until the file exists (the dump is written when the loop is first idle).
    bool waitForFile(const std::string& name, int seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (exists(name) && !read(name).empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

// A missing runtime library: one box logged instead of shown, exit status 255.
TEST_F(Workbench, MissingLibraryEndsWith255AfterOneBox) {
    const pid_t pid = start({{"QUORELLA_TEST_MISSING_LIBRARY", "libx.so"},
                             {"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()},
                             {"QUORELLA_UI_DUMP", at("dump").string()}});
    EXPECT_EQ(waitFor(pid, 60), 255);
    EXPECT_EQ(read("dialogs.jsonl"),
              "{\"caption\": \"运行时异常\", \"text\": \"俘获到异常,代码值为: -1, 描述为: "
              "载入运行时所需要的外部动态链接库文件\\\"libx.so\\\"失败!\", \"flags\": 16}\n");
    EXPECT_FALSE(exists("dump.json"));
}

// The window is dumped when the loop is first idle; SIGTERM closes it like its close box and the
// process ends with 0.
TEST_F(Workbench, DumpsAndEndsOnSigterm) {
    for (const char* factor : {"1", "1.5"}) {
        std::filesystem::remove(at("上次打开时间.time"));
        std::filesystem::remove(at("dump.json"));
        const pid_t first = start({{"QUORELLA_UI_DUMP", at("dump").string()},
                                   {"QUORELLA_DPI_SCALE", factor},
                                   {"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()}});
        ASSERT_TRUE(waitForFile("dump.json", 60)) << factor;
        const std::string stamp = read("上次打开时间.time");
        EXPECT_EQ(stamp.size(), 4u);
        const std::string dump = read("dump.json");
        EXPECT_NE(dump.find("\"title\": \"Korvane·Quorella v1.16.0.0 支持 DeepSeek\""), std::string::npos)
            << dump;
        const char* client =
            std::string(factor) == "1" ? "\"client\": [1320, 720]" : "\"client\": [1980, 1080]";
        EXPECT_NE(dump.find(client), std::string::npos) << dump;
        EXPECT_TRUE(exists("dump.png"));

        ::kill(first, SIGTERM);
        EXPECT_EQ(waitFor(first, 60), 0) << factor;
    }
    // The fresh data folder's first start answered the disclaimer through the dialog log; the
    // second start showed none.
    const std::string dialogs = read("dialogs.jsonl");
    const std::string caption = "\"caption\": \"《Quorella》免责声明。仅显示一次，请注意查看\"";
    const size_t found = dialogs.find(caption);
    EXPECT_NE(found, std::string::npos) << dialogs;
    EXPECT_EQ(dialogs.find(caption, found + 1), std::string::npos) << dialogs;
}

// A start within a second of the last one ends at once with 0: no window, no dump, same stamp.
// A loaded machine may take longer than a second to reach the guard; such a try is ended and repeated.
TEST_F(Workbench, SecondStartWithinASecondEndsQuietly) {
    bool refused = false;
    for (int attempt = 0; attempt < 5 && !refused; ++attempt) {
        std::filesystem::remove(at("dump.json"));
        const std::string stamp = StampBytes(::time(nullptr));
        put("上次打开时间.time", stamp);
        const pid_t pid = start({{"QUORELLA_UI_DUMP", at("dump").string()}});
        const int status = waitFor(pid, 10);
        // A changed stamp: the start went on (waitFor ended it); try again.
        if (read("上次打开时间.time") != stamp) continue;
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(exists("dump.json"));
        refused = true;
    }
    EXPECT_TRUE(refused);
}

}  // namespace
