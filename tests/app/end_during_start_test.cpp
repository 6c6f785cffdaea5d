// An end at any moment of a start (a logout, a closed terminal) leaves what the user stored: before
// the stored state is back in the window nothing is written, and afterwards what is written is what
// was stored.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/start_moments.h"
#include "workbench_process.h"

namespace {

using workbench_process::SettingsBytes;

const std::string ArticleFile = "ini/[开始创作]文章内容";
const std::string ReferenceFile = "ini/[开始创作]参考文档";
const std::string SettingsFile = "软件配置.ini";
// The first words of the window's sample article and of its sample requirement.
const WideText SampleArticleWords = u"月背采样返回任务圆满成功";
const WideText SampleRequirementWords = u"请结合这则报道";

class EndDuringStart : public workbench_process::Workbench {
protected:
    // A data folder as a user leaves it: a long article, a reference document, a creation
    // requirement, a main title and an AI role of the user's own.
    void seedUsersFiles() {
        std::filesystem::create_directories(at("ini"));
        WideText article;
        for (int i = 1; i <= ParagraphCount; ++i) article += paragraph(i);
        put(ArticleFile, ToUtf16LeBytes(article));
        put(ReferenceFile, ToUtf16LeBytes(u"用户的参考文档：江南的春天来得早，雨水也多。\r\n第二行"));
        put(SettingsFile,
            SettingsBytes(u"[免责声明]\r\n已显示=真\r\n[主界面]\r\n服务器地址=" + ownRelayHost() +
                          u"\r\n[创作主题]\r\n组合框主标题.内容=用户的主标题\r\n"
                          u"[开始创作]\r\n组合框创作要求.内容=用户自己的创作要求\r\n"
                          u"[AI定义]\r\nKorvane组合框角色身份自定义=用户的角色\r\n"
                          u"组合框角色身份.内容=用户的角色\r\n"));
        before_ = {read(ArticleFile), read(ReferenceFile), read(SettingsFile)};
    }

    static WideText paragraph(int i) {
        return u"<p>第" + WideText::number(i) + u"段：用户自己写下的文字，不能丢。</p>";
    }

    void expectFilesUntouched(const std::string& row) {
        EXPECT_EQ(read(ArticleFile), before_[0]) << row << ": the article was written";
        EXPECT_EQ(read(ReferenceFile), before_[1]) << row << ": the reference document was written";
        EXPECT_EQ(read(SettingsFile), before_[2]) << row << ": the settings were written";
    }

    // After the restore a close may write the files again, with what the user stored in them.
    void expectFilesHoldTheUsersWork(const std::string& row) {
        const WideText article = FromUtf16LeBytes(read(ArticleFile));
        for (int i = 1; i <= ParagraphCount; ++i)
            ASSERT_TRUE(article.contains(u"第" + WideText::number(i) + u"段：用户自己写下的文字，不能丢。"))
                << row << ": paragraph " << i << " lost";
        EXPECT_FALSE(article.contains(SampleArticleWords)) << row;
        EXPECT_EQ(read(ReferenceFile), before_[1]) << row;
        const std::string settings = read(SettingsFile);
        ASSERT_GT(settings.size(), 2u) << row;
        const WideText text = FromUtf16LeBytes(std::string_view(settings).substr(2));
        for (const char16_t* line :
             {u"组合框主标题.内容=用户的主标题", u"组合框创作要求.内容=用户自己的创作要求",
              u"Korvane组合框角色身份自定义=用户的角色", u"组合框角色身份.内容=用户的角色"})
            EXPECT_TRUE(text.contains(line)) << row << ": " << ToUtf8(line);
        EXPECT_FALSE(text.contains(SampleRequirementWords)) << row;
    }

