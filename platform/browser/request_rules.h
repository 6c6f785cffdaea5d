#pragma once
#include <string>

#include "util/wide_text.h"

namespace plat {

// What a page asks to load, as the browser reports it.
enum class RequestKind {
    Page,    // the main frame
    Frame,   // a sub-frame (iframe, frame)
    Object,  // object, embed, plug-in data
    Script,  // scripts and workers
    Style,   // style sheets
    Image,   // img and CSS images, icons
    Font,
    Media,  // audio, video, tracks
    Fetch,  // fetch, XHR
    Other,  // pings, reports, prefetches, whatever else
};

enum class RequestDecision { Allow, Refuse };

// The two local folders a page may load from; either may be empty (then nothing local is allowed
// from it).
struct RequestFolders {
    WideText pageFolder;     // the page's own files: every kind a page needs, never frames or objects
    WideText pictureFolder;  // local pictures: images only
};

// Decides one request of a page by its kind and its address (absolute, as the browser resolved
// it). Allowed: pictures (images) at http(s) and data addresses; the page's own files inside
// `pageFolder`; images inside `pictureFolder`. A local address counts only as a regular file whose
// resolved path (links followed, no ".." left) lies inside the folder; "file://localhost/" is the
// local host. Everything else is refused: frames, objects, media and fetches of any local path,
// every non-picture request to the network, other schemes. It looks at the file system (never
// opening the file), so a named pipe or a device is refused without blocking.
[[nodiscard]] RequestDecision DecideRequest(RequestKind kind, const WideText& address,
                                            const RequestFolders& folders);

}  // namespace plat
