/*
 * Lists folder entries by wildcard patterns and moves, copies and writes files through
 * std::filesystem error_code overloads, so failures come back as false or a shorter listing rather
 * than exceptions. ListFolderEntries splits the patterns and runs listMatching once per pattern
 * over one shared set of seen names; listMatching filters each entry by kind, by MatchesWildcard
 * and, when asked, by that set. MoveFileReplacing chooses between renamePath, a folder merge
 * through copyFolderContent, and copyOneFile, with IsSameOrInside guarding the merge. Links met
 * inside a copied folder are copied as links.
 */
#include "util/files_and_folders.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "util/file_basics.h"
#include "util/path_helpers.h"
#include "util/safe_file_write.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"
#include "util/text_helpers.h"

namespace fs = std::filesystem;

namespace {

// After every 5000 appended names the listing calls ProcessPendingMessages, so pending messages
// are handled during long listings.
constexpr int kEntriesPerPump = 5000;
// Passed to result.Clear before a listing starts.
constexpr int kExpectedEntries = 2000;

// Matcher with one backtrack point: the last "*" seen remembers where in the name it began, and on
// a mismatch the star takes one more character and matching resumes after it. Example "ab.txt"
// against "*.txt": the star first takes nothing, "." fails on "a" and then on "b", so the star
// takes "ab", ".txt" matches and p reaches the pattern's end.
bool matchesPlain(std::u16string_view name, std::u16string_view pattern) {
    size_t n = 0, p = 0;
    size_t starAt = std::u16string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || toUpperAscii(pattern[p]) == toUpperAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::u16string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

enum class EntryKind { Files, Folders };

// Names starting with "." are this system's hidden entries; it has no "system" attribute.
bool isHidden(const WideText& name) {
    return name.startsWith(u".");
}

int32_t listMatching(const WideText& folder, const WideText& pattern, rg_KorvaneWenBenShuZuLei& result,
                     bool deduplicate, BytesHashSet& seenNames, EntryKind kind) {
    // A pattern may name a sub-folder ("sub/*.txt"); the names are still listed without it.
    WideText searchFolder = AddTrailingBackslash(folder);
    result.CommonPrefix = searchFolder;
    WideText namePattern = pattern;
    const int slash = pattern.lastIndexOf(u"/");
    if (slash >= 0) {
        searchFolder += pattern.left(slash + 1);
        namePattern = pattern.mid(slash + 1);
    }
    std::error_code ec;
    // Unreadable folders are skipped, and an open or iteration error ends the loop with what was
    // gathered; a missing folder lists nothing.
    fs::directory_iterator it(ToFsPath(searchFolder), fs::directory_options::skip_permission_denied, ec);
    int appended = 0;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const WideText name = FromFsPath(it->path().filename());
        std::error_code statusError;
        // is_directory follows links, so a link to a folder counts as a folder; a status error
        // reads as not a folder, and the entry is treated as a file.
        const bool isFolder = it->is_directory(statusError);
        if (kind == EntryKind::Files && isFolder) continue;
        if (kind == EntryKind::Folders && (!isFolder || isHidden(name))) continue;
        if (!MatchesWildcard(name, namePattern)) continue;
        // The set compares the exact name bytes, so names that differ only in case are both kept,
        // though matching ignores case.
        if (deduplicate && !seenNames.insert(ByteBuffer(name)).second) continue;
        result.Append(name);
        if (++appended % kEntriesPerPump == 0) ProcessPendingMessages();
    }
    // The count is of the whole result, earlier patterns included.
    return result.Count();
}

bool renamePath(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    // fs::rename replaces an existing target file.
    fs::rename(source, target, ec);
    if (!ec) return true;
    // Across file systems a file is copied and then removed, as a move between drives would.
    if (ec == std::errc::cross_device_link && fs::is_regular_file(fs::symlink_status(source, ec))) {
        if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec)) return false;
        return fs::remove(source, ec);
    }
    return false;
}

bool copyOneFile(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(source, ec);
    if (ec) return false;
    if (fs::is_symlink(status)) {
        // Links are copied as links, so a link loop cannot make the copy endless.
        if (fs::is_directory(fs::symlink_status(target, ec))) return false;
        fs::remove(target, ec);
        fs::copy_symlink(source, target, ec);
        return !ec;
    }
    return fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec) && !ec;
}

