#pragma once
#include "util/byte_buffer.h"
#include "util/wide_text.h"

namespace plat {

// Compiled-in resources by type and id: resources/<TYPE>/<id>.<ext> in the source tree,
// e.g. resources/RCDATA/500.svg, resources/BITMAP/550.png; the WAVE files are the signals (Sound).
[[nodiscard]] ByteBuffer ResourceBytes(const WideText& type, int id);
[[nodiscard]] bool ResourceExists(const WideText& type, int id);
// The Qt resource path of a resource ("" when missing), for the platform's own files.
[[nodiscard]] WideText ResourcePath(const WideText& type, int id);

}  // namespace plat
