/*
 * Turns a list of dropped paths into one block of text, with one entry per line.
 * CollectDroppedFiles reads the Ctrl key once and hands the paths to a DropCollector. The
 * collector stats each path: anything that is not a folder is appended, as its title or its full
 * path, and each folder is listed and its entries go back through the same collect loop. The
 * folder question is asked at the first folder only, and its answer governs every later folder of
 * that drop. Entered folders are remembered by device and inode, so the recursion ends.
 */
#include "widgets/dropped_files.h"

#include <sys/stat.h>

#include <set>
#include <utility>

#include "platform/input_events.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "util/file_basics.h"
#include "util/files_and_folders.h"
#include "util/path_helpers.h"

namespace {

// NotAsked holds until the first folder of a drop is met; after that the choice stays fixed for
// the rest of the drop.
enum class FolderChoice { NotAsked, FilesOnly, WholeTree, Skip };

class DropCollector {
public:
    DropCollector(const WideText& patterns, const plat::Window& owner, bool titles)
        : patterns_(patterns), owner_(owner), titles_(titles) {}

    void collect(const rg_KorvaneWenBenShuZuLei& paths) {
        // Grows the buffer by an allowance of 50 characters per path before appending; four paths
        // into an empty result reserve 200.
        result_.reserve(result_.size() + static_cast<size_t>(paths.Count()) * 50);
        for (int32_t i = 0; i < paths.Count(); ++i) collectOne(paths.Get(i));
    }

    WideText take() { return std::move(result_); }

private:
    void collectOne(const WideText& path) {
        struct stat info {};
        // A path whose stat fails is listed as a file and never entered.
        if (::stat(ToFsPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            collectFolder(path, info);
            return;
        }
        if (!result_.empty()) result_ += u"\r\n";
        result_ += titles_ ? FileTitleOfPath(path) : path;
    }

    void collectFolder(const WideText& folder, const struct stat& info) {
        if (choice_ == FolderChoice::NotAsked) {
            const int answer = ShowMessageBox(
                DroppedFolderQuestion, plat::message_box::YesNoCancel | plat::message_box::IconQuestion,
                InformationCaption, owner_);
            // Yes lists the folder's own files, No the whole tree, and Cancel or any other answer
            // skips this folder and every later folder of the drop.
            choice_ = answer == plat::message_box::IdYes  ? FolderChoice::FilesOnly
                      : answer == plat::message_box::IdNo ? FolderChoice::WholeTree
                                                          : FolderChoice::Skip;
        }
        if (choice_ == FolderChoice::Skip) return;
        // A folder reached again (a link back up the tree, or dropped twice) is not listed again.
        if (!entered_.insert({info.st_dev, info.st_ino}).second) return;
        rg_KorvaneWenBenShuZuLei entries;
        ListFolderEntries(folder, patterns_, entries, 0);
        collect(entries);
        // FilesOnly stops here. WholeTree also collects the second listing, and any folder in it
        // comes back through collectOne, so it recurses with the same answer and the same set of
        // entered folders.
        if (choice_ != FolderChoice::WholeTree) return;
        rg_KorvaneWenBenShuZuLei subFolders;
        ListFolderEntries(folder, u"*.*", subFolders, 1);
        collect(subFolders);
    }

    // These are references, so the patterns and owner must outlive the collector, as the
    // parameters of CollectDroppedFiles do.
    const WideText& patterns_;
    const plat::Window& owner_;
    const bool titles_;
    FolderChoice choice_ = FolderChoice::NotAsked;
    std::set<std::pair<dev_t, ino_t>> entered_;
    WideText result_;
};

}  // namespace

WideText CollectDroppedFiles(const rg_KorvaneWenBenShuZuLei& paths, const WideText& patterns,
                             const plat::Window& owner) {
    // Ctrl is read once, at collection time, and applies to every file of the drop.
    DropCollector collector(patterns, owner, IsKeyDown(plat::vk::Control) != 0);
    collector.collect(paths);
    return collector.take();
}
