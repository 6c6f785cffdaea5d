#pragma once
#include <cstdint>

#include "util/byte_buffer.h"
#include "util/containers.h"
#include "util/packed_text_array.h"
#include "util/wide_text.h"

// Lists the files (folders 0) or the sub-folders (folders non-zero) of a folder whose names match any
// of the "|"-separated wildcard patterns. The result is cleared first and its prefix set to the
// folder, so that its elements read as full paths; with several patterns a name is listed once.
// Returns the element count. An empty folder text returns 0 and leaves the result untouched.
// Hidden folders (names starting with ".") are never listed as folders; hidden files are listed.
int32_t ListFolderEntries(const WideText& folder, const WideText& patterns, rg_KorvaneWenBenShuZuLei& result,
                          int32_t folders);
// One pattern of the listing; they append to the result and return its element count.
int32_t ListFilesMatching(const WideText& folder, const WideText& pattern, rg_KorvaneWenBenShuZuLei& result,
                          bool deduplicate, BytesHashSet& seenNames);
int32_t ListFoldersMatching(const WideText& folder, const WideText& pattern, rg_KorvaneWenBenShuZuLei& result,
                            bool deduplicate, BytesHashSet& seenNames);

// Wildcard match as the listing does it: "*" any run, "?" one character, ASCII case ignored, and a
// pattern ending in ".*" also matches a name without that dot ("*.*" matches "README").
[[nodiscard]] bool MatchesWildcard(const WideText& name, const WideText& pattern);

// Writes the bytes, creating missing folders first, and tries once more when the first attempt
// fails. The previous content stays until the new content is completely on disk.
bool WriteFileCreatingFolders(const WideText& path, const ByteBuffer& bytes);

// True when `inner` is `outer` or lies inside it, both taken with links resolved. A path that
// cannot be resolved counts as inside, so that a copy or move that might recurse into itself is
// refused rather than run.
[[nodiscard]] bool IsSameOrInside(const WideText& inner, const WideText& outer);

// Moves a file or folder to a target that may exist. Into an existing folder the source folder's
// content is copied (existing files replaced) and the source deleted when every copy worked or
// `removeSourceAnyway` is set; over an existing file the source replaces it.
bool MoveFileReplacing(const WideText& source, const WideText& target, bool removeSourceAnyway);
