#pragma once
#include <cstdint>

#include "platform/bitmap.h"
#include "util/byte_buffer.h"
#include "util/wide_text.h"
#include "widgets/svg_component.h"

// The process-wide cache of rendered icons. It starts with the records of the icon pack file
// "Korvane.svgs" in the program folder (read once, never written) and grows by one record per
// distinct request. A record: int32 image length, int32 source hash (the 31-bit buffer hash of the
// SVG bytes), int32 width, int32 height, int32 format, int32 background (only when not 0), then
// the image bytes; no header, no padding. Used on the UI thread only.
inline const WideText IconPackFileName = u"Korvane.svgs";

// The cache's bytes, loading the pack file on first use.
[[nodiscard]] const ByteBuffer& IconPackBuffer();
[[nodiscard]] int IconPackRecordCount();
// Drops the cache and loads the given pack file instead (tests and tools).
void ReloadIconPackForTesting(const WideText& packPath);

// The key and the image of one cache record.
struct IconCacheRecord {
    int32_t sourceHash = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    int32_t background = 0;
    ByteBuffer image;
    // The record's bytes exactly as they stand in a pack.
    [[nodiscard]] ByteBuffer toBytes() const;
};

// The encoded image of an SVG at a size (scaled by ScaleByDpi unless noScale), from the cache or
// rendered and cached. An empty source is first filled with the RCDATA resource `resourceId` (the
// caller keeps the bytes). Empty when the SVG cannot be rendered; a failed render is cached too.
[[nodiscard]] ByteBuffer RenderIconImage(ByteBuffer& svgSource, int32_t resourceId, int32_t width,
                                         int32_t height, int32_t format, int32_t background, int32_t noScale);
// RenderIconImage's PNG decoded, shared by every request with the same key: rows of buttons with
// one icon hold one picture (a Bitmap's copies share pixels until one of them changes).
[[nodiscard]] plat::Bitmap RenderIconBitmap(ByteBuffer& svgSource, int32_t width, int32_t height,
                                            int32_t background, int32_t noScale);
// A resource's SVG at exactly the given size as PNG on a transparent background.
[[nodiscard]] ByteBuffer RenderResourceIcon(int32_t resourceId, int32_t width, int32_t height);
