/*
 * Tests the platform helpers: OpenTarget's routing of web addresses, local paths and programs; key
 * state, clipboard, message boxes and sounds; program folder and process listing; compiled-in wave
 * resources; popup menus built from definition text; and the settings made at application start.
 * Tests that construct a plat::FakeOutsideWorld read its recorded calls and canned answers back
 * afterwards. Tests without one, such as the clipboard round trip and the silent sound, run
 * against the real offscreen platform.
 */
#include "platform/system_helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QStyleHints>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/outside_world.h"
#include "platform/popup_menu.h"
#include "platform/resources.h"
#include "util/file_basics.h"
#include "util/text_codec.h"

namespace fs = std::filesystem;

namespace {

// Per-process scratch folder named with the pid so parallel test runs do not collide; created on
// construction and removed recursively on destruction, taking every file made through file() with
// it.
struct TempFolder {
    fs::path path = fs::temp_directory_path() / ("quorella_platform_" + std::to_string(::getpid()));
    TempFolder() { fs::create_directories(path); }
    ~TempFolder() { fs::remove_all(path); }
    // Writes a one-line script; executable files get owner_all, which replaces the other
    // permission bits with read, write and execute for the owner only. Returns the path as
    // WideText for OpenTarget.
    WideText file(const std::string& name, bool executable) {
        const fs::path p = path / name;
        std::ofstream(p) << "#!/bin/true\n";
        if (executable) fs::permissions(p, fs::perms::owner_all);
        return FromFsPath(p);
    }
};

// Tail that the failure message box appends after the fixed prefix and the target; the expectation
// further down must match it exactly.
const WideText FailureText = u"\r\n\r\n已将该地址复制，请手动到我的电脑粘贴打开！";

}  // namespace

// Web addresses open (1) whatever the browser did; only http and https count as web addresses;
// local paths must exist; programs get their parameters as an argument list.
TEST(OpenTarget, OpensWhatIsSafeAndReportsTheRest) {
    TempFolder temp;
    const WideText document = temp.file("notes.txt", false);
    const WideText program = temp.file("tool", true);
    struct Case {
        WideText target;
        WideText parameters;
        int result;
        std::vector<WideText> urls, paths;
        std::vector<std::vector<WideText>> programArguments;
    };
    const Case cases[] = {
        {u"https://www.baidu.com/s?wd=x", u"", 1, {u"https://baidu.com/s?wd=x"}, {}, {}},
        {u"http://www.example.com/www.baidu.com/",
         u"",
         1,
         {u"http://www.example.com/www.baidu.com/"},
         {},
         {}},
        {u"HTTPS://a.b/", u"", 1, {u"HTTPS://a.b/"}, {}, {}},
        {u"file:///etc/passwd", u"", 0, {}, {}, {}},
        {u"javascript://alert(1)", u"", 0, {}, {}, {}},
        {u"", u"", 0, {}, {}, {}},
        {temp.file("x", false) + u"-missing", u"", 0, {}, {}, {}},
        {document, u"ignored", 1, {}, {document}, {}},
        {temp.path.u16string().c_str(), u"", 1, {}, {FromFsPath(temp.path)}, {}},
        {program,
         u"1 \"/tmp/a folder\" x;rm|y $(z)",
         1,
         {},
         {},
         {{u"1", u"/tmp/a folder", u"x;rm|y", u"$(z)"}}},
    };
    // A fresh fake per case so every recorded list starts empty.
    for (const Case& c : cases) {
        plat::FakeOutsideWorld world;
        // Web rows still expect result 1 although the fake browser reports failure.
        world.openUrlResult = false;  // a browser that does not start changes nothing
        world.clipboard = u"before";
        EXPECT_EQ(OpenTarget(c.target, c.parameters), c.result) << ToUtf8(c.target).c_str();
        EXPECT_EQ(world.openedUrls, c.urls);
        EXPECT_EQ(world.openedPaths, c.paths);
        ASSERT_EQ(world.startedPrograms.size(), c.programArguments.size());
        for (size_t i = 0; i < c.programArguments.size(); ++i) {
            EXPECT_EQ(world.startedPrograms[i].program, c.target);
            EXPECT_EQ(world.startedPrograms[i].arguments, c.programArguments[i]);
        }
        // A failure copies the target to the clipboard and shows exactly one box with fixed text,
        // caption and flags. A success leaves the clipboard at "before" and shows nothing.
        if (c.result == 0) {
            EXPECT_EQ(world.clipboard, c.target);
            ASSERT_EQ(world.messageBoxes.size(), 1u);
            EXPECT_EQ(world.messageBoxes[0].text, u"打开失败：" + c.target + FailureText);
            EXPECT_EQ(world.messageBoxes[0].caption, u"信息:");
            EXPECT_EQ(world.messageBoxes[0].flags, 0x40u);
        } else {
            EXPECT_EQ(world.clipboard, u"before");
            EXPECT_TRUE(world.messageBoxes.empty());
        }
    }
}

