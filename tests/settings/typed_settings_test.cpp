#include "settings/typed_settings.h"

#include <limits>

#include "settings_test_support.h"
#include "support/folder_snapshot.h"
#include "util/folder_lock.h"

using TypedSettings = SettingsFolderTest;

TEST_F(TypedSettings, TextsKeepTheirLineBreaksAsRecordSeparators) {
    rg_KorvanePeiZhiLei settings;
    settings.Load(wide("软件配置.ini"));
    settings.CurrentSection = u"s";
    EXPECT_TRUE(settings.SetText(u"multi", u"a\r\nb"));
    EXPECT_TRUE(settings.SetText(u"lone", u"a\nb"));
    EXPECT_EQ(settings.GetValue(u"s", u"multi", u""), WideText(u"a\x1E"
                                                               u"b"));
    ASSERT_TRUE(settings.Save());
    // A lone line break is no line end of the file: written escaped.
    EXPECT_EQ(read("软件配置.ini"), fileBytes(u"[s]\r\nlone=a\uFDD0nb\r\nmulti=a\x1E"
                                              u"b\r\n"));

    rg_KorvanePeiZhiLei reread;
    reread.Load(wide("软件配置.ini"));
    reread.CurrentSection = u"s";
    EXPECT_EQ(reread.GetText(u"multi", u""), WideText(u"a\r\nb"));
    EXPECT_EQ(reread.GetText(u"lone", u""), WideText(u"a\nb"));
    EXPECT_EQ(reread.GetText(u"missing", u"x\x1Ey"), WideText(u"x\r\ny"));
    reread.CurrentSection = u"other";
    EXPECT_EQ(reread.GetText(u"multi", u"dflt"), WideText(u"dflt"));
}

TEST(TypedSettingsValues, IntegersParseLikeTheCLibrary) {
    struct Case {
        const char16_t* stored;
        int32_t expected;
    };
    const Case cases[] = {
        {u" 42", 42},
        {u"4x", 4},
        {u"x", 0},
        {u"-17", -17},
        {u"+5", 5},
        {u"\t\r\n 7", 7},
        {u"", 0},
        {u"- 3", 0},
        {u"007", 7},
        {u"2147483647", std::numeric_limits<int32_t>::max()},
        {u"2147483648", std::numeric_limits<int32_t>::max()},
        {u"-2147483648", std::numeric_limits<int32_t>::min()},
        {u"-99999999999999999999999", std::numeric_limits<int32_t>::min()},
        {u"99999999999999999999999", std::numeric_limits<int32_t>::max()},
    };
    rg_KorvanePeiZhiLei settings;
    settings.CurrentSection = u"n";
    for (const auto& c : cases) {
        settings.SetValue(u"n", u"k", c.stored);
        EXPECT_EQ(settings.GetInt(u"k", 99), c.expected) << ToUtf8(c.stored);
    }
    EXPECT_EQ(settings.GetInt(u"missing", -5), -5);
    settings.SetInt(u"k", -2147483647 - 1);
    EXPECT_EQ(settings.GetValue(u"n", u"k", u""), WideText(u"-2147483648"));
}

TEST(TypedSettingsValues, BooleansAreTrueOnlyFor真) {
    struct Case {
        const char16_t* stored;
        bool expected;
    };
    const Case cases[] = {{u"真", true},    {u"假", false}, {u"1", false},
                          {u"true", false}, {u"", false},   {u" 真", false}};
    rg_KorvanePeiZhiLei settings;
    settings.CurrentSection = u"b";
    for (const auto& c : cases) {
        settings.SetValue(u"b", u"k", c.stored);
        EXPECT_EQ(settings.GetBool(u"k", true), c.expected) << ToUtf8(c.stored);
    }
    EXPECT_TRUE(settings.GetBool(u"missing", true));
    EXPECT_FALSE(settings.GetBool(u"missing", false));
    settings.SetBool(u"t", true);
    settings.SetBool(u"f", false);
    EXPECT_EQ(settings.GetValue(u"b", u"t", u""), WideText(u"真"));
    EXPECT_EQ(settings.GetValue(u"b", u"f", u""), WideText(u"假"));
}

