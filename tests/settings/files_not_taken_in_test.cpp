// Stored files the settings could not take in: a settings file or long value that is there but
// cannot be read is never written; a settings file that is not ours is copied before anything
// writes. Each case runs in a child without the powers to read past a file's mode (so another
// user's file is unreadable also when the tests run as root), with a deadline, so a read that
// waits on a pipe fails instead of holding the test.
#include <sys/stat.h>

#include <functional>
#include <random>
#include <regex>
#include <vector>

#include "settings/typed_settings.h"
#include "settings_test_support.h"
#include "support/answer_in_child.h"
#include "support/unreadable_files.h"
#include "util/file_basics.h"

namespace {

namespace fs = std::filesystem;

// What `work` returned in a forked child without file-reading powers; "hung" past the deadline.
std::string inChild(const std::function<std::string()>& work) {
    return test_support::AnswerInChild(
        [&] { return test_support::DropFileReadPowers() ? work() : std::string("no powers dropped"); });
}

const char* loadName(SettingsLoad load) {
    switch (load) {
        case SettingsLoad::Loaded:
            return "loaded";
        case SettingsLoad::Missing:
            return "missing";
        case SettingsLoad::Unreadable:
            return "unreadable";
        case SettingsLoad::Damaged:
            return "damaged";
        case SettingsLoad::PartlyRead:
            return "partly read";
    }
    return "?";
}

// The files the set leaves as they are for want of reading them, one a line.
std::string keptFiles(const rg_KorvaneNeiCunPeiZhiJiLei& set) {
    std::string out;
    for (const WideText& path : set.KeptFiles) out += ToUtf8(path) + "\n";
    return out;
}

class FilesNotTakenIn : public SettingsFolderTest {
protected:
    // The copies of a damaged `name` beside it.
    std::vector<fs::path> copiesOf(const std::string& name) const {
        std::vector<fs::path> copies;
        for (const auto& entry : fs::directory_iterator(root_))
            if (entry.path().filename().string().rfind(name + ".damaged-", 0) == 0)
                copies.push_back(entry.path());
        return copies;
    }
};

// The settings file as Load finds it: ours (empty included), missing, damaged, unreadable. After the
// load a value is stored and saved, as the program's first save does.
TEST_F(FilesNotTakenIn, LoadTellsWhatItFoundAndNothingIsLost) {
    std::mt19937 random(67);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    struct Row {
        const char* label;
        std::string bytes;
        SettingsLoad expected;
        const char* content;  // what the set holds after the load
    };
    const std::string mark = "\xFF\xFE";
    const std::vector<Row> rows = {
        {"ours", mark + ToUtf16LeBytes(u"[s]\r\nk=v\r\n"), SettingsLoad::Loaded, "k=v"},
        {"an empty file", "", SettingsLoad::Loaded, ""},
        {"only the mark", mark, SettingsLoad::Loaded, ""},
        {"blank lines", mark + ToUtf16LeBytes(u"\r\n \r\n"), SettingsLoad::Loaded, ""},
        {"UTF-8 by hand", "[s]\r\nk=v\r\n", SettingsLoad::Loaded, "k=v"},
        {"one stray byte", mark + ToUtf16LeBytes(u"[s]\r\nk=") + "A" + ToUtf16LeBytes(u"v\r\n"),
         SettingsLoad::Damaged, ""},
        {"a lone high surrogate where no version writes one",
         mark + ToUtf16LeBytes(u"[s]\r\nk=v\r\n") + "\x01\xD8" + ToUtf16LeBytes(u"\r\n"),
         SettingsLoad::Damaged, ""},
        {"a lone low surrogate without the mark",
         ToUtf16LeBytes(u"[s]\r\nk=") + "\x01\xDC" + ToUtf16LeBytes(u"v\r\n"), SettingsLoad::Damaged, ""},
        {"no section", mark + ToUtf16LeBytes(u"k=v\r\nj=w\r\n"), SettingsLoad::Damaged, ""},
        {"broken UTF-8 after its mark", "\xEF\xBB\xBF[s]\r\nk=\xC3\r\n", SettingsLoad::Damaged, ""},
        {"random bytes", noise, SettingsLoad::Damaged, ""},
    };
    const std::regex copyName(R"(s\.ini\.damaged-\d{8}-\d{6})");
    for (const Row& row : rows) {
        fs::remove_all(root_);
        fs::create_directories(root_);
        put("s.ini", row.bytes);
        const std::string answer = inChild([&] {
            rg_KorvaneNeiCunPeiZhiJiLei set;
            const SettingsLoad load = set.Load(wide("s.ini"));
            const std::string content = ToUtf8(set.GetValue(u"s", u"k", u""));
            set.SetValue(u"s", u"k", u"new");
            return std::string(loadName(load)) + "|" + (content.empty() ? "" : "k=" + content) + "|" +
                   ToUtf8(set.DamagedCopy) + "|" + (set.Save() ? "saved" : "not saved");
        });
        const std::vector<fs::path> copies = copiesOf("s.ini");
        const bool damaged = row.expected == SettingsLoad::Damaged;
        ASSERT_EQ(copies.size(), damaged ? 1u : 0u) << row.label;
        const std::string copy = damaged ? copies[0].string() : "";
        EXPECT_EQ(answer, std::string(loadName(row.expected)) + "|" + row.content + "|" + copy + "|saved")
            << row.label;
        if (damaged) {
            EXPECT_TRUE(std::regex_match(copies[0].filename().string(), copyName)) << copies[0];
            EXPECT_EQ(read(copies[0].filename().string()), row.bytes) << row.label;
        }
        // The program stays usable: the next save is ours.
        EXPECT_EQ(read("s.ini"), fileBytes(u"[s]\r\nk=new\r\n")) << row.label;
    }
    // A missing file is a first start: nothing copied, the first value creates it.
    fs::remove(at("s.ini"));
    EXPECT_EQ(inChild([&] {
                  rg_KorvaneNeiCunPeiZhiJiLei set;
                  const SettingsLoad load = set.Load(wide("s.ini"));
                  set.SetValue(u"s", u"k", u"new");
                  return std::string(loadName(load)) + "|" + (set.Save() ? "saved" : "not saved");
              }),
              "missing|saved");
    EXPECT_EQ(read("s.ini"), fileBytes(u"[s]\r\nk=new\r\n"));
}

// A settings file that is there but cannot be read is kept as it is: no copy (there is nothing to
// copy), and no save writes it, also with values stored since.
TEST_F(FilesNotTakenIn, AnUnreadableSettingsFileIsNeverWritten) {
    for (const test_support::UnreadableForm& form : test_support::UnreadableForms()) {
        fs::remove_all(root_);
        fs::create_directories(root_);
        ASSERT_TRUE(form.make(at("s.ini"), fileBytes(u"[s]\r\nk=private\r\n"))) << form.label;
        const std::string before = test_support::DescribeEntry(at("s.ini"));
        const std::string answer = inChild([&] {
            rg_KorvaneNeiCunPeiZhiJiLei set;
            const SettingsLoad load = set.Load(wide("s.ini"));
            set.SetValue(u"s", u"k", u"new");
            const bool saved = set.Save();
            return std::string(loadName(load)) + "|" + (saved ? "saved" : "not saved") + "|" +
                   (set.LeavesAsItIs(wide("s.ini")) ? "left" : "writable") + "|" + keptFiles(set);
        });
        EXPECT_EQ(answer.substr(0, answer.rfind('|')), "unreadable|not saved|left") << form.label;
        EXPECT_NE(answer.find(at("s.ini").string()), std::string::npos) << form.label << ": " << answer;
        EXPECT_EQ(test_support::DescribeEntry(at("s.ini")), before) << form.label;
        EXPECT_TRUE(copiesOf("s.ini").empty()) << form.label;
        EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1) << form.label;
    }
}

