// The whole upgrade across three processes: a driver program built from the upgrade library is
// copied into a program folder, upgraded from archives that quorella-relay's web host serves, and
// replaced by the new driver through the upgrade copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "settings/settings_file.h"
#include "support/folder_snapshot.h"
#include "support/relay_child.h"
#include "support/wait_for.h"
#include "upgrade_test_support.h"
#include "util/text_codec.h"

namespace {

namespace fs = std::filesystem;
using upgrade_test::readFile;
using upgrade_test::writeFile;
using upgrade_test::ZipEntry;

// Runs the program with the arguments and the extra environment, its standard error (and that of
// the programs it starts) into `errors` when given; its exit code, or -1.
int runProgram(const fs::path& program, const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& environment,
               const fs::path& errors = {}) {
    const pid_t child = fork();
    if (child == 0) {
        if (!errors.empty()) {
            const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (file < 0 || dup2(file, STDERR_FILENO) < 0) _exit(126);
        }
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>("quorella")};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class UpgradeEndToEnd : public ::testing::TestWithParam<bool> {};

TEST_P(UpgradeEndToEnd, OldDriverIsReplacedByTheNewOneThroughTheUpgradeCopy) {
    const bool topFolder = GetParam();
    upgrade_test::TempFolder temp;
    const fs::path app = temp.path() / "app";
    const fs::path web = temp.path() / "web";
    fs::create_directories(app);
    fs::create_directories(web);
    fs::copy_file(UPGRADE_DRIVER_EXE, app / "quorella");
    fs::permissions(app / "quorella", fs::perms(0755));

    upgrade_test::SigningKey key;
    rg_KorvaneNeiCunPeiZhiJiLei settings;
    settings.SetValue(u"升级控制", u"签名公钥", FromUtf8(key.publicHex()));
    ASSERT_TRUE(settings.Save(FromUtf8((app / "软件配置.ini").string())));

    // The new build: the same driver with bytes of its own at the end.
    const std::string newDriver = readFile(UPGRADE_DRIVER_EXE) + "\nnew build\n";
    const std::string prefix = topFolder ? "Korvane·Quorella/" : "";
    std::vector<ZipEntry> entries;
    if (topFolder) entries.push_back(upgrade_test::folderEntry("Korvane·Quorella/"));
    entries.push_back({prefix + "Korvane·Quorella", newDriver, ZipEntry::Kind::File, 0755});
    entries.push_back({prefix + "new.txt", "new text"});
    ASSERT_TRUE(upgrade_test::writeZip(web / "Quorella.rar", entries));
    writeFile(web / "Quorella.rar.sig", key.sign(readFile(web / "Quorella.rar")));

    test_support::RelayChild relay(test_support::WriteRelayConfig(temp.path(), temp.path() / "web"));
    ASSERT_GT(relay.httpPort(), 0);
    const std::string address = "http://127.0.0.1:" + std::to_string(relay.httpPort()) + "/Quorella.rar";
    const fs::path dialogLog = temp.path() / "dialogs.log";
    EXPECT_EQ(
        runProgram(app / "quorella", {"--upgrade", address}, {{"QUORELLA_DIALOG_LOG", dialogLog.string()}}),
        0);

    // The upgrade copy and then the new program run on their own; the new one ends with a normal start.
    const std::string copy = (app / "升级自身_quorella").string();
    // The new program creates its record before it writes the line: wait for the whole line.
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::string started = readFile(app / "started.txt");
            return !started.empty() && started.back() == '\n' && !fs::exists(copy);
        },
        60'000));
    EXPECT_EQ(readFile(app / "started.txt"), "2|" + copy + "\n");
    EXPECT_EQ(readFile(app / "quorella"), newDriver);
    EXPECT_EQ(upgrade_test::modeOf(app / "quorella"), 0755u);
    EXPECT_EQ(readFile(app / "new.txt"), "new text");
    EXPECT_EQ(upgrade_test::modeOf(app / "new.txt"), 0644u);
    EXPECT_EQ(readFile(app / "saved.txt"), "saved\n");
    EXPECT_EQ(upgrade_test::listTree(app),
              (std::vector<std::string>{"new.txt", "quorella", "saved.txt", "started.txt", "软件配置.ini"}));
    EXPECT_FALSE(fs::exists(dialogLog)) << readFile(dialogLog);
}

// The program folder is also the default data folder: an archive that holds files under the
// names of the user's (the settings and their damaged copies, the long values, saved pictures, logs,
// the start stamp, the lock file, the relay's folder, the access points) replaces none of them and adds none
// where the user has none; its copies are dropped, each said on standard error, and the program is the new
// one.
TEST(UpgradeKeepsTheUsersFiles, AnArchiveHoldingTheirNamesReplacesNone) {
    upgrade_test::TempFolder temp;
    const fs::path app = temp.path() / "app";
    const fs::path web = temp.path() / "web";
    fs::create_directories(app);
    fs::create_directories(web);
    fs::copy_file(UPGRADE_DRIVER_EXE, app / "quorella");
    fs::permissions(app / "quorella", fs::perms(0755));

    upgrade_test::SigningKey key;
    rg_KorvaneNeiCunPeiZhiJiLei settings;
    settings.SetValue(u"升级控制", u"签名公钥", FromUtf8(key.publicHex()));
    settings.SetValue(u"开始创作", u"组合框创作要求.内容", u"用户自己的创作要求");
    ASSERT_TRUE(settings.Save(FromUtf8((app / "软件配置.ini").string())));
    const std::vector<std::pair<std::string, std::string>> users = {
        {"软件配置.ini.damaged-20261214-203015", "damaged bytes"},
        {"ini/[开始创作]文章内容", std::string(2000, 'a')},
        {"配图/20261214-1.png", "user's picture"},
        {"上次打开时间.time", std::string("\x10\x20\x30\x40", 4)},
        {".quorella.lock", ""},
        {"relay/pictures/0123.png", "relay's picture"},
        {"豆包接入点.txt", "doubao-pro|ep-users-own\r\n"},
    };
    for (const auto& [name, bytes] : users) {
        fs::create_directories((app / name).parent_path());
        writeFile(app / name, bytes);
    }
    const auto before = test_support::FolderSnapshot(app);

    const std::string newDriver = readFile(UPGRADE_DRIVER_EXE) + "\nnew build\n";
    const std::string prefix = "Korvane·Quorella/";
    std::vector<ZipEntry> entries{upgrade_test::folderEntry(prefix),
                                  {prefix + "Korvane·Quorella", newDriver, ZipEntry::Kind::File, 0755},
                                  {prefix + "new.txt", "new text"}};
    // The archive's own copies, under every name of the user's; "日志/" only the archive has.
    for (const char* name :
         {"软件配置.ini", "软件配置.ini.damaged-20250101-000000", "ini/[开始创作]文章内容",
          "ini/[创作主题]参考文档", "配图/sample.png", "日志/RelayLog/20261.txt", "上次打开时间.time",
          ".quorella.lock", "relay/pictures/0123.png", "relay/relay.json", "豆包接入点.txt"})
        entries.push_back({prefix + name, std::string("archive's ") + name});
    ASSERT_TRUE(upgrade_test::writeZip(web / "Quorella.rar", entries));
    writeFile(web / "Quorella.rar.sig", key.sign(readFile(web / "Quorella.rar")));

    test_support::RelayChild relay(test_support::WriteRelayConfig(temp.path(), temp.path() / "web"));
    ASSERT_GT(relay.httpPort(), 0);
    const std::string address = "http://127.0.0.1:" + std::to_string(relay.httpPort()) + "/Quorella.rar";
    const fs::path dialogLog = temp.path() / "dialogs.log";
    const fs::path errors = temp.path() / "errors.txt";
    EXPECT_EQ(runProgram(app / "quorella", {"--upgrade", address},
                         {{"QUORELLA_DIALOG_LOG", dialogLog.string()}}, errors),
              0);
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::string started = readFile(app / "started.txt");
            return !started.empty() && started.back() == '\n' && !fs::exists(app / "升级自身_quorella");
        },
        60'000));
    EXPECT_EQ(readFile(app / "quorella"), newDriver);
    EXPECT_EQ(readFile(app / "new.txt"), "new text");
    EXPECT_FALSE(fs::exists(dialogLog)) << readFile(dialogLog);

    auto after = test_support::FolderSnapshot(app);
    for (const char* added : {"quorella", "new.txt", "saved.txt", "started.txt"}) after.erase(added);
    auto expected = before;
    expected.erase("quorella");
    EXPECT_EQ(after, expected);
    const std::string said = readFile(errors);
    for (const char* name : {"软件配置.ini", "软件配置.ini.damaged-20250101-000000", "ini", "配图", "日志",
                             "上次打开时间.time", ".quorella.lock", "relay", "豆包接入点.txt"})
        EXPECT_NE(said.find(std::string("upgrade: ") + name + " left as it is"), std::string::npos)
            << name << " in:\n"
            << said;
}

INSTANTIATE_TEST_SUITE_P(Archives, UpgradeEndToEnd, ::testing::Values(true, false), [](const auto& info) {
    return std::string(info.param ? "TopFolder" : "NoTopFolder");
});

}  // namespace
