/*
 * Checks and then unpacks an upgrade archive with libarchive, in two passes. The reader is RAR 5,
 * RAR 4 or zip, chosen from the file's first bytes. CheckUpgradeArchive reads every header and
 * writes nothing. It refuses links and special entries, encrypted entries, unsafe names, and
 * archives over the entry or declared byte limits. ExtractUpgradeArchive runs that check, creates
 * the target folder, and only then lets writeEntries reopen the archive and write it from inside
 * that folder. The second pass repeats the entry checks, counts the bytes really written against
 * the same limit, and sets permissions and ownership. Both passes run under a thread-local C.UTF-8
 * character type, and a failed second pass deletes the folder again.
 */
#include "upgrade/archive_extraction.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "util/file_basics.h"
#include "util/text_codec.h"

namespace {

using ReadArchive = std::unique_ptr<archive, decltype(&archive_read_free)>;
using WriteArchive = std::unique_ptr<archive, decltype(&archive_write_free)>;

// SniffArchiveFormat compares only the first 8 and 7 bytes of these, so the literal's own
// terminator is never part of a match.
constexpr char Rar5Signature[] = "Rar!\x1A\x07\x01\x00";
constexpr char Rar4Signature[] = "Rar!\x1A\x07\x00";

// Returns an empty reader when allocation or opening fails; only the format named by the first
// bytes is enabled, so a zip file is never read as RAR, nor the reverse.
ReadArchive openReader(const WideText& path) {
    ReadArchive reader(archive_read_new(), &archive_read_free);
    if (!reader) return reader;
    switch (SniffArchiveFormat(path)) {
        case ArchiveFormat::Rar5:
            archive_read_support_format_rar5(reader.get());
            break;
        case ArchiveFormat::Rar4:
            archive_read_support_format_rar(reader.get());
            // Names without the Unicode flag are taken as UTF-8, whatever the locale.
            archive_read_set_format_option(reader.get(), "rar", "hdrcharset", "UTF-8");
            break;
        case ArchiveFormat::Zip:
            archive_read_support_format_zip(reader.get());
            archive_read_set_format_option(reader.get(), "zip", "hdrcharset", "UTF-8");
            break;
    }
    const std::string native = ToFsPath(path).string();
    // The file is read in 64 KiB blocks; on failure the reader is freed and a null reader is
    // returned.
    if (archive_read_open_filename(reader.get(), native.c_str(), 64 * 1024) != ARCHIVE_OK) reader.reset();
    return reader;
}

// The entry's name as UTF-8; empty when it has none or it cannot be converted.
std::string entryName(archive_entry* entry) {
    const char* name = archive_entry_pathname_utf8(entry);
    return name ? std::string(name) : std::string();
}

// The order decides which refusal wins: type and links first, then encryption, then the name. A
// hard link can carry a regular file type, which is why it has its own test.
ArchiveCheck checkEntry(archive_entry* entry) {
    const mode_t type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR) return ArchiveCheck::UnsafeEntry;
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry)) return ArchiveCheck::UnsafeEntry;
    if (archive_entry_is_encrypted(entry)) return ArchiveCheck::Encrypted;
    if (!IsSafeEntryName(entryName(entry))) return ArchiveCheck::UnsafeName;
    return ArchiveCheck::Ok;
}

// Names reach libarchive and the file system as UTF-8 whatever the user's locale: the calling
// thread uses the C.UTF-8 character type while an archive is read or written.
class Utf8LocaleScope {
public:
    // If C.UTF-8 cannot be created, the thread keeps its locale and the destructor does nothing.
    Utf8LocaleScope() : locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
        if (locale_) previous_ = ::uselocale(locale_);
    }
    ~Utf8LocaleScope() {
        if (!locale_) return;
        ::uselocale(previous_);
        ::freelocale(locale_);
    }
    Utf8LocaleScope(const Utf8LocaleScope&) = delete;
    Utf8LocaleScope& operator=(const Utf8LocaleScope&) = delete;

private:
    locale_t locale_;
    // The value used when uselocale is never called.
    locale_t previous_ = LC_GLOBAL_LOCALE;
};

// Changes the working folder for the extraction and back, so that the entries are written by
// relative names, which libarchive's secure flags can check. Every other path of the program is
// absolute, so nothing else notices.
class WorkingFolderScope {
public:
    // Holds a descriptor on the current folder so it can return with fchdir; if that open or the
    // chdir fails, entered() is false and the destructor only closes what was opened.
    explicit WorkingFolderScope(const WideText& folder) : previous_(::open(".", O_RDONLY | O_DIRECTORY)) {
        entered_ = previous_ >= 0 && ::chdir(ToFsPath(folder).c_str()) == 0;
    }
    ~WorkingFolderScope() {
        if (previous_ < 0) return;
        if (entered_) (void)::fchdir(previous_);
        ::close(previous_);
    }
    WorkingFolderScope(const WorkingFolderScope&) = delete;
    WorkingFolderScope& operator=(const WorkingFolderScope&) = delete;
    [[nodiscard]] bool entered() const { return entered_; }

private:
    int previous_;
    bool entered_ = false;
};

