#pragma once
#include <cstdint>
#include <vector>

#include "util/globals.h"
#include "util/wide_text.h"

class rg_KorvaneNeiCunPeiZhiJiLei;

// The program's own wording: the disclaimer shown once, the sample reference document, the
// about text the banner shows and what the start says about the files it found.

// "免责声明：" and seven paragraphs, each after an empty line.
extern const WideText DisclaimerText;
// A sample news report (36 lines) that stands in the reference document of a first start.
extern const WideText SampleReferenceDocument;
// The credit, purpose, tutorial address, search hint, disclaimer, features, picture notes and usage
// notes, built from the web host's address.
[[nodiscard]] WideText BuildAboutText(const WideText& webHost);
// What a start says when it cannot lock the data folder `folder` and therefore ends; `problem` is
// the system's reason.
[[nodiscard]] WideText FolderNotLockedText(const WideText& folder, const WideText& problem);
// What the close says when the data folder was removed, moved or replaced while the program ran,
// so that what it saved is at `place` (a folder) rather than at the folder's path.
[[nodiscard]] WideText SavedElsewhereText(const WideText& place);
// What the close asks when the disk did not finish the running program's last write within
// `seconds`: the files (full paths) whose changes could not be written, and that closing loses them.
[[nodiscard]] WideText KeptWriteHangsText(const std::vector<WideText>& files, int64_t seconds);
// What a second start says when another workbench already works on the data folder `folder`.
[[nodiscard]] WideText FolderInUseText(const WideText& folder);
// For the user, once at the start: which stored files the settings could not take in (KeptFiles),
// where a damaged settings file was copied to, and that they are left as they are; and which
// folders beside the data folder hold the work of an earlier run whose folder was taken from it
// (`earlierCopies`, CopiesOfEarlierRuns). Empty when every file was read and no copy is named.
[[nodiscard]] WideText DescribeFilesNotTakenIn(const rg_KorvaneNeiCunPeiZhiJiLei& settings,
                                               const std::vector<WideText>& earlierCopies = {});
