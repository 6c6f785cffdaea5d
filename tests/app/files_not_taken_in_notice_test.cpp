// What the start says about the stored files the settings could not take in: every file by its path,
// a damaged settings file's copy, and whether the values in use are the defaults or what read.
#include <gtest/gtest.h>

#include "app/program_texts.h"
#include "settings/settings_file.h"
#include "util/text_codec.h"

namespace {

TEST(FilesNotTakenInNotice, NamesEachFileAndWhatIsUsed) {
    const WideText path = u"/data/软件配置.ini";
    const WideText copy = u"/data/软件配置.ini.damaged-20261214-203015";
    const WideText article = u"/data/ini/[开始创作]文章内容";
    const struct {
        const char* label;
        SettingsLoad load;
        WideText copy;
        bool articleKept;
        std::vector<WideText> said;  // each in the notice; none when it is empty
        bool madeBefore = false;     // the copy an earlier start made and named
    } rows[] = {
        {"everything read", SettingsLoad::Loaded, {}, false, {}},
        {"a first start", SettingsLoad::Missing, {}, false, {}},
        {"damaged, copied", SettingsLoad::Damaged, copy, false, {path, copy, u"默认设置"}},
        {"damaged, no copy", SettingsLoad::Damaged, {}, false, {path, u"默认设置", u"不会写入"}},
        {"partly read, copied", SettingsLoad::PartlyRead, copy, false, {path, copy, u"能读取的设置"}},
        {"partly read, no copy", SettingsLoad::PartlyRead, {}, false, {path, u"能读取的设置", u"不会写入"}},
        {"unreadable", SettingsLoad::Unreadable, {}, false, {path, u"默认设置", u"不会写入"}},
        {"an unreadable article", SettingsLoad::Loaded, {}, true, {article, u"显示为空"}},
        {"both", SettingsLoad::PartlyRead, copy, true, {path, copy, article}},
        {"partly read, copied at an earlier start", SettingsLoad::PartlyRead, copy, false, {}, true},
        {"damaged, copied at an earlier start", SettingsLoad::Damaged, copy, false, {}, true},
        {"copied at an earlier start, and an unreadable article",
         SettingsLoad::PartlyRead,
         copy,
         true,
         {article},
         true},
    };
    for (const auto& row : rows) {
        rg_KorvaneNeiCunPeiZhiJiLei settings;
        settings.Path = path;
        settings.LastLoad = row.load;
        settings.DamagedCopy = row.copy;
        settings.DamagedCopyMadeBefore = row.madeBefore;
        if (row.load == SettingsLoad::Unreadable ||
            (row.copy.isEmpty() && row.load != SettingsLoad::Loaded && row.load != SettingsLoad::Missing))
            settings.KeptFiles.insert(path);
        if (row.articleKept) settings.KeptFiles.insert(article);
        const WideText notice = DescribeFilesNotTakenIn(settings);
        EXPECT_EQ(notice.isEmpty(), row.said.empty()) << row.label << ": " << ToUtf8(notice);
        for (const WideText& words : row.said)
            EXPECT_TRUE(notice.contains(words))
                << row.label << ": " << ToUtf8(words) << " in " << ToUtf8(notice);
        // A settings file kept as it is is named in its own paragraph, not again among the others.
        if (row.load == SettingsLoad::Unreadable) {
            EXPECT_EQ(notice.indexOf(path), notice.lastIndexOf(path)) << row.label;
        }
    }
}

}  // namespace