// A damaged file whose copy cannot be made is not written either; copies never replace each other.
TEST_F(FilesNotTakenIn, DamagedSettingsWithoutACopyAreKept) {
    const std::string damaged = "\xFF\xFE" + ToUtf16LeBytes(u"[s]\r\nk=v") + "A";
    put("s.ini", damaged);
    const std::string answer = inChild([&] {
        hooks::SetFileWriteFault(
            [](hooks::FileWriteStage, const WideText& path) { return path.contains(u".damaged-"); });
        rg_KorvaneNeiCunPeiZhiJiLei set;
        const SettingsLoad load = set.Load(wide("s.ini"));
        set.SetValue(u"s", u"k", u"new");
        const bool saved = set.Save();
        return std::string(loadName(load)) + "|" + ToUtf8(set.DamagedCopy) + "|" +
               (saved ? "saved" : "not saved") + "|" + keptFiles(set);
    });
    EXPECT_EQ(answer.substr(0, answer.rfind('|')), "damaged||not saved") << answer;
    EXPECT_NE(answer.find(at("s.ini").string()), std::string::npos) << answer;
    EXPECT_EQ(read("s.ini"), damaged);
    EXPECT_TRUE(copiesOf("s.ini").empty());

    // Copied once the copy can be made; a copy already there is never written over.
    put("s.ini.damaged-20000101-000000", "another file's bytes");
    rg_KorvaneNeiCunPeiZhiJiLei first;
    EXPECT_EQ(first.Load(wide("s.ini")), SettingsLoad::Damaged);
    EXPECT_FALSE(first.DamagedCopyMadeBefore);
    EXPECT_EQ(read(fs::path(ToUtf8(first.DamagedCopy)).filename().string()), damaged);
    EXPECT_EQ(read("s.ini.damaged-20000101-000000"), "another file's bytes");
}

