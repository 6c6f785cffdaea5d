#pragma once
#include "platform/bitmap.h"
#include "util/byte_buffer.h"

namespace plat {

// Renders an SVG document at width x height onto fully transparent pixels; empty when it does not
// parse. Callers that want a background composite it themselves.
[[nodiscard]] Bitmap RenderSvgOnTransparent(const ByteBuffer& svg, int width, int height);

}  // namespace plat
