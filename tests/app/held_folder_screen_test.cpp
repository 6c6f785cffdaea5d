// The built workbench writes its close only into the data folder it holds, whatever was done to the
// folder's path while it ran: the folder removed and a second workbench started on the path, or the
// folder renamed away (or removed) and another project's folder put under the path. Words typed with
// real keys into each workbench are on the disk after both ends, and no other folder's file changes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "screen_workbench.h"
#include "support/folder_snapshot.h"

namespace {

namespace fs = std::filesystem;
using screen_test::Clock;
using screen_test::commandOutput;
using test_support::FolderSnapshot;

const std::string ArticleFile = "ini/[开始创作]文章内容";
const std::string ReferenceFile = "ini/[开始创作]参考文档";

class HeldFolderScreen : public screen_test::ScreenWorkbench {
protected:
    void SetUp() override {
        ScreenWorkbench::SetUp();
        if (IsSkipped()) return;
        fs::create_directories(logs());
    }
    void TearDown() override {
        for (const auto& [name, pid] : running_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ScreenWorkbench::TearDown();
    }

    [[nodiscard]] fs::path data() const { return root_ / "data"; }
    [[nodiscard]] fs::path logs() const { return root_ / "logs"; }
    [[nodiscard]] std::string log(const std::string& name) const { return (logs() / name).string(); }

    // A data folder with the disclaimer seen, the relay at an address where nothing listens, an
    // article of `paragraphs` paragraphs marked with `mark`, and a reference document.
    static void prepare(const fs::path& folder, const std::string& mark, int paragraphs = 2) {
        fs::create_directories(folder / "ini");
        std::ofstream(folder / ReferenceFile, std::ios::binary)
            << ToUtf16LeBytes(FromUtf8(mark) + u"的参考文档：一二三");
        fs::create_directories(folder / "ini");
        std::ofstream(folder / "软件配置.ini", std::ios::binary)
            << "\xFF\xFE" +
                   ToUtf16LeBytes(u"[免责声明]\r\n已显示=真\r\n[主界面]\r\n服务器地址=127.0.0.1:1\r\n");
        WideText article;
        for (int i = 1; i <= paragraphs; ++i)
            article += u"<p>" + FromUtf8(mark) + u"第" + WideText::number(i) + u"段</p>";
        std::ofstream(folder / ArticleFile, std::ios::binary) << ToUtf16LeBytes(article);
    }

    // A workbench on the data folder at the path `data()`, its dumps, boxes (logged and answered OK)
    // and standard error in the logs folder under `name`.
    void launch(const std::string& name) {
        // A row before left its files: the waits below are for this start's.
        for (const char* suffix : {"-stderr.txt", "-dialogs.jsonl", ".json", ".png"})
            fs::remove(log(name + suffix));
        const pid_t pid = workbench_process::StartWorkbench(
            {{"QUORELLA_DATA_DIR", data().string() + "/"},
             {"QUORELLA_UI_DUMP", log(name)},
             {"QUORELLA_DIALOG_LOG", log(name + "-dialogs.jsonl")},
             {"QUORELLA_WEB_HOST", webHost_.url()},
             {"QT_QPA_PLATFORM", "xcb"}},
            log(name + "-stderr.txt"),
            {plat::DialogAnswersVariable, "QT_QUICK_BACKEND", "QT_ENABLE_HIGHDPI_SCALING",
             "QTWEBENGINE_CHROMIUM_FLAGS", "QTWEBENGINE_DISABLE_SANDBOX"});
        ASSERT_GT(pid, 0);
        running_[name] = pid;
        ASSERT_TRUE(workbench_process::WaitForText(log(name + "-stderr.txt"), "quorella: editor ready", 60))
            << commandOutput("grep -v '^ ' '" + log(name + "-stderr.txt") + "' | tail -n 40");
    }

    // A fresh dump of the workbench `name` once it holds what `ready` wants.
    std::optional<nlohmann::json> dumpOf(const std::string& name,
                                         const std::function<bool(const nlohmann::json&)>& ready) {
        const fs::path file = log(name + ".json");
        const auto until = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(60000));
        while (Clock::now() < until) {
            fs::remove(file);
            ::kill(running_[name], SIGUSR1);
            const auto written = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(10000));
            while (!fs::exists(file) && Clock::now() < written)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::ifstream in(file, std::ios::binary);
            const nlohmann::json dump = nlohmann::json::parse(in, nullptr, false);
            if (!dump.is_discarded() && ready(dump)) return dump;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return std::nullopt;
    }