// A long value that is there but cannot be read shows as nothing (not the default) and is never
// written, whatever is stored; the notice names it. Readable and missing ones work as before.
TEST_F(FilesNotTakenIn, AnUnreadableLongValueShowsNothingAndIsNeverWritten) {
    for (const test_support::UnreadableForm& form : test_support::UnreadableForms()) {
        fs::remove_all(root_);
        put("软件配置.ini", fileBytes(u"[s]\r\nk=v\r\n"));
        put("ini/[s]readable", ToUtf16LeBytes(u"stored"));
        ASSERT_TRUE(form.make(at("ini/[s]long"), ToUtf16LeBytes(u"private"))) << form.label;
        const std::string before = test_support::DescribeEntry(at("ini/[s]long"));
        const std::string answer = inChild([&] {
            rg_KorvanePeiZhiLei settings;
            settings.Load(wide("软件配置.ini"));
            settings.CurrentSection = u"s";
            std::string out = "[" + ToUtf8(settings.GetLongText(u"long", u"default")) + "]";
            out += settings.SetLongText(u"long", u"typed") ? "written" : "not written";
            out += settings.SetLongText(u"long", u"") ? ",written" : ",not written";
            out += settings.LeavesAsItIs(settings.LongValuePath(u"long")) ? ",left" : ",writable";
            out += "|[" + ToUtf8(settings.GetLongText(u"readable", u"default")) + "]";
            out += settings.SetLongText(u"readable", u"changed") ? "written" : "not written";
            out += "|[" + ToUtf8(settings.GetLongText(u"missing", u"default")) + "]";
            out += settings.SetLongText(u"missing", u"new") ? "written" : "not written";
            return out + "|" + keptFiles(settings);
        });
        const size_t notice = answer.rfind('|');
        EXPECT_EQ(answer.substr(0, notice), "[]not written,not written,left|[stored]written|[default]written")
            << form.label;
        EXPECT_NE(answer.find(at("ini/[s]long").string(), notice), std::string::npos) << form.label;
        EXPECT_EQ(answer.find("软件配置.ini", notice), std::string::npos) << form.label << ": " << answer;
        EXPECT_EQ(test_support::DescribeEntry(at("ini/[s]long")), before) << form.label;
        EXPECT_EQ(read("ini/[s]readable"), ToUtf16LeBytes(u"changed"));
        EXPECT_EQ(read("ini/[s]missing"), ToUtf16LeBytes(u"new"));
    }
    // Readable again: read, and written from then on. Nothing to tell when everything was read.
    fs::remove_all(at("ini/[s]long"));
    put("ini/[s]long", ToUtf16LeBytes(u"back"));
    const std::string answer = inChild([&] {
        rg_KorvanePeiZhiLei settings;
        settings.Load(wide("软件配置.ini"));
        settings.CurrentSection = u"s";
        const std::string value = ToUtf8(settings.GetLongText(u"long", u"default"));
        return value + "|" + (settings.SetLongText(u"long", u"typed") ? "written" : "not written") + "|" +
               keptFiles(settings);
    });
    EXPECT_EQ(answer, "back|written|");
}

