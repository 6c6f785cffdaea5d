#pragma once
#include <vector>

#include "util/wide_text.h"

// The file and folder names of one upgrade, all derived from the program folder, the running
// program's own file name, the upgrade folder name, the product name and the edition name.
inline constexpr const char16_t* DefaultUpgradeFolderName = u"升级目录";
inline constexpr const char16_t* DefaultUpgradeProductName = u"Pellumor";
inline constexpr const char16_t* UpgradeCopyPrefix = u"升级自身_";
inline constexpr const char16_t* DefaultMakerPrefix = u"Korvane";
// Joins maker and product in the packaged program's name (U+00B7 MIDDLE DOT).
inline constexpr const char16_t* MakerProductJoiner = u"·";
// Program files carry no extension on this platform.
inline constexpr const char16_t* ProgramFileExtension = u"";

struct UpgradeNames {
    WideText programFolder;     // F, ending with "/"
    WideText ownProgramName;    // the running program's file name
    WideText ownProgram;        // F + own name
    WideText upgradeFolder;     // F + U, ending with "/"
    WideText extractionFolder;  // F + U without its final "/"
    WideText archiveFile;       // F + P + ".rar"
    WideText makerPrefix;       // the edition name, or "Korvane" without one
    WideText newProgramName;    // M + "·" + P
    WideText packagedFolder;    // F + U + M + "·" + P
    WideText upgradeCopy;       // F + "升级自身_" + own name
};

// The edition name when there is one, otherwise "Korvane".
[[nodiscard]] WideText UpgradeMakerPrefix(const WideText& editionName);

// `folderName` is the upgrade folder's name; a non-empty one gets its trailing "/" here.
[[nodiscard]] UpgradeNames MakeUpgradeNames(const WideText& programFolder, const WideText& ownProgramName,
                                            const WideText& folderName, const WideText& productName,
                                            const WideText& editionName);

// The arguments a step of the upgrade starts the next with, as an argument list (no quoting):
// mode 1 ["1", upgrade folder with its "/", program to start], mode 2 ["2", the upgrade copy's path].
[[nodiscard]] std::vector<WideText> UpgradeCommandLine(int mode, const WideText& path,
                                                       const WideText& programName = {});