// The second pass, with a freshly opened reader; the caller has already made the target the
// working folder.
ArchiveCheck writeEntries(const WideText& archivePath, const ArchiveLimits& limits) {
    ReadArchive reader = openReader(archivePath);
    if (!reader) return ArchiveCheck::Unreadable;
    WriteArchive writer(archive_write_disk_new(), &archive_write_free);
    if (!writer) return ArchiveCheck::WriteFailed;
    // PERM applies the permissions set below; the secure flags make the disk writer refuse names
    // with "..", writing through symlinks, and absolute paths.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
    uint64_t totalBytes = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return ArchiveCheck::Unreadable;
        // Checked again: the second reading must not differ from the first.
        const ArchiveCheck check = checkEntry(entry);
        if (check != ArchiveCheck::Ok) return check;
        const bool folder = archive_entry_filetype(entry) == AE_IFDIR;
        // e.g. mode 0700 has 0100 set and becomes 0755, while 0600 becomes 0644; folders always
        // get 0755.
        const bool executable = (archive_entry_perm(entry) & 0111) != 0;
        // The name is set as bytes, so no locale conversion can change it.
        archive_entry_copy_pathname(entry, entryName(entry).c_str());
        archive_entry_set_perm(entry, folder || executable ? 0755 : 0644);
        // Owner and group become the running user's, and the names are cleared so they are not
        // used to look owners up.
        archive_entry_set_uid(entry, ::getuid());
        archive_entry_set_gid(entry, ::getgid());
        archive_entry_set_uname(entry, nullptr);
        archive_entry_set_gname(entry, nullptr);
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) return ArchiveCheck::WriteFailed;
        if (!folder) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                // Data is copied block by block with its offset, so the gaps of a sparse entry
                // stay in their places.
                const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
                if (read == ARCHIVE_EOF) break;
                if (read != ARCHIVE_OK && read != ARCHIVE_WARN) return ArchiveCheck::Unreadable;
                // Declared sizes can lie; the bytes actually written count.
                totalBytes += size;
                // With the 1 GiB default, a block that lifts the sum from 1,073,741,800 past
                // 1,073,741,824 stops the extraction before that block is written.
                if (totalBytes > limits.maxTotalBytes) return ArchiveCheck::TooLarge;
                if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                    return ArchiveCheck::WriteFailed;
            }
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) return ArchiveCheck::WriteFailed;
    }
    // Closing flushes what the disk writer still holds; a failure there counts like any other
    // write failure.
    if (archive_write_close(writer.get()) != ARCHIVE_OK) return ArchiveCheck::WriteFailed;
    return ArchiveCheck::Ok;
}

}  // namespace

// A missing file or one shorter than seven bytes falls through to Zip, and opening the reader then
// decides.
ArchiveFormat SniffArchiveFormat(const WideText& path) {
    char head[8] = {};
    std::ifstream file(ToFsPath(path), std::ios::binary);
    file.read(head, sizeof head);
    const auto got = static_cast<size_t>(file.gcount());
    if (got >= 8 && std::memcmp(head, Rar5Signature, 8) == 0) return ArchiveFormat::Rar5;
    if (got >= 7 && std::memcmp(head, Rar4Signature, 7) == 0) return ArchiveFormat::Rar4;
    return ArchiveFormat::Zip;
}

// Splits on '/' and rejects any segment that equals "..": "a/../b" fails at its second segment,
// while "a..b" and "./a" pass.
bool IsSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    if (name.find('\0') != std::string::npos) return false;
    size_t start = 0;
    // Using <= lets the segment after a trailing '/' be checked too; start = size + 1 ends the
    // loop.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Sets up its own locale scope; ExtractUpgradeArchive calls it before it opens a scope of its own.
ArchiveCheck CheckUpgradeArchive(const WideText& archivePath, const ArchiveLimits& limits) {
    Utf8LocaleScope utf8;
    ReadArchive reader = openReader(archivePath);
    if (!reader) return ArchiveCheck::Unreadable;
    uint64_t declaredBytes = 0;
    int64_t entries = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return ArchiveCheck::Unreadable;
        // With the default of 100,000, the 100,001st header fails the check.
        if (++entries > limits.maxEntries) return ArchiveCheck::TooLarge;
        const ArchiveCheck check = checkEntry(entry);
        if (check != ArchiveCheck::Ok) return check;
        // Entries without a set size add nothing here; writeEntries limits them by the bytes
        // actually written.
        if (archive_entry_size_is_set(entry)) {
            const la_int64_t size = archive_entry_size(entry);
            if (size < 0) return ArchiveCheck::Unreadable;
            declaredBytes += static_cast<uint64_t>(size);
            if (declaredBytes > limits.maxTotalBytes) return ArchiveCheck::TooLarge;
        }
    }
    // A damaged file can read as an archive without entries; that is no upgrade either.
    if (entries == 0) return ArchiveCheck::Unreadable;
    return ArchiveCheck::Ok;
}

ArchiveCheck ExtractUpgradeArchive(const WideText& archivePath, const WideText& folder,
                                   const ArchiveLimits& limits) {
    // The whole first pass runs before anything is created on disk.
    ArchiveCheck result = CheckUpgradeArchive(archivePath, limits);
    if (result != ArchiveCheck::Ok) return result;
    if (!CreateFolderPath(folder)) return ArchiveCheck::WriteFailed;
    {
        Utf8LocaleScope utf8;
        WorkingFolderScope scope(folder);
        result = scope.entered() ? writeEntries(archivePath, limits) : ArchiveCheck::WriteFailed;
    }
    // Any failure of the second pass, including a folder that could not be entered, removes the
    // partly written folder.
    if (result != ArchiveCheck::Ok) DeleteFolderTree(folder);
    return result;
}