// The four values a user's settings file holds, in the order the program writes their sections.
struct StoredValue {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
};
const StoredValue UsersValues[] = {
    {u"主界面", u"服务器地址", u"127.0.0.1:9"},
    {u"免责声明", u"已显示", u"真"},
    {u"创作主题", u"组合框主标题.内容", u"用户的主标题"},
    {u"开始创作", u"组合框创作要求.内容", u"用户的要求"},
};

// The users' values as the program writes them, with `lineEnd` after every line.
std::u16string usersText(std::u16string_view lineEnd = u"\r\n") {
    std::u16string text;
    for (const StoredValue& v : UsersValues)
        text += u"[" + std::u16string(v.section) + u"]" + std::u16string(lineEnd) + v.key + u"=" + v.value +
                std::u16string(lineEnd);
    return text;
}

// Which of the users' values the set holds, one mark each: "y" read as written, "-" not.
std::string valuesRead(const rg_KorvaneNeiCunPeiZhiJiLei& set) {
    std::string marks;
    for (const StoredValue& v : UsersValues)
        marks += set.GetValue(v.section, v.key, u"") == v.value ? "y" : "-";
    return marks;
}

// Every section and key the set holds, to compare two sets.
std::string everything(const rg_KorvaneNeiCunPeiZhiJiLei& set) {
    std::string out;
    for (const auto& [name, position] : set.SectionIndex) {
        if (set.Sections[position].empty()) continue;  // never written
        out += "[" + ToUtf8(name) + "]";
        for (const auto& [key, value] : set.Sections[position])
            out += ToUtf8(key) + "=" + ToUtf8(value) + ";";
    }
    return out;
}