// A shell that refuses an existing target is reported like a missing one.
TEST(OpenTarget, RefusedByTheDesktop) {
    TempFolder temp;
    plat::FakeOutsideWorld world;
    // With the desktop refusing, an existing file returns 0 and gets the same clipboard copy and
    // single message box as a missing target.
    world.openPathResult = false;
    const WideText document = temp.file("a.txt", false);
    EXPECT_EQ(OpenTarget(document, u""), 0);
    EXPECT_EQ(world.clipboard, document);
    EXPECT_EQ(world.messageBoxes.size(), 1u);
}

TEST(SystemHelpers, KeyStateClipboardAndMessageBoxesGoThroughTheOutsideWorld) {
    plat::FakeOutsideWorld world;
    world.keysDown = {17};
    EXPECT_EQ(IsKeyDown(17), 1);
    EXPECT_EQ(IsKeyDown(18), 0);
    SetClipboardText(u"剪贴板");
    EXPECT_EQ(GetClipboardText(), u"剪贴板");
    // Answers are used in order, 6 then 7; once they are used up, the third box returns 1.
    world.messageBoxAnswers = {6, 7};
    EXPECT_EQ(ShowMessageBox(u"a", 4, u"c"), 6);
    EXPECT_EQ(ShowMessageBox(u"b", 4, u"c"), 7);
    EXPECT_EQ(ShowMessageBox(u"c", 0, u"c"), 1);
    PlayResourceSound(526);
    EXPECT_EQ(world.sounds, std::vector<int>{526});
}

// The real clipboard on the offscreen platform keeps Unicode text.
TEST(SystemHelpers, RealClipboardRoundTrip) {
    // No fake exists here, so the real clipboard holds the text.
    SetClipboardText(u"中文 text");
    EXPECT_EQ(GetClipboardText(), u"中文 text");
}

TEST(SystemHelpers, ProgramFolderWithoutTrailingSlash) {
    const WideText folder = GetProgramFolderWithoutBackslash();
    EXPECT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), u'/');
    // Ties the two folder forms together: the folder plus one slash is exactly GetProgramFolder().
    EXPECT_EQ(folder + u"/", GetProgramFolder());
}

