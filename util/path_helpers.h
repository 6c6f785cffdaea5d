#pragma once
#include "util/wide_text.h"

// Path and address helpers. File paths use "/" on this platform; with the address flag the separator is
// "/" as well. All return a new text.

inline constexpr char16_t kPathSeparator = u'/';

// The path ending with the separator (the empty text gives the separator alone).
[[nodiscard]] WideText AddTrailingBackslash(const WideText& path);
// The path without a final separator.
[[nodiscard]] WideText RemoveTrailingBackslash(const WideText& path);
// The text before the last separator; empty when there is none.
[[nodiscard]] WideText FolderOfPath(const WideText& path, bool isAddress = false);
// The text after the last separator; the whole path when there is none.
[[nodiscard]] WideText FileNameOfPath(const WideText& path, bool isAddress = false);
// The file name before its last ".".
[[nodiscard]] WideText FileTitleOfPath(const WideText& path);
// The host: after the first "//" up to the next "/". withScheme keeps "scheme://" in front.
[[nodiscard]] WideText HostOfAddress(const WideText& address, bool withScheme = false);
// "//x" gets "https:" in front; then anything not starting with "http" (any case) gets "http://".
[[nodiscard]] WideText EnsureUrlScheme(const WideText& address);