// Copies everything inside `source` into `target`, going on after a failure; true when all worked.
bool copyFolderContent(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    fs::directory_iterator it(source, ec);
    if (ec) return false;
    bool allCopied = true;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // An iteration error stops the whole copy at once, unlike a single entry's failure, which
        // lets the copy go on.
        if (ec) return false;
        const fs::path from = it->path();
        const fs::path to = target / from.filename();
        std::error_code statusError;
        // A link to a folder is not entered but copied as a link through copyOneFile.
        if (it->is_directory(statusError) && !it->is_symlink(statusError)) {
            // Its error is ignored because an already existing folder is fine; is_directory
            // decides.
            fs::create_directory(to, statusError);
            if (!fs::is_directory(to, statusError) || !copyFolderContent(from, to)) allCopied = false;
        } else if (!copyOneFile(from, to)) {
            allCopied = false;
        }
    }
    return allCopied && !ec;
}

}  // namespace

bool IsSameOrInside(const WideText& inner, const WideText& outer) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(ToFsPath(inner), ec);
    if (ec) return true;
    const fs::path b = fs::weakly_canonical(ToFsPath(outer), ec);
    if (ec) return true;
    auto ai = a.begin();
    // Compared part by part, so "/a/bc" is not inside "/a/b"; an empty part of outer, as a
    // trailing "/" gives, is skipped.
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

bool MatchesWildcard(const WideText& name, const WideText& pattern) {
    if (matchesPlain(name, pattern)) return true;
    // As on the desktop systems this program comes from, "x.*" also takes "x" without an extension.
    return pattern.endsWith(u".*") && !name.contains(u".") &&
           matchesPlain(name, std::u16string_view(pattern).substr(0, pattern.size() - 2));
}

int32_t ListFilesMatching(const WideText& folder, const WideText& pattern, rg_KorvaneWenBenShuZuLei& result,
                          bool deduplicate, BytesHashSet& seenNames) {
    return listMatching(folder, pattern, result, deduplicate, seenNames, EntryKind::Files);
}

int32_t ListFoldersMatching(const WideText& folder, const WideText& pattern, rg_KorvaneWenBenShuZuLei& result,
                            bool deduplicate, BytesHashSet& seenNames) {
    return listMatching(folder, pattern, result, deduplicate, seenNames, EntryKind::Folders);
}

int32_t ListFolderEntries(const WideText& folder, const WideText& patterns, rg_KorvaneWenBenShuZuLei& result,
                          int32_t folders) {
    TextArray pieces;
    SplitText(patterns, pieces, u"|", true, true);
    // The split runs before this check, but the result is only touched after it.
    if (folder.isEmpty()) return 0;
    result.Clear(kExpectedEntries);
    // A single pattern lists each name once anyway, so the set is only filled with two or more.
    const bool deduplicate = pieces.count() >= 2;
    BytesHashSet seenNames;
    for (const WideText& pattern : pieces) {
        if (folders != 0)
            ListFoldersMatching(folder, pattern, result, deduplicate, seenNames);
        else
            ListFilesMatching(folder, pattern, result, deduplicate, seenNames);
    }
    return result.Count();
}

bool WriteFileCreatingFolders(const WideText& path, const ByteBuffer& bytes) {
    if (path.isEmpty()) return false;
    // The second attempt is the very same call.
    return WriteFileSafely(path, bytes.view(), MissingFolders::Create) ||
           WriteFileSafely(path, bytes.view(), MissingFolders::Create);
}

bool MoveFileReplacing(const WideText& source, const WideText& target, bool removeSourceAnyway) {
    const fs::path from = ToFsPath(source);
    const fs::path to = ToFsPath(target);
    // PathExists follows links, so a target that is a dangling link is treated as missing and
    // renamed over.
    if (!PathExists(target)) return renamePath(from, to);
    std::error_code ec;
    if (fs::is_directory(to, ec)) {
        // Merging a folder into itself or into its own sub-folder would delete what it copied.
        if (IsSameOrInside(target, source)) return false;
        // A source that is not a folder gives copied false, so only removeSourceAnyway leads on to
        // the deletion.
        const bool copied = fs::is_directory(from, ec) && copyFolderContent(from, to);
        if (!copied && !removeSourceAnyway) return false;
        return DeleteFolderTree(source);
    }
    // Over an existing file a rename replaces it; when that fails, a copy followed by removing the
    // source is tried.
    if (renamePath(from, to)) return true;
    if (!copyOneFile(from, to)) return false;
    return fs::remove(from, ec);
}
