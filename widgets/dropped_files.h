#pragma once
#include "platform/window.h"
#include "util/packed_text_array.h"
#include "util/wide_text.h"

// The text a drop of files and folders becomes: the collected entries joined by "\r\n". With Ctrl
// held each file is given by its title (name without folder and extension). Folders among the
// dropped paths raise one question per drop (files of the folder, of the whole tree, or none);
// files taken from folders must match one of the "|"-separated patterns. No folder is entered
// twice in one drop, so links that loop back end.
[[nodiscard]] WideText CollectDroppedFiles(const rg_KorvaneWenBenShuZuLei& paths, const WideText& patterns,
                                           const plat::Window& owner);

// The question asked when a drop holds folders (Yes, No and Cancel with the question icon).
inline const WideText DroppedFolderQuestion =
    u"你的拖放中存在目录，请选择操作：\r\n\r\n选【是】读取目录下的文件\r\n选【否】读取目录及子目录下文件\r\n"
    u"选【取消】忽略目录";
