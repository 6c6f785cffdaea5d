#pragma once
#include <cstdint>

#include "util/wide_text.h"

// Set once the browser runtime was found or the user declined to get it; the check then passes.
inline int32_t RuntimeCheckDone = 0;

// The maker's web host (the folder of the info file "qxr.txt").
inline const WideText MakerWebHost = u"http://127.0.0.1:1993/";
// Where a branded edition sends users for the runtime: the distribution's package of it.
inline const WideText RuntimePackagePage = u"https://packages.debian.org/bookworm/libqt6webenginecore6-bin";

// 1: go on (the runtime is installed, or the user declined); 0: the user accepted to open the
// download page and the program must end. When Qt WebEngine is missing, the download page's
// address goes on the clipboard and the user is asked. Nothing is downloaded or started.
int32_t EnsureWebView2Runtime();
