#pragma once
#include "util/wide_text.h"

// What the workbench keeps in its data folder, which is the program folder unless
// QUORELLA_DATA_DIR names another: every name the program reads or writes there is here, and
// every reader takes it from here. The user's own: an upgrade that merges into the program folder
// never replaces any of it.

// The settings file, and beside it the copies of damaged ones (its name, this mark, a local time).
inline const WideText SettingsFileName = u"软件配置.ini";
inline const WideText DamagedSettingsCopyMark = u".damaged-";
// The start guard's stamp.
inline const WideText LastStartStampName = u"上次打开时间.time";
// The settings' long values (the article among them), saved pictures, the relay connection's logs,
// and the folder scripts/run.sh runs the relay service in (its picture store).
inline const WideText LongValuesFolderName = u"ini";
inline const WideText SavedPicturesFolderName = u"配图";
inline const WideText LogsFolderName = u"日志";
inline const WideText RelayFolderName = u"relay";
// A lock file a workbench may have left in the folder; the lock now lies on the folder itself, and
// the file is left where it is.
inline const WideText FolderLockFileName = u".quorella.lock";
// The user's Doubao access points, written by the user in the ANSI code page (creation/ai_record.h).
inline const WideText DoubaoAccessPointFileName = u"豆包接入点.txt";

// True for a name at the top of the data folder that holds the user's files or state.
[[nodiscard]] inline bool IsUsersDataFolderEntry(const WideText& name) {
    for (const WideText* own :
         {&SettingsFileName, &LastStartStampName, &LongValuesFolderName, &SavedPicturesFolderName,
          &LogsFolderName, &RelayFolderName, &FolderLockFileName, &DoubaoAccessPointFileName})
        if (name == *own) return true;
    return name.startsWith(SettingsFileName + DamagedSettingsCopyMark);
}
