// Stored files the built workbench cannot take in, as a user's machine has them: another user's
// article, a folder, a dangling link or a named pipe in its place, damaged or unreadable settings.
// The start reaches its window and says once which files it could not read (and where a damaged
// settings file was copied to); what it could not read shows as nothing and no end writes it; a
// SIGTERM ends the program promptly. On a real X server with xdotool (app_stored_reads_under_xvfb)
// the test also types into the editor before the end, as a user would.
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "settings/settings_file.h"
#include "settings/typed_settings.h"
#include "support/time_factor.h"
#include "support/unreadable_files.h"
#include "workbench_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::DescribeEntry;
using test_support::Unreadable;
using test_support::UnreadableFormOf;
using workbench_process::SettingsBytes;

const std::string ArticleFile = "ini/[开始创作]文章内容";
const std::string ReferenceFile = "ini/[开始创作]参考文档";
const std::string SettingsFile = "软件配置.ini";
const std::string DisclaimerCaption = "《Quorella》免责声明。仅显示一次，请注意查看";
const std::string TypedWord = "typedword";

// A network of its own, with nothing on its loopback: a start whose settings name no relay tries
// the default address, where a relay someone runs must not answer it.
bool OwnNetwork() {
    return ::unshare(CLONE_NEWNET) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0;
}

