/*
 * Keeps each slot in three parallel arrays, bitmaps, transparency and sources, which SetPicture
 * grows together; count is the bitmaps' size. SetPicture renders a slot's SVG through the icon
 * cache and decodes the PNG into its bitmap, and RerenderAll renders every slot again from its
 * stored source, updating the maximum size once at the end. equals compares bitmaps by their PNG
 * encoding. load fills a temporary group and takes it over only when the stream read everything.
 */
#include "widgets/picture_group.h"

#include <algorithm>

#include "platform/resources.h"
#include "widgets/icon_pack.h"

int32_t rg_KorvaneTuPianZu::SetPicture(int32_t index, int32_t resourceId, ByteBuffer& svgSource,
                                       int32_t width, int32_t height, int32_t noScale, int32_t noUpdate) {
    // Both sizes 0 is refused before the index is checked.
    if (width == 0 && height == 0) return -1;
    if (index < 0) return -1;
    // One size 0 takes the other: width 0 and height 24 give 24 x 24.
    if (width == 0) width = height;
    if (height == 0) height = width;
    // Example: index 5 in a two-slot group grows all three arrays to six, with empty slots 2 to 4.
    if (index >= count()) {
        bitmaps.resize(index + 1);
        transparency.resize(index + 1, 0);
        sources.resize(index + 1);
    }
    // Store-only path: the resource fills the caller's empty buffer, nothing is rendered and the
    // maximum size is not updated.
    if (width == -1 || height == -1) {
        if (svgSource.empty()) svgSource = plat::ResourceBytes(u"RCDATA", resourceId);
        sources[index] = svgSource;
        return index;
    }
    // Re-render path: the slot's own source is copied into the caller's buffer.
    if (resourceId == 0 && svgSource.empty()) {
        if (sources[index].empty()) return index;
        svgSource = sources[index];
    }
    const ByteBuffer image = RenderIconImage(svgSource, resourceId, width, height, IconFormatPng, 0, noScale);
    bitmaps[index] = plat::Bitmap::decode(image);
    // Each render resets the slot's transparency.
    transparency[index] = 0;
    sources[index] = svgSource;
    // noUpdate lets RerenderAll update the maximum size once instead of once per slot.
    if (!noUpdate) UpdateMaxSize();
    return index;
}

void rg_KorvaneTuPianZu::RerenderAll(int32_t width, int32_t height, int32_t noScale) {
    for (int32_t i = 0; i < count(); ++i) {
        // An empty buffer with resource 0 makes SetPicture take the slot's own source, so a slot
        // without a source is left as it is.
        ByteBuffer fresh;
        SetPicture(i, 0, fresh, width, height, noScale, 1);
    }
    UpdateMaxSize();
}

void rg_KorvaneTuPianZu::UpdateMaxSize() {
    // With a fixed width or height, the maximum equals that fixed value.
    maxWidth = 0;
    maxHeight = 0;
    for (int32_t i = 0; i < count(); ++i) {
        maxWidth = std::max(maxWidth, GetPictureWidth(i));
        maxHeight = std::max(maxHeight, GetPictureHeight(i));
    }
}

int32_t rg_KorvaneTuPianZu::GetPictureWidth(int32_t index) const {
    // A fixed size answers for any index, even one out of range.
    if (fixedWidth != 0) return fixedWidth;
    return index >= 0 && index < count() ? bitmaps[index].width() : 0;
}

int32_t rg_KorvaneTuPianZu::GetPictureHeight(int32_t index) const {
    if (fixedHeight != 0) return fixedHeight;
    return index >= 0 && index < count() ? bitmaps[index].height() : 0;
}

namespace {

ByteBuffer encoded(const plat::Bitmap& b) {
    return b.empty() ? ByteBuffer() : b.encode(plat::Bitmap::Format::Png);
}

}  // namespace

bool rg_KorvaneTuPianZu::equals(const ObjectBase& other) const {
    const auto* group = dynamic_cast<const rg_KorvaneTuPianZu*>(&other);
    // The other object must be of exactly this class; a derived class compares unequal.
    if (!group || &other.classDescriptor() != &descriptor()) return false;
    if (maxWidth != group->maxWidth || maxHeight != group->maxHeight || transparency != group->transparency ||
        fixedWidth != group->fixedWidth || fixedHeight != group->fixedHeight || sources != group->sources ||
        bitmaps.size() != group->bitmaps.size())
        return false;
    // Bitmaps are compared by their PNG bytes, not by identity.
    for (size_t i = 0; i < bitmaps.size(); ++i)
        if (encoded(bitmaps[i]) != encoded(group->bitmaps[i])) return false;
    return true;
}

std::unique_ptr<ObjectBase> rg_KorvaneTuPianZu::clone() const {
    return std::make_unique<rg_KorvaneTuPianZu>(*this);
}

bool rg_KorvaneTuPianZu::assignFrom(const ObjectBase& other) {
    const auto* group = dynamic_cast<const rg_KorvaneTuPianZu*>(&other);
    if (!group) return false;
    // Assigning a group to itself does nothing.
    if (group != this) *this = *group;
    return true;
}

void rg_KorvaneTuPianZu::resetToDefault() {
    *this = rg_KorvaneTuPianZu();
}

std::string rg_KorvaneTuPianZu::debugText() const {
    return std::string(className()) + "{maxWidth=" + std::to_string(maxWidth) +
           ", maxHeight=" + std::to_string(maxHeight) + ", slots=" + std::to_string(count()) +
           ", fixedWidth=" + std::to_string(fixedWidth) + ", fixedHeight=" + std::to_string(fixedHeight) +
           "}";
}

void rg_KorvaneTuPianZu::save(ObjectStream& stream) const {
    stream.writeInt32(maxWidth);
    stream.writeInt32(maxHeight);
    stream.writeInt32(count());
    for (const auto& b : bitmaps) stream.writeBytes(encoded(b));
    object_detail::saveValue(stream, transparency);
    stream.writeInt32(fixedWidth);
    stream.writeInt32(fixedHeight);
    stream.writeInt32(static_cast<int32_t>(sources.size()));
    for (const auto& s : sources) stream.writeBytes(s);
}

void rg_KorvaneTuPianZu::load(ObjectStream& stream) {
    // Read into a temporary, so a failed stream leaves this group unchanged.
    rg_KorvaneTuPianZu loaded;
    loaded.maxWidth = stream.readInt32();
    loaded.maxHeight = stream.readInt32();
    const int32_t bitmapCount = stream.readInt32();
    // The loop stops early once the stream fails.
    for (int32_t i = 0; i < bitmapCount && stream.ok(); ++i) {
        const ByteBuffer bytes = stream.readBytes();
        // Empty bytes give an empty bitmap, matching what save writes for one.
        loaded.bitmaps.push_back(bytes.empty() ? plat::Bitmap() : plat::Bitmap::decode(bytes));
    }
    object_detail::loadValue(stream, loaded.transparency);
    loaded.fixedWidth = stream.readInt32();
    loaded.fixedHeight = stream.readInt32();
    const int32_t sourceCount = stream.readInt32();
    for (int32_t i = 0; i < sourceCount && stream.ok(); ++i) loaded.sources.push_back(stream.readBytes());
    if (stream.ok()) *this = std::move(loaded);
}