TEST(ProcessList, ContainsThisProgramAtItsOwnId) {
    TextArray paths;
    IntArray ids;
    // The count equals the number of entries, and the optional id array runs parallel to the
    // paths. This process's pid must map to its own executable path, and pid -1 gives an empty
    // path.
    const int count = ListProcessPaths(paths, &ids);
    ASSERT_EQ(count, static_cast<int>(paths.size()));
    ASSERT_EQ(paths.size(), ids.size());
    const WideText self = GetProgramFolder() + GetProgramFileName();
    bool found = false;
    for (size_t i = 0; i < paths.size(); ++i)
        if (ids[i] == ::getpid()) {
            EXPECT_EQ(paths[i], self);
            found = true;
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(GetProcessImagePath(::getpid()), self);
    EXPECT_TRUE(GetProcessImagePath(-1).empty());
    TextArray onlyPaths;
    const int onlyCount = ListProcessPaths(onlyPaths);
    EXPECT_EQ(onlyCount, static_cast<int>(onlyPaths.size()));
    EXPECT_FALSE(IsDebuggerPresent());
}

TEST(Resources, SignalSoundsAreCompiledIn) {
    for (int id = 524; id <= 527; ++id) {
        const ByteBuffer wav = plat::ResourceBytes(u"WAVE", id);
        // 44 bytes is the size of a canonical WAV header, so each resource must hold data past it,
        // with "RIFF" at offset 0 and "WAVE" at offset 8.
        ASSERT_GT(wav.size(), 44u) << id;
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF") << id;
        EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE") << id;
    }
    EXPECT_TRUE(plat::ResourceBytes(u"WAVE", 523).empty());
    EXPECT_FALSE(plat::ResourceExists(u"RCDATA", 9999));
}

// Without an audio device the real sound is silent and harmless, also off the UI thread.
TEST(Resources, PlayingWithoutAudioDeviceIsHarmless) {
    PlayResourceSound(524);
    // Neither an unknown id nor a call from a worker thread may fail; processEvents flushes
    // anything the worker queued for the UI thread.
    PlayResourceSound(9999);
    std::thread worker([] { PlayResourceSound(525); });
    worker.join();
    QApplication::processEvents();
}

namespace {

// Builds newline-separated menu text: the format number, then per entry the level, the caption
// twice, the id, blanks, zeros and the separator flag; format 2 adds "-1" per entry. For example,
// format 1 with {0, "t", 9000, false} gives "1\n0\nt\nt\n9000\n\n\n0\n0\n0\n0\n0".
WideText menuDefinition(int format, const std::vector<std::tuple<int, const char16_t*, int, bool>>& entries) {
    WideText text = WideText::number(format);
    for (const auto& [level, caption, id, separator] : entries) {
        text += u"\n" + WideText::number(level) + u"\n" + caption + u"\n" + caption + u"\n" +
                WideText::number(id) + u"\n\n\n0\n0\n" + (separator ? u"1" : u"0") + u"\n0\n0";
        if (format == 2) text += u"\n-1";
    }
    return text;
}

}  // namespace

TEST(PopupMenu, BuiltFromADefinitionText) {
    for (int format : {1, 2}) {
        const plat::PopupMenu menu =
            plat::PopupMenu::fromDefinition(menuDefinition(format, {{0, u"顶级菜单", 8000, false},
                                                                    {1, u"复制(&O)", 8003, false},
                                                                    {1, u"", 0, true},
                                                                    {1, u"全选(&A)", 8006, false},
                                                                    {0, u"其他", 9000, false},
                                                                    {1, u"撤销(&U)", 9001, false}}));
        ASSERT_EQ(menu.items().size(), 6u) << format;
        // Level-1 items after top entry 8000, up to the next top-level entry, form its popup:
        // three items including the separator.
        const auto popup = menu.popupItems(8000);
        ASSERT_EQ(popup.size(), 3u);
        EXPECT_EQ(popup[0].caption, u"复制(&O)");
        EXPECT_TRUE(popup[1].separator);
        EXPECT_EQ(popup[2].commandId, 8006);
        EXPECT_EQ(menu.popupItems(9000).size(), 1u);
    }
    plat::PopupMenu menu = plat::PopupMenu::fromDefinition(
        menuDefinition(1, {{0, u"t", 9000, false}, {1, u"a", 9001, false}, {1, u"b", 9002, false}}));
    // The disabled state shows up in the recorded popup. The fake hands out 9002 once; with no
    // answers left, track returns 0.
    menu.enableItem(9001, false);
    plat::FakeOutsideWorld world;
    world.popupAnswers = {9002};
    EXPECT_EQ(menu.track(9000, {13, 14}, {}), 9002);
    EXPECT_EQ(menu.track(9000, {13, 14}, {}), 0);
    ASSERT_EQ(world.popups.size(), 2u);
    EXPECT_FALSE(world.popups[0].items[0].enabled);
    EXPECT_TRUE(world.popups[0].items[1].enabled);
    EXPECT_EQ(world.popups[0].screen, (plat::Point{13, 14}));
}

TEST(Application, StartUpSettings) {
    // Checks the start-up settings: double-click interval, font substitution for the named face,
    // and high-DPI scaling switched off.
    EXPECT_EQ(QGuiApplication::styleHints()->mouseDoubleClickInterval(), 500);
    EXPECT_EQ(QFont::substitute(QStringLiteral("微软雅黑")).toLower(), QStringLiteral("noto sans cjk sc"));
    EXPECT_EQ(qgetenv("QT_ENABLE_HIGHDPI_SCALING"), "0");
    EXPECT_EQ(plat::DpiScale(), 1.0);  // QUORELLA_DPI_SCALE=1 in the test environment
    // At scale 1.5, 3 becomes 4.5 and rounds up to 5, and 10 becomes 15; the override is reset
    // with 0 afterwards.
    plat::SetDpiScaleForTesting(1.5);
    EXPECT_EQ(plat::DesignToPixels(3), 5);
    EXPECT_EQ(plat::DesignToPixels(10), 15);
    plat::SetDpiScaleForTesting(0);
    EXPECT_TRUE(plat::IsUiThread());
    bool onWorker = true;
    // The test body runs on the UI thread, so a worker thread must see false.
    std::thread worker([&] { onWorker = plat::IsUiThread(); });
    worker.join();
    EXPECT_FALSE(onWorker);
}
