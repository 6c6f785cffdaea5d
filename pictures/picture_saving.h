#pragma once
#include "util/byte_buffer.h"
#include "util/wide_text.h"

// The folder saved pictures go into: the data folder's "配图/" (trailing "/").
[[nodiscard]] WideText PictureFolder();

// The most bytes of one picture the program fetches or reads.
constexpr uint64_t PictureMaxBytes = 50ull * 1024 * 1024;

// A picture address the program may use: an http(s) address (scheme in any ASCII case), or the
// path of a regular file inside PictureFolder() once links are resolved. Anything else (other
// schemes, devices, paths outside the folder, a folder that cannot be resolved) is refused.
[[nodiscard]] bool IsUsablePictureAddress(const WideText& address);

// The bytes of a usable picture address: downloaded (within `timeoutMs`) or read from the picture
// folder, at most PictureMaxBytes. An unusable address, a failed download, an error page or a
// bigger picture give nothing; `tooLarge` (when given) tells a picture refused for its size. It
// blocks: call it on a worker thread.
[[nodiscard]] ByteBuffer LoadPictureBytes(const WideText& address, int32_t timeoutMs,
                                          bool* tooLarge = nullptr);

// True when a downloaded body is an error page rather than a picture: its text up to the first zero
// byte, read in the ANSI code page, holds "</" and no "</svg>" (ASCII case ignored).
[[nodiscard]] bool IsErrorPageBody(const ByteBuffer& bytes);

// Keeps a copy of a picture under PictureFolder() + engine name + "/" + the local date ("yyyymmdd")
// + "/" + name + ".png" (the extension whatever the format). Without bytes the address is
// downloaded first (35 s time-out, at most PictureMaxBytes) and an empty body or an error page gives
// false. An empty name
// takes the local time in Unix milliseconds; an existing file is never replaced: the name gets
// "_2", "_3", ... instead. On success the address becomes the saved file's path; on any failure it
// keeps its value. Safe on several worker threads at once.
//
// The AI state record's SavePicture(address, bytes, unused, name, engine name) is this function.
bool SavePictureToPictureFolder(WideText& address, const ByteBuffer& bytes, const WideText& name,
                                const WideText& engineName);