// Settings of ours the reading drops something of, as a disk, a copy tool or a hand leaves them:
// what reads is loaded as it reads, and before anything writes the file is kept in a copy, byte for
// byte, which the set names; the next save writes the values it holds.
TEST_F(FilesNotTakenIn, WhatTheReadingDropsIsCopiedAndWhatReadsIsLoaded) {
    const std::string mark = "\xFF\xFE";
    const std::string users = mark + ToUtf16LeBytes(usersText());
    const size_t requirement = users.find(ToUtf16LeBytes(u"组合框创作要求"));
    const size_t title = users.find(ToUtf16LeBytes(u"用户的主标题"));
    std::string zeros = users;
    zeros.replace(requirement, 16, std::string(16, '\0'));
    std::string crlf;  // a byte-wise LF -> CRLF copy of the UTF-16 file
    for (const char c : users) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string shifted = users;  // one byte gone in the middle and one at the end
    shifted.erase(title + 3, 1);
    shifted.pop_back();
    const auto withBreak = [&](std::u16string_view before, std::u16string_view lineBreak) {
        std::u16string text = usersText();
        text.replace(text.find(before) - 2, 2, lineBreak);
        return mark + ToUtf16LeBytes(text);
    };
    std::u16string twice = usersText();  // a key twice: the reading keeps the last
    twice.insert(twice.find(u"组合框主标题"), u"组合框主标题.内容=更早的标题\r\n");
    std::string lastValueShifted = users;  // the same in the last value: only its line breaks tell
    lastValueShifted.erase(users.find(ToUtf16LeBytes(u"用户的要求")) + 3, 1);
    lastValueShifted.pop_back();
    const std::string utf8ByHand = ToUtf8(usersText(u"\n"));
    struct Row {
        const char* label;
        std::string bytes;
        const char* read;  // valuesRead after the load
    };
    const std::vector<Row> rows = {
        {"a block of zero bytes in the middle", zeros, "yyy-"},
        {"a byte-wise LF to CRLF conversion", crlf, "----"},
        {"a byte gone in the middle and one at the end", shifted, "yy--"},
        {"a byte gone in the last value and one at the end", lastValueShifted, "yyy-"},
        {"a second byte-order mark", mark + users, "-yyy"},
        {"a stray line typed by hand", ToUtf8(u"[主界面]\n这一行不是设置\n") + utf8ByHand, "yyyy"},
        {"a key before the first section", ToUtf8(u"孤立的键=值\n") + utf8ByHand, "yyyy"},
        {"one LF-only line break by hand in a CRLF file", withBreak(u"[开始创作]", u"\n"), "yyyy"},
        {"one lone CR in a CRLF file", withBreak(u"[创作主题]", u"\r"), "yyyy"},
        {"a key twice", mark + ToUtf16LeBytes(twice), "yyyy"},
    };
    ASSERT_EQ(crlf.size() % 2, 0u);
    const std::regex copyName(R"(s\.ini\.damaged-\d{8}-\d{6})");
    for (const Row& row : rows) {
        fs::remove_all(root_);
        fs::create_directories(root_);
        put("s.ini", row.bytes);
        rg_KorvaneNeiCunPeiZhiJiLei set;
        EXPECT_STREQ(loadName(set.Load(wide("s.ini"))), "partly read") << row.label;
        EXPECT_EQ(valuesRead(set), row.read) << row.label;
        const std::vector<fs::path> copies = copiesOf("s.ini");
        ASSERT_EQ(copies.size(), 1u) << row.label;
        EXPECT_TRUE(std::regex_match(copies[0].filename().string(), copyName)) << copies[0];
        EXPECT_EQ(ToUtf8(set.DamagedCopy), copies[0].string()) << row.label;
        EXPECT_EQ(read(copies[0].filename().string()), row.bytes) << row.label;
        EXPECT_FALSE(set.LeavesAsItIs(wide("s.ini"))) << row.label;
        // The next save writes what was read, in the program's own form, and is read whole.
        const std::string held = everything(set);
        EXPECT_TRUE(set.Save()) << row.label;
        rg_KorvaneNeiCunPeiZhiJiLei again;
        EXPECT_STREQ(loadName(again.Load(wide("s.ini"))), "loaded") << row.label;
        EXPECT_EQ(everything(again), held) << row.label;
        EXPECT_EQ(copiesOf("s.ini").size(), 1u) << row.label;
    }

    // What a stray line leaves loading is what the file without it loads.
    put("s.ini", utf8ByHand);
    rg_KorvaneNeiCunPeiZhiJiLei sound;
    sound.Load(wide("s.ini"));
    put("s.ini", ToUtf8(u"[主界面]\n这一行不是设置\n") + utf8ByHand);
    rg_KorvaneNeiCunPeiZhiJiLei stray;
    stray.Load(wide("s.ini"));
    EXPECT_EQ(everything(stray), everything(sound));
}

