// The built workbench on a data folder it cannot use: one that cannot be made (a read-only file
// system) ends the start with its reason and a failure status; a full disk at the end asks once.
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app_test_support.h"
#include "support/relay_child.h"
#include "support/time_factor.h"
#include "workbench_process.h"

namespace {

using workbench_process::SettingsBytes;
using workbench_process::Workbench;

// A tmpfs of the test's own at `where`, unmounted when this goes; skipped where the test may not
// mount (not root).
class SmallFileSystem {
public:
    SmallFileSystem(const std::filesystem::path& where, unsigned long flags, const std::string& size)
        : where_(where) {
        std::filesystem::create_directories(where);
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", flags, ("size=" + size).c_str()) == 0;
        if (!mounted_) problem_ = std::strerror(errno);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    ~SmallFileSystem() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] const std::string& problem() const { return problem_; }

private:
    std::filesystem::path where_;
    bool mounted_ = false;
    std::string problem_;
};

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A data folder that cannot be made on a read-only file system: the box says so (not "No such file
// or directory", the reason of the folder's missing before it), and the start ends with a failure
// status, unlike a normal end's 0.
TEST_F(Workbench, ADataFolderThatCannotBeMadeEndsTheStartWithItsReason) {
    const SmallFileSystem readOnly(at("read-only"), MS_RDONLY, "64k");
    if (!readOnly.mounted())
        GTEST_SKIP() << "needs to mount a read-only file system (root): " << readOnly.problem();
    const pid_t pid =
        workbench_process::StartWorkbench({{"QUORELLA_DATA_DIR", at("read-only/data/").string()},
                                           {"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()},
                                           {"QT_QPA_PLATFORM", workbench_process::OffscreenPlatform()}});
    const int status = waitFor(pid, 60);
    const std::string dialogs = read("dialogs.jsonl");
    EXPECT_NE(status, 0) << "a refused start ended as a normal end does";
    EXPECT_NE(status, -1) << "still running";
    EXPECT_EQ(occurrences(dialogs, "无法锁定这个数据文件夹"), 1u) << dialogs;
    EXPECT_NE(dialogs.find(std::strerror(EROFS)), std::string::npos) << dialogs;
    EXPECT_EQ(dialogs.find(std::strerror(ENOENT)), std::string::npos) << dialogs;
}

// One SIGTERM with a full disk asks the "保存失败" question once; answered "no" the window stays, and
// the next end, with room again, saves and ends.
TEST_F(Workbench, AFullDiskAtTheEndAsksOnce) {
    const test_support::TestFolder logs;
    const SmallFileSystem small(root_, 0, "512k");
    if (!small.mounted()) GTEST_SKIP() << "needs to mount a small file system (root): " << small.problem();
    put("软件配置.ini", SettingsBytes(u"[免责声明]\r\n已显示=真\r\n[主界面]\r\n服务器地址=" + ownRelayHost() +
                                      u"\r\n[创作主题]\r\n组合框主标题.内容=满盘时的标题\r\n"));
    const std::string settingsBefore = read("软件配置.ini");
    const pid_t pid = start({{"QUORELLA_UI_DUMP", logs.file("dump")},
                             {"QUORELLA_DIALOG_LOG", logs.file("dialogs.jsonl")},
                             {"QUORELLA_DIALOG_ANSWERS", "7"}},
                            "stderr.txt");
    KilledAtScopeEnd started;
    started(pid);
    const std::filesystem::path dump = logs.file("dump.json");
    // An ended process stays a zombie until it is reaped.
    const auto ended = [pid] {
        const std::string stat = contentOf("/proc/" + std::to_string(pid) + "/stat");
        const size_t name = stat.rfind(')');
        return name == std::string::npos || stat.compare(name, 3, ") Z") == 0;
    };
    const auto waitUntil = [&](const std::function<bool()>& done) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(test_support::ScaledMs(60000));
        while (!done() && !ended() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return done();
    };
    // A dump asked for now; false when the process ended first.
    const auto freshDump = [&] {
        std::filesystem::remove(dump);
        ::kill(pid, SIGUSR1);
        return waitUntil([&] { return std::filesystem::exists(dump); });
    };
    ASSERT_TRUE(
        waitUntil([&] { return read("stderr.txt").find("quorella: editor ready") != std::string::npos; }));
    ASSERT_TRUE(freshDump());
    // The disk filled up meanwhile.
    {
        std::ofstream filler(at("filler"), std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) {
        }
    }

    ::kill(pid, SIGTERM);
    const auto questions = [&] { return occurrences(contentOf(logs.file("dialogs.jsonl")), "保存失败"); };
    ASSERT_TRUE(waitUntil([&] { return questions() >= 1; })) << "the end asked nothing";
    // Two dumps later a second close of the same end would have asked (and, answered by default,
    // ended the program).
    ASSERT_TRUE(freshDump() && freshDump()) << "the workbench ended though the question was answered no";
    EXPECT_EQ(questions(), 1u) << contentOf(logs.file("dialogs.jsonl"));
    EXPECT_EQ(read("软件配置.ini"), settingsBefore);

    std::filesystem::remove(at("filler"));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(waitFor(pid, 60), 0);
    EXPECT_EQ(occurrences(contentOf(logs.file("dialogs.jsonl")), "保存失败"), 1u);
    EXPECT_NE(read("软件配置.ini"), settingsBefore) << "the end with room again saved nothing";
}

}  // namespace
