/*
 * Holds the icon cache in one process-wide byte buffer. On first use the pack file is read, walked
 * record by record into an index from key bytes to image position, and cut after the last record
 * that fits. Each image that is not found is rendered and appended to the same buffer in the same
 * record layout, then indexed. RenderIconBitmap keeps a second map of decoded PNG bitmaps under
 * the same keys; loading any pack clears that map and resets the buffer.
 */
#include "widgets/icon_pack.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/resources.h"
#include "util/file_basics.h"
#include "widgets/window_helpers.h"

namespace {

struct IconPack {
    bool loaded = false;
    ByteBuffer bytes;
    // Key bytes -> (image offset, image length) of the first record with that key.
    std::unordered_map<std::string, std::pair<size_t, size_t>> index;
    // Counts every indexed record, also one whose key an earlier record already holds.
    int records = 0;
};

IconPack& pack() {
    // Created on the first call and shared by the whole process.
    static IconPack p;
    return p;
}

// Decoded icons by record key; emptied with the cache.
std::unordered_map<std::string, plat::Bitmap>& decodedIcons() {
    static std::unordered_map<std::string, plat::Bitmap> icons;
    return icons;
}

int32_t readInt32(const ByteBuffer& b, size_t at) {
    int32_t v;
    // memcpy reads the value in host byte order with no alignment need; callers keep at + 4 inside
    // the buffer.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::string keyBytes(int32_t hash, int32_t width, int32_t height, int32_t format, int32_t background) {
    ByteBuffer key;
    key.appendInt32(hash);
    key.appendInt32(width);
    key.appendInt32(height);
    key.appendInt32(format);
    // A background of 0 is left out, so a key is 16 bytes, or 20 with a background.
    if (background != 0) key.appendInt32(background);
    return key.toString();
}

// Whether encoded image bytes of the format start at `at`.
bool imageStartsAt(const ByteBuffer& b, size_t at, size_t length, int32_t format) {
    // Checked first, so an image running past the buffer never matches; a zero length matches any
    // format.
    if (at + length > b.size()) return false;
    if (length == 0) return true;
    const uint8_t* p = b.data() + at;
    if (format == IconFormatBmp) return length >= 2 && p[0] == 'B' && p[1] == 'M';
    // TGA header: no colour map, image type 2 or 10.
    if (format == IconFormatTga) return length >= 18 && p[1] == 0 && (p[2] == 2 || p[2] == 10);
    // Any format other than BMP and TGA is checked against the PNG signature.
    return length >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0;
}

// Whether a record can start at `at`: the end of the pack, or a length whose record fits.
bool recordFitsAt(const ByteBuffer& b, size_t at) {
    if (at == b.size()) return true;
    // 20 bytes is the smallest record: the length and a 16-byte key.
    if (at + 20 > b.size()) return false;
    const int32_t length = readInt32(b, at);
    return length >= 0 && at + 20 + static_cast<size_t>(length) <= b.size();
}

void addRecord(IconPack& p, size_t at, size_t keyLength, size_t imageLength) {
    // emplace keeps an existing entry, so the first record with a key wins.
    p.index.emplace(p.bytes.view().substr(at + 4, keyLength),
                    std::make_pair(at + 4 + keyLength, imageLength));
    ++p.records;
}

// Walks the records of a loaded pack. Whether a record carries a background is told by the image
// that follows its key; a record that does not fit (a partial last record) ends the pack there, so
// that records appended later stand at record boundaries.
void indexPack(IconPack& p) {
    size_t at = 0;
    const ByteBuffer& b = p.bytes;
    while (at + 20 <= b.size()) {
        const int32_t length = readInt32(b, at);
        if (length < 0) break;
        const int32_t format = readInt32(b, at + 16);
        const auto imageLength = static_cast<size_t>(length);
        const bool plain = imageStartsAt(b, at + 20, imageLength, format);
        // A zero background is never written, so a zero at offset 20 rules this reading out.
        const bool withBackground = at + 24 <= b.size() && readInt32(b, at + 20) != 0 &&
                                    imageStartsAt(b, at + 24, imageLength, format);
        if (!plain && !withBackground) break;
        size_t keyLength = plain ? 16 : 20;
        // Both readings possible: the one after which another record (or the end) follows.
        if (plain && withBackground && !recordFitsAt(b, at + 20 + imageLength) &&
            recordFitsAt(b, at + 24 + imageLength))
            keyLength = 20;
        addRecord(p, at, keyLength, imageLength);
        at += 4 + keyLength + imageLength;
    }
    // Cutting here makes appended records start right after the last good record.
    p.bytes.resize(at);
}

void loadPack(IconPack& p, const WideText& path) {
    decodedIcons().clear();
    p = IconPack{};
    // Set before reading, so the file is read only once, whatever the read returns.
    p.loaded = true;
    p.bytes = ReadFileBytes(path);
    indexPack(p);
}

IconPack& loadedPack() {
    IconPack& p = pack();
    // Every entry point loads the pack lazily through here.
    if (!p.loaded) loadPack(p, GetProgramFolder() + IconPackFileName);
    return p;
}

}  // namespace

