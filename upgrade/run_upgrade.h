#pragma once
#include <cstdint>
#include <vector>

#include "util/wide_text.h"

// Replaces the running program with the version at `downloadAddress` (a signed archive): ends
// other copies of this program, downloads and unpacks in the upgrade window, then starts the
// upgrade copy and ends the process with exit code 0 after the save hook ran. Returns 0 after
// every failure, once the user was told and a page was offered (or the copy could not be made).
int32_t RunUpgrade(const WideText& downloadAddress, const WideText& downloadPageAddress,
                   const WideText& homePageAddress, const WideText& productName);

// The start-up's hand-over to a step of a self-upgrade, with the process's arguments after the
// program path. Mode 1 (the upgrade copy) moves the unpacked files over the program folder and
// starts the new program; it returns true, and the process then ends without a window. Mode 2
// (the new program) deletes the upgrade copy and returns false, as does anything else.
bool HandleUpgradeCommandLine(const std::vector<WideText>& arguments);
bool HandleUpgradeCommandLine(int argc, const char* const* argv);