    // Standard error names every moment of the start in order, up to `last` (all of them when
    // empty), and none after it.
    static void expectMomentsNamed(const std::string& errors, std::string_view last, const std::string& row) {
        size_t from = 0;
        bool past = false;
        for (const std::string_view moment : StartMoments) {
            const size_t at = errors.find("quorella: " + std::string(moment) + ", ");
            if (past) {
                EXPECT_EQ(at, std::string::npos) << row << ": the start went on to " << moment << "\n"
                                                 << errors;
                continue;
            }
            EXPECT_NE(at, std::string::npos) << row << ": " << moment << " not named\n" << errors;
            EXPECT_TRUE(at == std::string::npos || at >= from) << row << ": " << moment << " out of order\n"
                                                               << errors;
            if (at != std::string::npos) from = at;
            past = moment == last;
        }
    }

    // The names of the files that one picture of the data folder has and the other has not, or
    // holds with other bytes.
    static std::string changedFiles(const std::map<std::string, std::string>& before,
                                    const std::map<std::string, std::string>& after) {
        std::string changed;
        for (const auto& [name, bytes] : before) {
            const auto now = after.find(name);
            if (now == after.end() || now->second != bytes) changed += " " + name;
        }
        for (const auto& [name, bytes] : after)
            if (!before.contains(name)) changed += " " + name;
        return changed;
    }
    // Every file below the data folder but the test's own record of standard error, with its bytes.
    std::map<std::string, std::string> dataFolder() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
            const std::string relative = std::filesystem::relative(entry.path(), root_).string();
            if (relative != "stderr.txt")
                files[relative] = entry.is_regular_file() ? read(relative) : "<folder>";
        }
        return files;
    }

    static constexpr int ParagraphCount = 200;
    std::vector<std::string> before_;
};

