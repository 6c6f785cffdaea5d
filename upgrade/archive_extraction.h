#pragma once
#include <cstdint>

#include "util/wide_text.h"

// Limits above which an upgrade archive is refused as a whole.
struct ArchiveLimits {
    uint64_t maxTotalBytes = uint64_t{1} << 30;
    int64_t maxEntries = 100'000;
};

enum class ArchiveCheck {
    Ok,
    Unreadable,   // not an archive the reader understands, or damaged
    UnsafeEntry,  // a link, device or other special entry
    Encrypted,
    UnsafeName,  // absolute, "..", backslash or empty
    TooLarge,    // more bytes or entries than the limits allow
    WriteFailed,
};

// The reader an archive gets, from its first bytes: RAR 5, RAR 4, or zip for everything else.
enum class ArchiveFormat { Rar5, Rar4, Zip };
[[nodiscard]] ArchiveFormat SniffArchiveFormat(const WideText& path);

// True for a relative name of "/"-separated segments without "..", backslash or empty name.
[[nodiscard]] bool IsSafeEntryName(const std::string& utf8Name);

// First pass: every header, without writing anything.
[[nodiscard]] ArchiveCheck CheckUpgradeArchive(const WideText& archivePath, const ArchiveLimits& limits = {});

// Both passes: the check, then the entries written into `folder` (created), files 0644 or 0755
// when the archive marks them executable, folders 0755, no owners, names taken as UTF-8. A failure
// deletes `folder` again.
ArchiveCheck ExtractUpgradeArchive(const WideText& archivePath, const WideText& folder,
                                   const ArchiveLimits& limits = {});