    // Types `word` with real keys at the end of the article of workbench `name`, until its page has
    // told the program and the program has kept it on the disk.
    void typeIntoArticle(const std::string& name, const std::string& word) {
        const std::optional<nlohmann::json> dump = dumpOf(name, [](const nlohmann::json& d) {
            const auto editor = control(d, "ArticleEditor");
            return editor && (*editor)["shown"] == true;
        });
        ASSERT_TRUE(dump) << name << ": the editor never showed\n"
                          << commandOutput("grep -v '^ ' '" + log(name + "-stderr.txt") + "' | tail -n 20");
        const QRect editor = clientRect(*dump, "ArticleEditor").translated(formOrigin(*dump));
        ASSERT_EQ(std::system("xdotool mousemove 0 0"), 0);
        clickAt(editor.center());
        ASSERT_EQ(std::system("xdotool key --clearmodifiers ctrl+End"), 0);
        ASSERT_EQ(std::system(("xdotool type --delay 30 '" + word + "'").c_str()), 0);
        const auto told = [&word](const nlohmann::json& d) {
            const auto article = control(d, "ArticleEditor");
            return article && (*article)["pageArticle"].is_string() &&
                   (*article)["pageArticle"].get<std::string>().find(word) != std::string::npos;
        };
        ASSERT_TRUE(dumpOf(name, told)) << name << ": the typed word never reached the page";
        // The write the workbench keeps while it runs has landed, and none runs: whatever the test
        // does to the folder from here on meets no write of this workbench's on its way.
        const auto kept = [&word](const nlohmann::json& d) {
            const auto article = control(d, "ArticleEditor");
            return article && (*article)["keptArticle"].is_string() &&
                   (*article)["keptArticle"].get<std::string>().find(word) != std::string::npos &&
                   (*article)["keptWriteRunning"] == false;
        };
        ASSERT_TRUE(dumpOf(name, kept)) << name << ": the typed word was never kept on the disk";
    }

    // Ends workbench `name` with SIGTERM, as a logout does; its exit status.
    int end(const std::string& name) {
        const pid_t pid = running_[name];
        running_.erase(name);
        ::kill(pid, SIGTERM);
        return workbench_process::WaitForExit(pid, test_support::ScaledMs(60000));
    }