// The moments of a start, each ended by SIGTERM and by SIGHUP: while the settings are loaded and
// no window exists, inside the window's created handler before the restore, inside the restore
// (the first stored values back in the window, the article not yet) and right after it, and once
// the program is idle. The program's seam raises the signal at the named moment and handles it
// there, as a signal that comes during a wait at that point would be. The program names each
// moment it reaches on standard error, up to the one it ended at.
TEST_F(EndDuringStart, EveryMomentKeepsWhatTheUserStored) {
    struct Row {
        const char* moment;  // empty: once the window was first idle
        bool restored;
    };
    const Row rows[] = {
        {"settings-loaded", false}, {"created", false}, {"restoring", false}, {"restored", true}, {"", true}};
    for (const Row& row : rows) {
        for (const auto& [signal, signalName] : {std::pair{SIGTERM, "TERM"}, std::pair{SIGHUP, "HUP"}}) {
            const std::string name = std::string(*row.moment ? row.moment : "idle") + " by SIG" + signalName;
            std::filesystem::remove_all(at("ini"));
            std::filesystem::remove(at("上次打开时间.time"));
            std::filesystem::remove(at("dump.json"));
            seedUsersFiles();
            workbench_process::Environment environment = {
                {"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()},
                {"QUORELLA_UI_DUMP", at("dump").string()}};
            if (*row.moment)
                environment.emplace_back("QUORELLA_TEST_END_AT", std::string(row.moment) + ":" + signalName);
            const pid_t pid = start(environment, "stderr.txt");
            if (!*row.moment) {
                ASSERT_TRUE(waitForFile("dump.json", 60)) << name;
                ::kill(pid, signal);
            }
            EXPECT_EQ(waitFor(pid, 60), 0) << name;
            const std::string errors = read("stderr.txt");
            EXPECT_TRUE(workbench_process::NotEndedByTheGuard(errors)) << name;
            if (*row.moment) {
                EXPECT_FALSE(exists("dump.json")) << name << ": the start went on past its end";
            }
            expectMomentsNamed(errors, row.moment, name);
            if (row.restored)
                expectFilesHoldTheUsersWork(name);
            else
                expectFilesUntouched(name);
            for (const auto& entry : std::filesystem::directory_iterator(root_))
                EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
        }
    }
}

// A start killed at any of its moments (SIGKILL: nothing of its own runs) and a new start at once:
// the new one comes up every time. The killed start wrote its stamp a moment ago, so the stamp is
// kept at now (renewed every 50 ms, whole, by a rename) until the new window shows: only a start
// that still runs may keep another from coming up.
TEST_F(EndDuringStart, AStartRightAfterAKilledStartComesUp) {
    for (const std::string_view moment : {"settings-loaded", "created", "restoring", "restored", ""}) {
        const std::string name = moment.empty() ? std::string("idle") : std::string(moment);
        std::filesystem::remove(at("上次打开时间.time"));
        std::filesystem::remove(at("dump.json"));
        workbench_process::Environment environment = {{"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()},
                                                      {"QUORELLA_UI_DUMP", at("dump").string()}};
        if (!moment.empty()) environment.emplace_back("QUORELLA_TEST_END_AT", name + ":KILL");
        const pid_t killed = start(environment);
        if (moment.empty()) {
            ASSERT_TRUE(waitForFile("dump.json", 60)) << name;
            ::kill(killed, SIGKILL);
        }
        ASSERT_EQ(waitFor(killed, 60), 1000) << name << ": the start was not killed";
        if (moment.empty())
            std::filesystem::remove(at("dump.json"));
        else
            ASSERT_FALSE(exists("dump.json")) << name << ": the killed start went on";

        std::atomic<bool> up{false};
        std::thread lastStart([this, &up] {
            while (!up) {
                put("上次打开时间.time.new", StampBytes(::time(nullptr)));
                std::error_code failed;
                std::filesystem::rename(at("上次打开时间.time.new"), at("上次打开时间.time"), failed);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const pid_t next = start({{"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()},
                                  {"QUORELLA_UI_DUMP", at("dump").string()}},
                                 "stderr.txt");
        const bool cameUp = waitForFile("dump.json", 60);
        up = true;
        lastStart.join();
        EXPECT_TRUE(cameUp) << "after a kill at " << name << " the next start made no window:\n"
                            << read("stderr.txt");
        ::kill(next, SIGTERM);
        EXPECT_EQ(waitFor(next, 60), 0) << name;
    }
}

// The seam takes a signal by its name, with or without "SIG" and in any case, or by its number. What
// it does not know (a moment or a signal misspelt, no signal, a number that is none) it says on
// standard error, and the program ends with status 2 before it has written anything: a test that
// names what the seam cannot do fails instead of passing without its end.
TEST_F(EndDuringStart, TheSeamTakesSignalsByNameOrNumberAndRefusesWhatItDoesNotKnow) {
    struct Row {
        const char* setting;
        bool known;
    };
    const Row rows[] = {{"created:SIGTERM", true}, {"created:hup", true},       {"created:15", true},
                        {"creatd:TERM", false},    {"created:TREM", false},     {"created:0", false},
                        {"created:65", false},     {"created", false},          {"restored:", false},
                        {":TERM", false},          {"created:SIGTERM:1", false}};
    for (const Row& row : rows) {
        std::filesystem::remove_all(at("ini"));
        std::filesystem::remove(at("上次打开时间.time"));
        std::filesystem::remove(at("dump.json"));
        seedUsersFiles();
        const std::map<std::string, std::string> before = dataFolder();
        const pid_t pid = start({{"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()},
                                 {"QUORELLA_UI_DUMP", at("dump").string()},
                                 {"QUORELLA_TEST_END_AT", row.setting}},
                                "stderr.txt");
        const int status = waitFor(pid, 60);
        const std::string errors = read("stderr.txt");
        if (row.known) {
            EXPECT_EQ(status, 0) << row.setting << "\n" << errors;
            EXPECT_FALSE(exists("dump.json")) << row.setting << ": the start went on past its end";
            expectMomentsNamed(errors, "created", row.setting);
            expectFilesUntouched(row.setting);
        } else {
            EXPECT_EQ(status, 2) << row.setting << "\n" << errors;
            EXPECT_NE(errors.find("QUORELLA_TEST_END_AT=" + std::string(row.setting) + ": "),
                      std::string::npos)
                << row.setting << "\n"
                << errors;
            EXPECT_EQ(changedFiles(before, dataFolder()), "")
                << row.setting << ": written before the seam was refused";
        }
    }
}

}  // namespace
