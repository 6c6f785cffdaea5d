/*
 * Builds every path of one upgrade by plain concatenation from the program folder, own program
 * name, upgrade folder name, product and edition name, and the argument lists one upgrade step
 * passes to the next.
 */
#include "upgrade/upgrade_names.h"

#include "util/path_helpers.h"

WideText UpgradeMakerPrefix(const WideText& editionName) {
    return editionName.isEmpty() ? WideText(DefaultMakerPrefix) : editionName;
}

UpgradeNames MakeUpgradeNames(const WideText& programFolder, const WideText& ownProgramName,
                              const WideText& folderName, const WideText& productName,
                              const WideText& editionName) {
    UpgradeNames names;
    names.programFolder = programFolder;
    names.ownProgramName = ownProgramName;
    names.ownProgram = programFolder + ownProgramName;
    // An empty folder name stays empty, which makes the upgrade folder the program folder itself.
    const WideText folder = folderName.isEmpty() ? folderName : AddTrailingBackslash(folderName);
    names.upgradeFolder = programFolder + folder;
    // Example: folder "/p/" with name "up" gives upgradeFolder "/p/up/" and extractionFolder
    // "/p/up".
    names.extractionFolder = RemoveTrailingBackslash(names.upgradeFolder);
    names.archiveFile = programFolder + productName + u".rar";
    names.makerPrefix = UpgradeMakerPrefix(editionName);
    names.newProgramName = names.makerPrefix + MakerProductJoiner + productName + ProgramFileExtension;
    names.packagedFolder = names.upgradeFolder + names.makerPrefix + MakerProductJoiner + productName;
    names.upgradeCopy = programFolder + UpgradeCopyPrefix + ownProgramName;
    return names;
}

std::vector<WideText> UpgradeCommandLine(int mode, const WideText& path, const WideText& programName) {
    // Only mode 1 carries the program name; every other mode sends just its number and the path.
    if (mode == 1) return {u"1", path, programName};
    return {WideText::number(mode), path};
}
