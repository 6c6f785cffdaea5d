// A settings file or long value that nobody may write is kept as it is.
#include <sys/stat.h>

#include "settings/typed_settings.h"
#include "settings_test_support.h"

using WriteProtection = SettingsFolderTest;

TEST_F(WriteProtection, FrozenFilesAreKeptAndWritableOnesWritten) {
    put("软件配置.ini", fileBytes(u"[s]\r\nk=old\r\n"));
    put("ini/[s]long", ToUtf16LeBytes(u"old"));
    struct Case {
        mode_t mode;
        bool written;
    };
    for (const Case c : {Case{0444, false}, Case{0400, false}, Case{0644, true}, Case{0200, true}}) {
        ::chmod(at("软件配置.ini").c_str(), c.mode);
        ::chmod(at("ini/[s]long").c_str(), c.mode);
        rg_KorvanePeiZhiLei settings;
        settings.Load(wide("软件配置.ini"));
        settings.CurrentSection = u"s";
        settings.SetText(u"k", u"new");
        EXPECT_EQ(settings.Save(), c.written) << c.mode;
        EXPECT_EQ(settings.SetLongText(u"long", u"new"), c.written) << c.mode;
        ::chmod(at("软件配置.ini").c_str(), 0644);
        ::chmod(at("ini/[s]long").c_str(), 0644);
        EXPECT_EQ(read("软件配置.ini"), fileBytes(c.written ? u"[s]\r\nk=new\r\n" : u"[s]\r\nk=old\r\n"))
            << c.mode;
        EXPECT_EQ(read("ini/[s]long"), ToUtf16LeBytes(c.written ? u"new" : u"old")) << c.mode;
        put("软件配置.ini", fileBytes(u"[s]\r\nk=old\r\n"));
        put("ini/[s]long", ToUtf16LeBytes(u"old"));
    }
    // A set that was never loaded has no folder for long values.
    rg_KorvanePeiZhiLei unloaded;
    unloaded.CurrentSection = u"s";
    EXPECT_EQ(unloaded.LongValuePath(u"long"), WideText());
    EXPECT_FALSE(unloaded.SetLongText(u"long", u"x"));
    EXPECT_EQ(unloaded.GetLongText(u"long", u"dflt"), u"dflt");
}
