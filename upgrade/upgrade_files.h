#pragma once
#include <functional>
#include <vector>

#include "util/wide_text.h"

// File moves of the upgrade. A file is never truncated in place (a running program's file cannot
// be): the new content is written beside its target and renamed over it.

// Moves one file over `target` (replacing it); across file systems through a copy beside the target.
bool ReplaceFileWith(const WideText& source, const WideText& target);

// Moves everything inside `source` into the folder `target` (created when missing), replacing
// files of the same name, then deletes `source` whatever happened. True when every entry arrived.
// An entry at the top of `source` whose name `leftAsItIs` takes is not moved: what `target` holds
// under that name stays as it is, and the entry goes with `source`; its name is added to `dropped`.
bool MergeFolderInto(const WideText& source, const WideText& target,
                     const std::function<bool(const WideText& name)>& leftAsItIs = {},
                     std::vector<WideText>* dropped = nullptr);

// Copies a file to `target` with mode 0755, replacing a file there; false when the target's folder
// is missing or the copy failed (nothing is left at the target then).
bool CopyExecutableFile(const WideText& source, const WideText& target);