const ByteBuffer& IconPackBuffer() {
    return loadedPack().bytes;
}
int IconPackRecordCount() {
    return loadedPack().records;
}
void ReloadIconPackForTesting(const WideText& packPath) {
    loadPack(pack(), packPath);
}

ByteBuffer IconCacheRecord::toBytes() const {
    ByteBuffer out;
    out.appendInt32(static_cast<int32_t>(image.size()));
    const std::string key = keyBytes(sourceHash, width, height, format, background);
    out.append(key.data(), key.size());
    out.append(image);
    return out;
}

ByteBuffer RenderIconImage(ByteBuffer& svgSource, int32_t resourceId, int32_t width, int32_t height,
                           int32_t format, int32_t background, int32_t noScale) {
    IconPack& p = loadedPack();
    // The resource bytes replace the caller's empty buffer, so the caller keeps them.
    if (svgSource.empty()) svgSource = plat::ResourceBytes(u"RCDATA", resourceId);
    // A source that stays empty hashes as 0.
    const int32_t hash = svgSource.empty() ? 0 : svgSource.hash31();
    // Scaling happens before the key is built, so keys hold pixel sizes.
    if (!noScale) {
        width = ScaleByDpi(width);
        height = ScaleByDpi(height);
    }
    const std::string key = keyBytes(hash, width, height, format, background);
    if (const auto it = p.index.find(key); it != p.index.end()) {
        const auto [offset, length] = it->second;
        // The caller gets a copy of the cached bytes.
        return ByteBuffer(p.bytes.data() + offset, length);
    }
    SvgDocument document;
    document.load(svgSource);
    ByteBuffer image = document.render(width, height, format, background);
    // Every render is cached, an empty image included, in the layout toBytes writes.
    const size_t at = p.bytes.size();
    p.bytes.appendInt32(static_cast<int32_t>(image.size()));
    p.bytes.append(key.data(), key.size());
    p.bytes.append(image);
    addRecord(p, at, key.size(), image.size());
    return image;
}

plat::Bitmap RenderIconBitmap(ByteBuffer& svgSource, int32_t width, int32_t height, int32_t background,
                              int32_t noScale) {
    // The key is built exactly as RenderIconImage builds it, scaled size and PNG included, so both
    // caches share keys; the unscaled size is passed on because RenderIconImage scales it itself.
    const int32_t hash = svgSource.empty() ? 0 : svgSource.hash31();
    const int32_t w = noScale ? width : ScaleByDpi(width);
    const int32_t h = noScale ? height : ScaleByDpi(height);
    const std::string key = keyBytes(hash, w, h, IconFormatPng, background);
    auto& icons = decodedIcons();
    if (const auto it = icons.find(key); it != icons.end()) return it->second;
    const ByteBuffer image = RenderIconImage(svgSource, 0, width, height, IconFormatPng, background, noScale);
    // emplace returns the stored bitmap, and the returned copy shares its pixels.
    return icons.emplace(key, plat::Bitmap::decode(image)).first->second;
}

ByteBuffer RenderResourceIcon(int32_t resourceId, int32_t width, int32_t height) {
    ByteBuffer source;
    // noScale 1 keeps the exact size; background 0 keeps the key at 16 bytes.
    return RenderIconImage(source, resourceId, width, height, IconFormatPng, 0, 1);
}