// Every text the program can store, as the typed texts a title or a requirement is kept in, as a
// key, as a section's name and as a long text in a file of its own, written by the real save and
// read by the real load: each reads back as it was stored, with no copy, also at the load after that.
TEST_F(FilesNotTakenIn, WhatTheProgramStoresReadsBackAsStoredWithoutACopy) {
    using namespace std::string_literals;
    const struct {
        const char* label;
        std::u16string text;
    } values[] = {
        {"zero-width no-break spaces", u"\uFEFF标题\uFEFF"},
        {"a line separator", u"a\u2028b"},
        {"a paragraph separator", u"a\u2029b"},
        {"a next line", u"a\u0085b"},
        {"tabs", u"\ta\tb\t"},
        {"a vertical tab and a form feed", u"a\vb\fc"},
        {"CR LF", u"a\r\nb\r\n"},
        {"a lone LF", u"a\nb"},
        {"a lone CR", u"a\rb"},
        {"LF CR", u"a\n\rb"},
        {"CR CR LF", u"a\r\r\nb"},
        {"breaks only", u"\n\r\n\r"},
        {"a zero code unit", u"a\0b"s},
        {"a line break read out of step", u"a\u0D00\u0A00b"},
        {"what the writer escapes with", u"\uFDD0n\uFDD0"},
        {"a section line", u"[开始创作]"},
        {"a key line", u"k=v=w"},
        {"a comment", u"; 说明"},
        {"blanks", u"  "},
        {"nothing", u""},
        {"a surrogate pair", u"\U0001F600"},
        {"half an emoji at the end", u"标题\xD83D"},
        {"the other half at the start", u"\xDE00标题"},
        {"halves the wrong way round", u"\xDE00\xD83D"},
        {"a half between whole emoji", u"\U0001F600\xD83D\U0001F600"},
        {"a half before a line break", u"\xD83D\r\n"},
        {"a half before what the writer escapes with", u"\xD83D\uFDD0"},
        {"a half before =", u"\xD83D="},
        {"what the writer writes for a half", u"\uFDD0uD83D"},
    };
    rg_KorvanePeiZhiLei stored;
    stored.Load(wide("软件配置.ini"));
    for (size_t i = 0; i < std::size(values); ++i) {
        const WideText number = WideText::number(static_cast<int64_t>(i));
        const WideText text(values[i].text);
        stored.CurrentSection = u"创作主题";
        stored.SetText(u"组合框主标题.内容" + number, text);
        stored.CurrentSection = u"开始创作";
        stored.SetText(u"组合框创作要求.内容" + number, text);
        stored.SetValue(u"键", text, number);
        stored.SetValue(u"节" + text, text, number);
        stored.CurrentSection = u"长文本";
        ASSERT_TRUE(stored.SetLongText(number, text)) << values[i].label;
    }
    ASSERT_TRUE(stored.Save());
    for (int load = 1; load <= 2; ++load) {
        rg_KorvanePeiZhiLei settings;
        EXPECT_STREQ(loadName(settings.Load(wide("软件配置.ini"))), "loaded") << "load " << load;
        for (size_t i = 0; i < std::size(values); ++i) {
            const WideText number = WideText::number(static_cast<int64_t>(i));
            const WideText text(values[i].text);
            settings.CurrentSection = u"创作主题";
            EXPECT_EQ(settings.GetText(u"组合框主标题.内容" + number, u"?"), text) << values[i].label;
            settings.CurrentSection = u"开始创作";
            EXPECT_EQ(settings.GetText(u"组合框创作要求.内容" + number, u"?"), text) << values[i].label;
            EXPECT_EQ(settings.GetValue(u"键", text, u"?"), number) << values[i].label;
            EXPECT_EQ(settings.GetValue(u"节" + text, text, u"?"), number) << values[i].label;
            // A long text keeps every unit but a zero one, which it leaves out.
            WideText longText = text;
            std::erase(longText, u'\0');
            settings.CurrentSection = u"长文本";
            EXPECT_EQ(settings.GetLongText(number, u"?"), longText) << values[i].label;
        }
        EXPECT_EQ(everything(settings), everything(stored)) << "load " << load;
        EXPECT_TRUE(copiesOf("软件配置.ini").empty()) << "load " << load;
        // What it read is what it holds: nothing to write.
        startCountingWrites();
        EXPECT_TRUE(settings.Save());
        EXPECT_EQ(writes_, 0) << "load " << load;
    }
}