    // Ends workbench `name` as a crash does.
    void kill(const std::string& name) {
        const pid_t pid = running_[name];
        running_.erase(name);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    // The article stored in `folder`, as text.
    static std::string articleIn(const fs::path& folder) {
        std::ifstream in(folder / ArticleFile, std::ios::binary);
        return ToUtf8(FromUtf16LeBytes(std::string{std::istreambuf_iterator<char>(in), {}}));
    }
    // The one folder beside the data folder's path named as the workbench's copy; empty when none.
    [[nodiscard]] fs::path keptCopy() const {
        fs::path found;
        for (const fs::directory_entry& entry : fs::directory_iterator(root_))
            if (entry.path().filename().string().starts_with("data." + ToUtf8(u"未保存的副本") + "-"))
                found = entry.path();
        return found;
    }
    [[nodiscard]] std::string boxesOf(const std::string& name) const {
        std::ifstream in(log(name + "-dialogs.jsonl"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::map<std::string, pid_t> running_;
};

// The folder removed while the first workbench runs, a second started on the path (which makes the
// folder again): whichever ends first, each one's typed word is on the disk after both ends, the
// second's in the folder at the path, the first's in a copy beside it that its close names once;
// the first's end changes no file of the second's folder.
TEST_F(HeldFolderScreen, AFolderRemovedAndASecondWorkbenchOnThePath) {
    for (const bool firstEndsFirst : {true, false}) {
        SCOPED_TRACE(firstEndsFirst ? "the first ends first" : "the second ends first");
        for (const fs::directory_entry& entry : fs::directory_iterator(root_))
            if (entry.path() != logs()) fs::remove_all(entry.path());
        prepare(data(), "原来的");
        launch("first");
        typeIntoArticle("first", "FirstWord1");
        if (HasFatalFailure()) return;

        fs::remove_all(data());
        // The second start finds the path empty; its settings are put there as a rebuild would.
        prepare(data(), "重建的");
        launch("second");
        typeIntoArticle("second", "SecondWord2");
        if (HasFatalFailure()) return;

        if (firstEndsFirst) {
            const auto secondsFolder = FolderSnapshot(data());
            EXPECT_EQ(end("first"), 0);
            EXPECT_EQ(FolderSnapshot(data()), secondsFolder)
                << "the first's end wrote into the second's folder";
            EXPECT_EQ(end("second"), 0);
        } else {
            EXPECT_EQ(end("second"), 0);
            const auto secondsFolder = FolderSnapshot(data());
            EXPECT_EQ(end("first"), 0);
            EXPECT_EQ(FolderSnapshot(data()), secondsFolder)
                << "the first's end wrote into the second's folder";
        }
        EXPECT_NE(articleIn(data()).find("重建的第2段SecondWord2"), std::string::npos) << articleIn(data());
        const fs::path copy = keptCopy();
        ASSERT_FALSE(copy.empty()) << "the first's article is nowhere";
        EXPECT_NE(articleIn(copy).find("原来的第2段FirstWord1"), std::string::npos) << articleIn(copy);
        const std::string boxes = boxesOf("first");
        EXPECT_NE(boxes.find(copy.string()), std::string::npos) << "the close did not say where:\n" << boxes;
        EXPECT_EQ(boxes.find(copy.string(), boxes.find(copy.string()) + 1), std::string::npos) << boxes;
        EXPECT_EQ(boxesOf("second"), "") << "the second's close said something";
        // What each folder holds, for whoever reads the run.
        for (const fs::path& folder : {data(), copy}) {
            std::printf("[          ] %s:\n", folder.filename().c_str());
            for (const auto& [name, bytes] : FolderSnapshot(folder))
                std::printf("[          ]   %s (%zu bytes)\n", name.c_str(), bytes.size());
        }
    }
}

// Another project's folder (120 paragraphs) put under the path while the workbench runs: its own
// folder renamed away, or removed and a link to the other folder in its place. The close writes the
// typed word into the folder it holds (renamed: there; removed: a copy beside the path, named), says
// where once, and leaves every file of the other project as it was, byte for byte.
TEST_F(HeldFolderScreen, AnotherFolderPutUnderThePath) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& data, const fs::path& other)> put;
        bool renamed;
    };
    const Case cases[] = {
        {"renamed away, the other project renamed to the path",
         [](const fs::path& d, const fs::path& o) {
             fs::rename(d, d.string() + "-renamed");
             fs::rename(o, d);
         },
         true},
        {"removed, a link to the other project at the path",
         [](const fs::path& d, const fs::path& o) {
             fs::remove_all(d);
             fs::create_directory_symlink(o, d);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::directory_entry& entry : fs::directory_iterator(root_))
            if (entry.path() != logs()) fs::remove_all(entry.path());
        const fs::path other = root_ / "other-project";
        prepare(data(), "本项目");
        prepare(other, "另一个项目", 120);
        launch("workbench");
        typeIntoArticle("workbench", "TypedWord3");
        if (HasFatalFailure()) return;

        c.put(data(), other);
        const fs::path othersPlace = c.renamed ? data() : other;
        const auto othersFiles = FolderSnapshot(othersPlace);
        EXPECT_EQ(end("workbench"), 0);
        EXPECT_EQ(FolderSnapshot(othersPlace), othersFiles) << "the close wrote into the other project";

        const fs::path saved = c.renamed ? fs::path(data().string() + "-renamed") : keptCopy();
        ASSERT_FALSE(saved.empty()) << "the typed word is nowhere";
        EXPECT_NE(articleIn(saved).find("本项目第2段TypedWord3"), std::string::npos) << articleIn(saved);
        const std::string boxes = boxesOf("workbench");
        EXPECT_NE(boxes.find(saved.string() + "\\r\\n"), std::string::npos)
            << "the close did not say where:\n"
            << boxes;
    }
}

}  // namespace

namespace {

// The folder removed while the workbench runs, then a word typed: the folder is made again, or
// (someone else's file at the path) the writes go to a copy beside it, or that copy is removed too
// and another is made. The first write into each new place holds the whole state, so that a crash
// right after it leaves there, byte for byte, what the folder held (the settings, the reference
// document), with the article holding the typed words. A close after the copy was removed names
// the copy that holds the files, once, and blames no full disk.
TEST_F(HeldFolderScreen, TheFirstWriteIntoANewPlaceHoldsTheWholeState) {
    struct Case {
        const char* name;
        bool pathTaken;
        bool copyRemoved;
    };
    const Case cases[] = {
        {"removed: the folder made again", false, false},
        {"removed, a file of someone else's at the path: a copy", true, false},
        {"removed, a file at the path, the copy removed too: another copy", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::directory_entry& entry : fs::directory_iterator(root_))
            if (entry.path() != logs()) fs::remove_all(entry.path());
        // A first run's close leaves the folder as the workbench writes this state.
        prepare(data(), "原来的");
        launch("workbench");
        typeIntoArticle("workbench", "KeptWord1");
        if (HasFatalFailure()) return;
        EXPECT_EQ(end("workbench"), 0);
        const std::map<std::string, std::string> before = FolderSnapshot(data());
        ASSERT_TRUE(before.contains(ReferenceFile));

        launch("workbench");
        if (HasFatalFailure()) return;
        fs::remove_all(data());
        if (c.pathTaken) {
            fs::create_directories(data());
            std::ofstream(data() / "别人的文件.txt") << "not the workbench's";
        }
        typeIntoArticle("workbench", "KeptWord2");
        if (HasFatalFailure()) return;
        std::string typed = "KeptWord1KeptWord2";
        if (c.copyRemoved) {
            ASSERT_FALSE(keptCopy().empty()) << "no copy was made";
            fs::remove_all(keptCopy());
            typeIntoArticle("workbench", "KeptWord3");
            if (HasFatalFailure()) return;
            typed += "KeptWord3";
        }
        const fs::path place = c.pathTaken ? keptCopy() : data();
        ASSERT_FALSE(place.empty()) << "the typed words are nowhere";
        std::map<std::string, std::string> after = FolderSnapshot(place);
        if (c.copyRemoved) {
            EXPECT_EQ(end("workbench"), 0);
            const std::string boxes = boxesOf("workbench");
            EXPECT_NE(boxes.find(place.string() + "\\r\\n"), std::string::npos)
                << "the close did not say where:\n"
                << boxes;
            EXPECT_EQ(boxes.find(ToUtf8(u"磁盘已满")), std::string::npos) << boxes;
        } else {
            kill("workbench");
            after = FolderSnapshot(place);
        }
        EXPECT_NE(articleIn(place).find("原来的第2段" + typed), std::string::npos) << articleIn(place);
        // The state, byte for byte: the settings and every long text but the typed article (the
        // start's stamp and the relay's log are no part of it).
        const auto state = [](std::map<std::string, std::string> files) {
            std::erase_if(files, [](const auto& file) {
                return file.first != "软件配置.ini" && !file.first.starts_with("ini/");
            });
            files.erase(ArticleFile);
            return files;
        };
        EXPECT_EQ(state(after), state(before)) << "the new place does not hold what the folder did";
        for (const auto& [name, bytes] : after)
            std::printf("[          ]   %s (%zu bytes)\n", name.c_str(), bytes.size());
    }
}

}  // namespace
