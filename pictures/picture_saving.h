#pragma once
#include "util/byte_buffer.h"
#include "util/wide_text.h"

// The folder saved pictures go into: the data folder's "配图/" (trailing "/").
[[nodiscard]] WideText PictureFolder();

// True when a downloaded body is an error page rather than a picture: its text up to the first zero
// byte, read in the ANSI code page, holds "</" and no "</svg>" (ASCII case ignored).
[[nodiscard]] bool IsErrorPageBody(const ByteBuffer& bytes);

// Keeps a copy of a picture under PictureFolder() + engine name + "/" + the local date ("yyyymmdd")
// + "/" + name + ".png" (the extension whatever the format). Without bytes the address is
// downloaded first (35 s time-out) and an empty body or an error page gives false. An empty name
// takes the local time in Unix milliseconds; an existing file is never replaced: the name gets
// "_2", "_3", ... instead. On success the address becomes the saved file's path; on any failure it
// keeps its value. Safe on several worker threads at once.
//
// The AI state record's SavePicture(address, bytes, unused, name, engine name) is this function.
bool SavePictureToPictureFolder(WideText& address, const ByteBuffer& bytes, const WideText& name,
                                const WideText& engineName);
