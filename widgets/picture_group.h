#pragma once
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "util/containers.h"
#include "util/object_base.h"

// An indexed list of small pictures rendered from SVG: each slot keeps its SVG source and the
// bitmap rendered from it, so the whole group can be rendered again at another size.
class rg_KorvaneTuPianZu : public ObjectBase {
public:
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    std::vector<plat::Bitmap> bitmaps;
    IntArray transparency;    // per slot, for the owner's bitmap drawing; 0 after every render
    int32_t fixedWidth = 0;   // not 0: every slot counts as this wide
    int32_t fixedHeight = 0;  // not 0: every slot counts as this high
    ValueArray<ByteBuffer> sources;

    // Renders the SVG (or the resource when the source is empty) into slot `index`, growing the
    // group as needed; returns the index, or -1 when width and height are both 0. A width or height
    // of -1 only stores the source. An empty source with resource id 0 re-renders the slot's own
    // source (an empty slot stays as it is).
    int32_t SetPicture(int32_t index, int32_t resourceId, ByteBuffer& svgSource, int32_t width,
                       int32_t height, int32_t noScale, int32_t noUpdate);
    void RerenderAll(int32_t width, int32_t height, int32_t noScale);
    void UpdateMaxSize();
    [[nodiscard]] int32_t GetPictureWidth(int32_t index) const;
    [[nodiscard]] int32_t GetPictureHeight(int32_t index) const;
    [[nodiscard]] int32_t count() const { return static_cast<int32_t>(bitmaps.size()); }

    // Bitmaps are written as PNG bytes (empty for an empty bitmap).
    QUORELLA_HAND_WRITTEN_OBJECT(rg_KorvaneTuPianZu)
};