// A file a version before the escape wrote, holding a text cut inside an emoji as it is: loaded
// whole, with no copy, its halves read as they are; the next save writes it in today's form, which
// loads whole as well and is not written again. A lone surrogate in a file that is not such a
// version's whole is damage, as it always was: nothing of it is taken, and it is copied.
TEST_F(FilesNotTakenIn, ALoneSurrogateAnEarlierVersionWroteLoadsWhole) {
    const std::u16string title = u"春天的标题\xD83D";
    const std::u16string earlier = u"[主界面]\r\n服务器地址=127.0.0.1:9\r\n[创作主题]\r\n组合框主标题.内容=" +
                                   title + u"\r\n[节\xDE00]\r\n键\xD83D=\xDE00值\r\n";
    put("s.ini", fileBytes(earlier));
    const auto holdsEveryValue = [&](const rg_KorvaneNeiCunPeiZhiJiLei& set) {
        return set.GetValue(u"主界面", u"服务器地址", u"?") == u"127.0.0.1:9" &&
               set.GetValue(u"创作主题", u"组合框主标题.内容", u"?") == title &&
               set.GetValue(u"节\xDE00", u"键\xD83D", u"?") == u"\xDE00值";
    };
    rg_KorvaneNeiCunPeiZhiJiLei set;
    EXPECT_STREQ(loadName(set.Load(wide("s.ini"))), "loaded");
    EXPECT_TRUE(holdsEveryValue(set)) << everything(set);
    EXPECT_TRUE(set.DamagedCopy.isEmpty());
    EXPECT_TRUE(copiesOf("s.ini").empty());
    ASSERT_TRUE(set.Save());
    EXPECT_EQ(
        read("s.ini"),
        fileBytes(
            u"[主界面]\r\n服务器地址=127.0.0.1:9\r\n[创作主题]\r\n组合框主标题.内容=春天的标题\uFDD0uD83D\r\n"
            u"[节\uFDD0uDE00]\r\n键\uFDD0uD83D=\uFDD0uDE00值\r\n"));
    rg_KorvaneNeiCunPeiZhiJiLei again;
    EXPECT_STREQ(loadName(again.Load(wide("s.ini"))), "loaded");
    EXPECT_TRUE(holdsEveryValue(again)) << everything(again);
    startCountingWrites();
    EXPECT_TRUE(again.Save());
    EXPECT_EQ(writes_, 0);
    hooks::SetFileWriteFault({});
    EXPECT_TRUE(copiesOf("s.ini").empty());

    // A byte lost before "付" shifts its bytes (D8 4E) into a high surrogate's place.
    std::string lostByte = fileBytes(u"[s]\r\nk=付款\r\n");
    lostByte.erase(lostByte.find(ToUtf16LeBytes(u"付")) - 1, 1);
    lostByte.pop_back();
    const struct {
        const char* label;
        std::string bytes;
    } damaged[] = {
        {"a line no version writes", fileBytes(earlier + u"这一行不是设置\r\n")},
        {"cut short after the half", fileBytes(u"[s]\r\nk=\xD83D")},
        {"a zero unit beside it",
         fileBytes(earlier + u"k=") + std::string(2, '\0') + ToUtf16LeBytes(u"\r\n")},
        {"LF lines", fileBytes(u"[s]\nk=\xD83D\n")},
        {"a lost byte", lostByte},
    };
    for (const auto& row : damaged) {
        fs::remove_all(root_);
        fs::create_directories(root_);
        put("s.ini", row.bytes);
        rg_KorvaneNeiCunPeiZhiJiLei loaded;
        EXPECT_STREQ(loadName(loaded.Load(wide("s.ini"))), "damaged") << row.label;
        EXPECT_EQ(everything(loaded), "") << row.label;
        const std::vector<fs::path> copies = copiesOf("s.ini");
        ASSERT_EQ(copies.size(), 1u) << row.label;
        EXPECT_EQ(read(copies[0].filename().string()), row.bytes) << row.label;
    }
}