class StoredReads : public workbench_process::Workbench {
protected:
    // A real X server and xdotool: the test types as a user does.
    static bool typing() {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        return platform && std::string_view(platform) == "xcb" && std::getenv("DISPLAY") &&
               std::system("command -v xdotool > /dev/null") == 0;
    }
    std::vector<std::pair<std::string, std::string>> environment() const {
        std::vector<std::pair<std::string, std::string>> variables = {
            {"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()}, {"QUORELLA_UI_DUMP", at("dump").string()}};
        if (typing()) variables.emplace_back("QT_QPA_PLATFORM", "xcb");
        return variables;
    }
    void emptyDataFolder() const {
        for (const auto& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
    }
    // The message boxes the run logged.
    std::vector<nlohmann::json> boxes() const {
        std::vector<nlohmann::json> logged;
        std::istringstream lines(read("dialogs.jsonl"));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) logged.push_back(nlohmann::json::parse(line, nullptr, false));
        return logged;
    }
    bool waitForLine(const std::string& file, const std::string& text, int seconds) const {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(test_support::ScaledMs(seconds * 1000));
        while (read(file).find(text) == std::string::npos && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return read(file).find(text) != std::string::npos;
    }
    // Clicks into the editor's page, low on its left where the relay card never lies, and types.
    void typeIntoTheEditor() {
        ASSERT_TRUE(waitForLine("stderr.txt", "quorella: editor ready", 60)) << read("stderr.txt");
        const nlohmann::json dump = nlohmann::json::parse(read("dump.json"));
        int x = dump["form"]["position"][0];
        int y = dump["form"]["position"][1];
        int width = 0;
        int height = 0;
        for (std::string name = "ArticleEditor"; !name.empty();) {
            const auto found = std::find_if(dump["controls"].begin(), dump["controls"].end(),
                                            [&name](const nlohmann::json& c) { return c["name"] == name; });
            ASSERT_NE(found, dump["controls"].end()) << name;
            const auto& rect = (*found)["rect"];
            if (width == 0) width = rect[2], height = rect[3];
            x += rect[0].get<int>();
            y += rect[1].get<int>();
            name = (*found)["parent"].get<std::string>();
        }
        const std::string point = std::to_string(x + 60) + " " + std::to_string(y + height - 90);
        ASSERT_EQ(std::system(("xdotool mousemove --sync " + point + " click 1").c_str()), 0);
        ASSERT_EQ(std::system(("xdotool type --delay 30 " + TypedWord).c_str()), 0);
    }
    // A dump taken on SIGUSR1 once `ready` holds for it (its `seconds` scaled), or null.
    nlohmann::json dumpWhen(pid_t pid, const std::function<bool(const nlohmann::json&)>& ready, int seconds) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(test_support::ScaledMs(seconds * 1000));
        while (std::chrono::steady_clock::now() < until) {
            fs::remove(at("dump.json"));
            ::kill(pid, SIGUSR1);
            if (!waitForFile("dump.json", seconds)) break;
            const nlohmann::json dump = nlohmann::json::parse(read("dump.json"), nullptr, false);
            if (ready(dump)) return dump;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return nullptr;
    }
    // The article the editor holds in a dump: what the page was given or told last, "" for none.
    static std::string editorArticle(const nlohmann::json& dump) {
        if (!dump.is_object()) return "(no dump)";
        for (const nlohmann::json& control : dump["controls"])
            if (control["name"] == "ArticleEditor")
                return control["pageArticle"].is_string() ? control["pageArticle"].get<std::string>() : "";
        return "(no editor)";
    }
    // SIGTERM: the exit status, which must come within 2 s (scaled) as a prompt end does.
    void expectPromptEnd(pid_t pid, const std::string& row) {
        const auto sent = std::chrono::steady_clock::now();
        ::kill(pid, SIGTERM);
        EXPECT_EQ(waitFor(pid, 60), 0) << row;
        const auto tookMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent)
                .count();
        EXPECT_LE(tookMs, test_support::ScaledMs(2000)) << row;
        EXPECT_EQ(read("stderr.txt").find("guard"), std::string::npos) << row << "\n" << read("stderr.txt");
    }
    // The copies of a damaged settings file in the data folder.
    [[nodiscard]] std::vector<fs::path> damagedCopies() const {
        std::vector<fs::path> copies;
        for (const auto& entry : fs::directory_iterator(root_))
            if (entry.path().filename().string().rfind(SettingsFile + ".damaged-", 0) == 0)
                copies.push_back(entry.path());
        return copies;
    }
};

// The article and the reference document, each there but unreadable: the window shows nothing in
// their place and says so once, naming both; the end (after typing, on a real X server) leaves
// both as they were. The first row, readable files, shows that what is typed is saved.
TEST_F(StoredReads, FilesThatCannotBeReadAreShownEmptyAndNeverWritten) {
    struct Row {
        test_support::UnreadableForm form;
        bool readable;
    };
    std::vector<Row> rows = {{{Unreadable{}, "readable",
                               [](const fs::path& p, const std::string& bytes) {
                                   std::ofstream(p, std::ios::binary) << bytes;
                                   return true;
                               }},
                              true}};
    for (const auto& form : test_support::UnreadableForms()) rows.push_back({form, false});
    const std::string article = ToUtf16LeBytes(u"<p>用户自己写下的文章，不能丢。</p>");
    const std::string reference = ToUtf16LeBytes(u"用户的参考文档");
    for (const auto& [form, readable] : rows) {
        const std::string row = form.label;
        emptyDataFolder();
        put(SettingsFile,
            SettingsBytes(u"[免责声明]\r\n已显示=真\r\n[主界面]\r\n服务器地址=" + ownRelayHost() +
                          u"\r\n[创作主题]\r\n组合框主标题.内容=用户的主标题\r\n"));
        fs::create_directories(at("ini"));
        ASSERT_TRUE(form.make(at(ArticleFile), article)) << row;
        ASSERT_TRUE(form.make(at(ReferenceFile), reference)) << row;
        const std::string articleBefore = DescribeEntry(at(ArticleFile));
        const std::string referenceBefore = DescribeEntry(at(ReferenceFile));

        const pid_t pid = start(environment(), "stderr.txt", test_support::DropFileReadPowers);
        ASSERT_TRUE(waitForFile("dump.json", 60)) << row << "\n" << read("stderr.txt");
        ASSERT_TRUE(waitForLine("stderr.txt", "quorella: editor ready", 60)) << row << "\n"
                                                                             << read("stderr.txt");
        // What the editor shows: the stored article, or nothing (never the builder's sample); after
        // typing, as the page itself tells it.
        if (typing()) typeIntoTheEditor();
        const std::string shown = editorArticle(dumpWhen(
            pid,
            [&](const nlohmann::json& dump) {
                return !typing() || editorArticle(dump).find(TypedWord) != std::string::npos;
            },
            60));
        if (readable)
            EXPECT_NE(shown.find("用户自己写下的文章，不能丢。"), std::string::npos) << row << ": " << shown;
        else if (typing())
            EXPECT_EQ(shown.find("月背"), std::string::npos) << row << ": " << shown;
        else
            EXPECT_EQ(shown, "") << row;
        expectPromptEnd(pid, row);

        const std::vector<nlohmann::json> logged = boxes();
        if (readable) {
            EXPECT_TRUE(logged.empty()) << row << ": " << read("dialogs.jsonl");
            const WideText stored = FromUtf16LeBytes(read(ArticleFile));
            EXPECT_TRUE(stored.contains(u"用户自己写下的文章，不能丢。")) << ToUtf8(stored);
            if (typing()) {
                EXPECT_TRUE(stored.contains(FromUtf8(TypedWord))) << ToUtf8(stored);
            }
            continue;
        }
        EXPECT_EQ(logged.size(), 1u) << row << ": " << read("dialogs.jsonl");
        const std::string text = logged.empty() ? std::string() : logged[0].value("text", "");
        EXPECT_NE(text.find(at(ArticleFile).string()), std::string::npos) << row << ": " << text;
        EXPECT_NE(text.find(at(ReferenceFile).string()), std::string::npos) << row << ": " << text;
        EXPECT_EQ(DescribeEntry(at(ArticleFile)), articleBefore) << row;
        EXPECT_EQ(DescribeEntry(at(ReferenceFile)), referenceBefore) << row;
        // Nothing else appeared in their folder (no copy, no temporary file).
        EXPECT_EQ(std::distance(fs::directory_iterator(at("ini")), fs::directory_iterator()), 2) << row;
        // The settings were read and are written as usual.
        EXPECT_NE(FromUtf16LeBytes(std::string_view(read(SettingsFile)).substr(2))
                      .indexOf(u"组合框主标题.内容=用户的主标题"),
                  -1)
            << row;
    }
}

// A SIGTERM while the notice is on the screen as a real box (a logout before the user read it)
// closes the window with the box open: the program ends promptly with status 0 and the pipe that
// stands in the article's place is still a pipe. Needs a real X server to find the box.
TEST_F(StoredReads, AnEndWhileTheNoticeIsOnTheScreen) {
    if (!typing()) GTEST_SKIP() << "needs a real X server and xdotool";
    put(SettingsFile,
        SettingsBytes(u"[免责声明]\r\n已显示=真\r\n[主界面]\r\n服务器地址=" + ownRelayHost() + u"\r\n"));
    fs::create_directories(at("ini"));
    ASSERT_EQ(::mkfifo(at(ArticleFile).c_str(), 0600), 0);
    const std::string before = DescribeEntry(at(ArticleFile));
    const pid_t pid = start({{"QT_QPA_PLATFORM", "xcb"}}, "stderr.txt", [] {
        // Real boxes, whatever this test program logs.
        ::unsetenv("QUORELLA_DIALOG_LOG");
        ::unsetenv("QUORELLA_DIALOG_ANSWERS");
        return true;
    });
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(test_support::ScaledMs(60'000));
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < until) {
        shown = std::system("xdotool search --onlyvisible --name '^信息:$' > /dev/null 2>&1") == 0;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(shown) << read("stderr.txt");
    // The user reads it a while: the page behind it gets ready meanwhile.
    ASSERT_TRUE(waitForLine("stderr.txt", "quorella: editor ready", 60)) << read("stderr.txt");
    expectPromptEnd(pid, "the notice on the screen");
    EXPECT_EQ(DescribeEntry(at(ArticleFile)), before);
}

// The settings file damaged (a copy of it is kept beside it, byte for byte, before anything writes,
// and the program goes on with its defaults and saves them) or unreadable (kept as it is, never
// written). Either way the window comes up, says so once, and a SIGTERM ends it promptly. With no
// settings to name a relay the start runs in a network of its own.
TEST_F(StoredReads, DamagedOrUnreadableSettingsAreKept) {
    std::mt19937 random(67);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::string mark = "\xFF\xFE";
    const std::string users = ToUtf16LeBytes(u"[创作主题]\r\n组合框主标题.内容=用户的主标题\r\n");
    struct Row {
        std::string label;
        std::function<bool(const fs::path&)> make;
        bool damaged;
    };
    std::vector<Row> rows = {
        {"one stray byte",
         [&](const fs::path& p) {
             std::ofstream(p, std::ios::binary) << mark + users.substr(0, 9) + "A" + users.substr(9);
             return true;
         },
         true},
        {"a lone surrogate where no version writes one",
         [&](const fs::path& p) {
             std::ofstream(p, std::ios::binary) << mark + users + "\x01\xD8" + ToUtf16LeBytes(u"\r\n");
             return true;
         },
         true},
        {"no section",
         [&](const fs::path& p) {
             std::ofstream(p, std::ios::binary)
                 << mark + ToUtf16LeBytes(u"组合框主标题.内容=用户的主标题\r\n");
             return true;
         },
         true},
        {"random bytes",
         [&](const fs::path& p) {
             std::ofstream(p, std::ios::binary) << noise;
             return true;
         },
         true},
    };
    // The permission case and a pipe; the other forms are the settings tests' rows.
    for (const Unreadable kind : {Unreadable::AnotherUsersFile, Unreadable::NamedPipe}) {
        const test_support::UnreadableForm form = UnreadableFormOf(kind);
        rows.push_back({form.label,
                        [form, mark, users](const fs::path& p) { return form.make(p, mark + users); },
                        false});
    }
    const std::regex copyName(std::regex_replace(SettingsFile, std::regex(R"([.])"), R"(\.)") +
                              R"(\.damaged-\d{8}-\d{6})");
    for (const Row& row : rows) {
        emptyDataFolder();
        ASSERT_TRUE(row.make(at(SettingsFile))) << row.label;
        const std::string before = DescribeEntry(at(SettingsFile));
        const std::string bytesBefore = row.damaged ? read(SettingsFile) : std::string();
        const pid_t pid = start(environment(), "stderr.txt",
                                [] { return OwnNetwork() && test_support::DropFileReadPowers(); });
        ASSERT_TRUE(waitForFile("dump.json", 60)) << row.label << "\n" << read("stderr.txt");
        expectPromptEnd(pid, row.label);

        const std::vector<fs::path> copies = damagedCopies();
        const std::vector<nlohmann::json> logged = boxes();
        ASSERT_GE(logged.size(), 1u) << row.label;
        const std::string notice = logged[0].value("text", "");
        EXPECT_NE(notice.find(at(SettingsFile).string()), std::string::npos) << row.label << ": " << notice;
        // Said once; the disclaimer follows, since the defaults say it was never shown.
        ASSERT_EQ(logged.size(), 2u) << row.label << ": " << read("dialogs.jsonl");
        EXPECT_EQ(logged[1].value("caption", ""), DisclaimerCaption) << row.label;
        if (row.damaged) {
            ASSERT_EQ(copies.size(), 1u) << row.label;
            EXPECT_TRUE(std::regex_match(copies[0].filename().string(), copyName)) << copies[0];
            EXPECT_EQ(read(copies[0].filename().string()), bytesBefore) << row.label;
            EXPECT_NE(notice.find(copies[0].string()), std::string::npos) << row.label << ": " << notice;
            // Usable: the close saved the window's settings in the program's own form.
            rg_KorvaneNeiCunPeiZhiJiLei saved;
            EXPECT_EQ(saved.Load(FromUtf8(at(SettingsFile).string())), SettingsLoad::Loaded) << row.label;
            EXPECT_NE(saved.GetValue(u"文章要求", u"组合框字数", u"none"), u"none") << row.label;
            EXPECT_EQ(saved.GetValue(u"免责声明", u"已显示", u""), u"真") << row.label;
        } else {
            EXPECT_TRUE(copies.empty()) << row.label;
            EXPECT_EQ(DescribeEntry(at(SettingsFile)), before) << row.label;
        }
    }
}

// A settings file of ours that the reading drops something of, four ways a disk or a copy tool
// leaves one: a copy of it is kept beside it, byte for byte, before anything writes; the start names
// the copy once; what reads is used (the disclaimer shows again only when its answer was lost), and
// the end saves it in the program's own form.
TEST_F(StoredReads, PartlyReadSettingsAreCopiedAndWhatReadsIsUsed) {
    const std::string mark = "\xFF\xFE";
    const struct {
        const char16_t* section;
        const char16_t* key;
        WideText value;
    } values[] = {
        {u"主界面", u"服务器地址", ownRelayHost()},
        {u"免责声明", u"已显示", u"真"},
        {u"创作主题", u"组合框主标题.内容", u"用户的主标题"},
        {u"开始创作", u"组合框创作要求.内容", u"用户的要求"},
    };
    WideText text;
    for (const auto& v : values)
        text += u"[" + WideText(v.section) + u"]\r\n" + v.key + u"=" + v.value + u"\r\n";
    const std::string users = SettingsBytes(text);
    const size_t requirement = users.find(ToUtf16LeBytes(u"组合框创作要求"));
    const size_t title = users.find(ToUtf16LeBytes(u"用户的主标题"));
    std::string zeros = users;
    zeros.replace(requirement, 16, std::string(16, '\0'));
    std::string crlf;
    for (const char c : users) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string shifted = users;
    shifted.erase(title + 3, 1);
    shifted.pop_back();
    const struct {
        const char* label;
        std::string bytes;
        const char* read;  // which of `values` the start read: "y" or "-" each
    } rows[] = {
        {"a block of zero bytes in the middle", zeros, "yyy-"},
        {"a byte-wise LF to CRLF conversion", crlf, "----"},
        {"a byte gone in the middle and one at the end", shifted, "yy--"},
        {"a second byte-order mark", mark + users, "-yyy"},
    };
    for (const auto& row : rows) {
        emptyDataFolder();
        put(SettingsFile, row.bytes);
        const pid_t pid = start(environment(), "stderr.txt",
                                [] { return OwnNetwork() && test_support::DropFileReadPowers(); });
        ASSERT_TRUE(waitForFile("dump.json", 60)) << row.label << "\n" << read("stderr.txt");
        expectPromptEnd(pid, row.label);

        const std::vector<fs::path> copies = damagedCopies();
        ASSERT_EQ(copies.size(), 1u) << row.label;
        EXPECT_EQ(read(copies[0].filename().string()), row.bytes) << row.label;
        const std::vector<nlohmann::json> logged = boxes();
        const bool disclaimerRead = row.read[1] == 'y';
        ASSERT_EQ(logged.size(), disclaimerRead ? 1u : 2u) << row.label << ": " << read("dialogs.jsonl");
        const std::string notice = logged[0].value("text", "");
        EXPECT_NE(notice.find(at(SettingsFile).string()), std::string::npos) << row.label << ": " << notice;
        EXPECT_NE(notice.find(copies[0].string()), std::string::npos) << row.label << ": " << notice;
        if (!disclaimerRead) {
            EXPECT_EQ(logged[1].value("caption", ""), DisclaimerCaption) << row.label;
        }

        rg_KorvaneNeiCunPeiZhiJiLei saved;
        EXPECT_EQ(saved.Load(FromUtf8(at(SettingsFile).string())), SettingsLoad::Loaded) << row.label;
        // The disclaimer's answer is stored again once shown; the title and the requirement as read.
        EXPECT_EQ(saved.GetValue(u"免责声明", u"已显示", u""), u"真") << row.label;
        for (size_t i = 2; i < std::size(values); ++i) {
            const bool kept = saved.GetValue(values[i].section, values[i].key, u"") == values[i].value;
            EXPECT_EQ(kept, row.read[i] == 'y') << row.label << ": " << ToUtf8(values[i].key);
        }
    }
}

// What the program wrote is read as it was, start after start: a title and a requirement holding
// what text pasted from elsewhere brings (zero-width no-break spaces, a line separator, a next
// line, every kind of line break), stored by the program's own save, give no box and no copy at
// two starts. A damaged settings file the user made read-only is copied and named at the first
// start only.
TEST_F(StoredReads, WhatTheProgramWroteStartsQuietlyAndAFrozenDamagedFileIsNamedOnce) {
    const WideText title = u"\uFEFF用户的主标题\u2028\u0085\uFEFF";
    const WideText requirement = u"要求\r\n第二行\n第三行\r第四行\uFEFF";
    const WideText settingsPath = FromUtf8(at(SettingsFile).string());
    {
        rg_KorvanePeiZhiLei written;
        written.Load(settingsPath);
        written.SetValue(u"免责声明", u"已显示", u"真");
        written.SetValue(u"主界面", u"服务器地址", ownRelayHost());
        written.CurrentSection = u"创作主题";
        written.SetText(u"组合框主标题.内容", title);
        written.CurrentSection = u"开始创作";
        written.SetText(u"组合框创作要求.内容", requirement);
        ASSERT_TRUE(written.Save());
    }
    const auto twoStarts = [&](const std::string& label) {
        for (int run = 1; run <= 2; ++run) {
            fs::remove(at("上次打开时间.time"));
            fs::remove(at("dump.json"));
            const pid_t pid = start(environment(), "stderr.txt");
            ASSERT_TRUE(waitForFile("dump.json", 60)) << label << " " << run << "\n" << read("stderr.txt");
            expectPromptEnd(pid, label);
        }
    };
    twoStarts("as the program wrote it");
    EXPECT_TRUE(boxes().empty()) << read("dialogs.jsonl");
    EXPECT_TRUE(damagedCopies().empty());
    rg_KorvanePeiZhiLei after;
    EXPECT_EQ(after.Load(settingsPath), SettingsLoad::Loaded);
    // As the boxes give them back at the close: the title's edit leaves out the leading zero-width
    // no-break space, the requirement's ends its lines with CR LF.
    after.CurrentSection = u"创作主题";
    EXPECT_EQ(after.GetText(u"组合框主标题.内容", u""), title.mid(1));
    after.CurrentSection = u"开始创作";
    EXPECT_EQ(after.GetText(u"组合框创作要求.内容", u""),
              WideText(u"要求\r\n第二行\r\n第三行\r\n第四行\uFEFF"));

    emptyDataFolder();
    const std::string frozen = SettingsBytes(u"[免责声明]\r\n已显示=真\r\n[主界面]\r\n服务器地址=" +
                                             ownRelayHost() + u"\r\n这一行不是设置\r\n");
    put(SettingsFile, frozen);
    fs::permissions(at(SettingsFile), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    twoStarts("read-only with a stray line");
    const std::vector<fs::path> copies = damagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read(copies[0].filename().string()), frozen);
    const std::vector<nlohmann::json> logged = boxes();
    ASSERT_EQ(logged.size(), 1u) << read("dialogs.jsonl");
    EXPECT_NE(logged[0].value("text", "").find(copies[0].string()), std::string::npos)
        << read("dialogs.jsonl");
    EXPECT_EQ(read(SettingsFile), frozen);
}

}  // namespace