TEST_F(TypedSettings, LongValuesLiveInTheIniFolderBesideTheFile) {
    struct Case {
        const char* settingsFile;
        const char* longValueFile;
    };
    const Case cases[] = {
        {"软件配置.ini", "ini/[s]k"}, {"other.ini", "ini/other[s]k"}, {"sub/x.cfg", "sub/ini/x[s]k"}};
    for (const auto& c : cases) {
        rg_KorvanePeiZhiLei settings;
        settings.Load(wide(c.settingsFile));
        settings.CurrentSection = u"s";
        EXPECT_TRUE(settings.SetLongText(u"k", u"长文\r\n"));
        EXPECT_EQ(read(c.longValueFile), ToUtf16LeBytes(u"长文\r\n")) << c.settingsFile;
        EXPECT_EQ(settings.GetLongText(u"k", u"dflt"), WideText(u"长文\r\n"));
        EXPECT_FALSE(std::filesystem::exists(at(c.settingsFile)));  // long values need no Save
    }
}

TEST_F(TypedSettings, LongValueIsWrittenOnlyWhenItsContentChanged) {
    rg_KorvanePeiZhiLei settings;
    settings.Load(wide("软件配置.ini"));
    settings.CurrentSection = u"s";
    startCountingWrites();
    EXPECT_TRUE(settings.SetLongText(u"k", u"v"));
    EXPECT_TRUE(settings.SetLongText(u"k", u"v"));
    EXPECT_EQ(writes_, 1);
    // Contents whose 31-bit hashes are equal still differ.
    const WideText first(u"a\u0001"), second(u"a\u8001");
    ASSERT_EQ(ByteBuffer(first).hash31(), ByteBuffer(second).hash31());
    EXPECT_TRUE(settings.SetLongText(u"k", first));
    EXPECT_TRUE(settings.SetLongText(u"k", second));
    EXPECT_EQ(writes_, 3);
    EXPECT_EQ(read("ini/[s]k"), ToUtf16LeBytes(second));
    // The empty value is written every time.
    EXPECT_TRUE(settings.SetLongText(u"k", u""));
    EXPECT_TRUE(settings.SetLongText(u"k", u""));
    EXPECT_EQ(writes_, 5);
    EXPECT_EQ(read("ini/[s]k"), "");
    // The same key in another section is another file.
    settings.CurrentSection = u"t";
    EXPECT_TRUE(settings.SetLongText(u"k", u"v"));
    EXPECT_EQ(writes_, 6);
}

TEST_F(TypedSettings, ReadingALongValueRemembersWhatTheFileHolds) {
    put("ini/[s]stored", ToUtf16LeBytes(u"on disk"));
    put("ini/[s]empty", "");
    rg_KorvanePeiZhiLei settings;
    settings.Load(wide("软件配置.ini"));
    settings.CurrentSection = u"s";
    startCountingWrites();
    EXPECT_EQ(settings.GetLongText(u"stored", u"dflt"), WideText(u"on disk"));
    EXPECT_TRUE(settings.SetLongText(u"stored", u"on disk"));
    EXPECT_EQ(settings.GetLongText(u"empty", u"dflt"), WideText());
    EXPECT_EQ(settings.GetLongText(u"missing", u"dflt"), WideText(u"dflt"));
    EXPECT_TRUE(settings.SetLongText(u"missing", u"dflt"));
    EXPECT_EQ(writes_, 0);
    EXPECT_FALSE(std::filesystem::exists(at("ini/[s]missing")));
    EXPECT_EQ(settings.GetLongText(u"missing", u""), WideText());
    EXPECT_TRUE(settings.SetLongText(u"missing", u"now"));
    EXPECT_EQ(writes_, 1);
    EXPECT_EQ(settings.GetLongText(u"missing", u"dflt"), WideText(u"now"));
}