// A damaged file the program does not rewrite (the user made it read-only) is found as it was at
// every start: copied and named at the first, and a later start finds that copy the newest holding
// these bytes and makes none. Other bytes are copied again, and later starts find that copy.
TEST_F(FilesNotTakenIn, AFileNobodyRewritesIsCopiedOnce) {
    const std::string stray = ToUtf8(u"[主界面]\n这一行不是设置\n" + usersText(u"\n"));
    const std::string noSection = ToUtf8(u"孤立的键=值\n");
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const struct {
        const char* label;
        std::string bytes;
        const char* load;
        const char* read;
    } rows[] = {
        {"a stray line", stray, "partly read", "yyyy"},
        {"the same file with another stray line", stray + ToUtf8(u"又一行\n"), "partly read", "yyyy"},
        {"no section", noSection, "damaged", "----"},
    };
    size_t copiesBefore = 0;
    for (const auto& row : rows) {
        if (fs::exists(at("s.ini")))
            fs::permissions(at("s.ini"), fs::perms::owner_write, fs::perm_options::add);
        put("s.ini", row.bytes);
        fs::permissions(at("s.ini"), readOnly);
        WideText firstCopy;
        for (int start = 1; start <= 3; ++start) {
            rg_KorvaneNeiCunPeiZhiJiLei set;
            EXPECT_STREQ(loadName(set.Load(wide("s.ini"))), row.load) << row.label << ", start " << start;
            EXPECT_EQ(valuesRead(set), row.read) << row.label << ", start " << start;
            EXPECT_EQ(set.DamagedCopyMadeBefore, start > 1) << row.label << ", start " << start;
            if (start == 1) firstCopy = set.DamagedCopy;
            EXPECT_EQ(set.DamagedCopy, firstCopy) << row.label << ", start " << start;
            set.SetValue(u"主界面", u"服务器地址", u"changed");
            EXPECT_FALSE(set.Save()) << row.label;
            EXPECT_TRUE(set.LeavesAsItIs(wide("s.ini"))) << row.label;
        }
        EXPECT_EQ(copiesOf("s.ini").size(), copiesBefore + 1) << row.label;
        copiesBefore = copiesOf("s.ini").size();
        EXPECT_EQ(read(fs::path(ToUtf8(firstCopy)).filename().string()), row.bytes) << row.label;
        EXPECT_EQ(read("s.ini"), row.bytes) << row.label;
    }
}

// The forms a sound file comes in load whole, with no copy.
TEST_F(FilesNotTakenIn, SoundFormsLoadWithoutACopy) {
    const std::string mark = "\xFF\xFE";
    const std::string utf8Mark = "\xEF\xBB\xBF";
    const struct {
        const char* label;
        std::string bytes;
    } rows[] = {
        {"ours: CRLF lines after the mark", mark + ToUtf16LeBytes(usersText())},
        {"UTF-16 with LF lines", mark + ToUtf16LeBytes(usersText(u"\n"))},
        {"UTF-16 with CR lines", mark + ToUtf16LeBytes(usersText(u"\r"))},
        {"UTF-16 without the mark", ToUtf16LeBytes(usersText())},
        {"UTF-8 with CRLF lines", ToUtf8(usersText())},
        {"UTF-8 with LF lines", ToUtf8(usersText(u"\n"))},
        {"UTF-8 after its mark", utf8Mark + ToUtf8(usersText(u"\n"))},
        {"blank lines and comments",
         ToUtf8(u"; 用户的说明\n\n# 另一条说明\n  \t\n" + usersText(u"\n") + u"\n  ; 结尾\n")},
    };
    for (const auto& row : rows) {
        fs::remove_all(root_);
        fs::create_directories(root_);
        put("s.ini", row.bytes);
        rg_KorvaneNeiCunPeiZhiJiLei set;
        EXPECT_STREQ(loadName(set.Load(wide("s.ini"))), "loaded") << row.label;
        EXPECT_EQ(valuesRead(set), "yyyy") << row.label;
        EXPECT_TRUE(set.DamagedCopy.isEmpty()) << row.label;
        EXPECT_TRUE(copiesOf("s.ini").empty()) << row.label;
        EXPECT_TRUE(set.Save()) << row.label;
        rg_KorvaneNeiCunPeiZhiJiLei again;
        EXPECT_STREQ(loadName(again.Load(wide("s.ini"))), "loaded") << row.label;
        EXPECT_EQ(valuesRead(again), "yyyy") << row.label;
    }
}

}  // namespace