// A zero code unit in a long-value file (a damaged file) does not end the value: everything after
// it is read, and writing the value back keeps it whole. The program never writes one.
TEST_F(TypedSettings, ZeroCodeUnitsNeitherEndNorEnterALongValue) {
    const WideText tail(21'000, u'文');
    put("ini/[s]article", ToUtf16LeBytes(u"<p>前</p>") + std::string(2, '\0') + ToUtf16LeBytes(tail));
    rg_KorvanePeiZhiLei settings;
    settings.Load(wide("软件配置.ini"));
    settings.CurrentSection = u"s";
    const WideText value = settings.GetLongText(u"article", {});
    EXPECT_EQ(value, u"<p>前</p>" + tail);
    EXPECT_TRUE(settings.SetLongText(u"article", value));
    EXPECT_EQ(read("ini/[s]article"), ToUtf16LeBytes(u"<p>前</p>" + tail));

    EXPECT_TRUE(settings.SetLongText(u"other", WideText(u"a") + u'\0' + u"b"));
    EXPECT_EQ(read("ini/[s]other"), ToUtf16LeBytes(u"ab"));
}

// A long value that could not be written is written by the next call with the same value.
TEST_F(TypedSettings, FailedLongValueWriteIsRetried) {
    rg_KorvanePeiZhiLei settings;
    settings.Load(wide("软件配置.ini"));
    settings.CurrentSection = u"s";
    ASSERT_TRUE(settings.SetLongText(u"k", u"old"));
    hooks::SetFileWriteFault(
        [](hooks::FileWriteStage stage, const WideText&) { return stage == hooks::FileWriteStage::Write; });
    EXPECT_FALSE(settings.SetLongText(u"k", u"new"));
    EXPECT_EQ(read("ini/[s]k"), ToUtf16LeBytes(u"old"));
    hooks::SetFileWriteFault({});
    EXPECT_TRUE(settings.SetLongText(u"k", u"new"));
    EXPECT_EQ(read("ini/[s]k"), ToUtf16LeBytes(u"new"));
}

// Section and key become part of a file name; one that would reach outside the folder is refused.
TEST_F(TypedSettings, LongValueNamesCannotLeaveTheIniFolder) {
    rg_KorvanePeiZhiLei settings;
    settings.Load(wide("软件配置.ini"));
    settings.CurrentSection = u"s";
    EXPECT_FALSE(settings.SetLongText(u"/../../escaped", u"x"));
    EXPECT_EQ(settings.GetLongText(u"/../../escaped", u"dflt"), WideText(u"dflt"));
    settings.CurrentSection = u"a/b";
    EXPECT_FALSE(settings.SetLongText(u"k", u"x"));
    EXPECT_FALSE(std::filesystem::exists(at("escaped")));
    EXPECT_FALSE(std::filesystem::exists(at("ini")));
}

// The data folder removed while the program runs and another folder put under its path holding the
// very bytes this program read: nothing it holds counts as stored there. The settings and a long value
// unchanged since they were read are written, into the copy beside the path, and the other folder
// keeps every byte.
TEST_F(TypedSettings, UnchangedValuesAreWrittenWhereTheHeldFolderIsGone) {
    const std::string settingsBytes = fileBytes(u"[创作主题]\r\n组合框主标题.内容=标题\r\n");
    const std::string articleBytes = ToUtf16LeBytes(u"<p>文章</p>");
    put("data/软件配置.ini", settingsBytes);
    put("data/ini/[开始创作]文章内容", articleBytes);
    FolderLock lock;
    ASSERT_EQ(lock.Acquire(wide("data/")), FolderLock::Outcome::Held);
    lock.TakeWrites();
    rg_KorvanePeiZhiLei settings;
    settings.Load(wide("data/软件配置.ini"));
    settings.CurrentSection = u"开始创作";
    ASSERT_EQ(settings.GetLongText(u"文章内容", {}), WideText(u"<p>文章</p>"));

    std::filesystem::remove_all(at("data"));
    put("data/软件配置.ini", settingsBytes);
    put("data/ini/[开始创作]文章内容", articleBytes);
    const auto others = test_support::FolderSnapshot(at("data"));
    EXPECT_TRUE(settings.SetLongText(u"文章内容", u"<p>文章</p>"));
    EXPECT_TRUE(settings.Save({}));
    EXPECT_EQ(test_support::FolderSnapshot(at("data")), others);

    const WideText copy = FolderLock::WritesWentElsewhere();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(read(ToUtf8(copy).substr(root_.string().size() + 1) + "软件配置.ini"), settingsBytes);
    EXPECT_EQ(read(ToUtf8(copy).substr(root_.string().size() + 1) + "ini/[开始创作]文章内容"), articleBytes);
}
