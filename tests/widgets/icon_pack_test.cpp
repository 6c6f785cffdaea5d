#include "widgets/icon_pack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/resources.h"
#include "util/text_codec.h"
#include "widgets/window_helpers.h"

namespace {

const char kSquare[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
    R"(<rect x="3" y="3" width="4" height="4" fill="#FF0000"/></svg>)";

ByteBuffer svg(const char* text) {
    return ByteBuffer(std::string_view(text));
}

// Each test starts from an empty cache (no pack file) at display factor 1.
class IconPack : public ::testing::Test {
protected:
    void SetUp() override {
        ReloadIconPackForTesting(u"/nonexistent/Korvane.svgs");
        setFactor(1.0);
    }
    void TearDown() override { setFactor(1.0); }
    static void setFactor(double factor) {
        plat::SetDpiScaleForTesting(factor);
        ResetScaleByDpiForTesting();
    }
    std::filesystem::path tempPack(const ByteBuffer& bytes) {
        const auto path =
            std::filesystem::temp_directory_path() /
            ("icon_pack_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".svgs");
        EXPECT_TRUE(bytes.writeToFile(path.string()));
        paths_.push_back(path);
        return path;
    }
    ~IconPack() override {
        for (const auto& p : paths_) std::filesystem::remove(p);
    }

private:
    std::vector<std::filesystem::path> paths_;
};

}  // namespace

// Sizes are scaled by the display factor unless told not to, and the scaled size is the key.
TEST_F(IconPack, ScalesByDisplayFactorUnlessNoScale) {
    setFactor(1.5);
    ByteBuffer source = svg(kSquare);
    const ByteBuffer scaled = RenderIconImage(source, 0, 16, 16, IconFormatPng, 0, 0);
    const plat::Bitmap big = plat::Bitmap::decode(scaled);
    EXPECT_EQ(big.width(), 24);
    EXPECT_EQ(big.height(), 24);
    const ByteBuffer exact = RenderIconImage(source, 0, 16, 16, IconFormatPng, 0, 1);
    EXPECT_EQ(plat::Bitmap::decode(exact).width(), 16);
    EXPECT_EQ(IconPackRecordCount(), 2);
    // The first record's key holds 24 x 24.
    const ByteBuffer& pack = IconPackBuffer();
    int32_t width, height;
    std::memcpy(&width, pack.data() + 8, 4);
    std::memcpy(&height, pack.data() + 12, 4);
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 24);
}

// A repeated request is served from the cache: identical bytes, no new record.
TEST_F(IconPack, SecondRequestComesFromCache) {
    ByteBuffer source = svg(kSquare);
    const ByteBuffer first = RenderIconImage(source, 0, 20, 20, IconFormatPng, 0, 0);
    const size_t size = IconPackBuffer().size();
    const ByteBuffer second = RenderIconImage(source, 0, 20, 20, IconFormatPng, 0, 0);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    EXPECT_EQ(IconPackBuffer().size(), size);
    EXPECT_EQ(IconPackRecordCount(), 1);
}

// Backgrounds are COLORREFs: white stays white; a BMP without background lies on opaque white and
// a PNG without background is transparent around the drawing; TGA keeps alpha.
TEST_F(IconPack, BackgroundsAndFormats) {
    struct Case {
        int32_t format;
        int32_t background;
        uint32_t corner;  // ARGB of pixel (0, 0) after decoding
        const char* magic;
    };
    const Case cases[] = {
        {IconFormatPng, 0xFFFFFF, 0xFFFFFFFF, "\x89PNG"},
        {IconFormatPng, 0x00FF0000, 0xFF0000FF, "\x89PNG"},  // COLORREF blue
        {IconFormatPng, 0x0000FF, 0xFFFF0000, "\x89PNG"},    // COLORREF red
        {IconFormatBmp, 0, 0xFFFFFFFF, "BM"},
        {IconFormatBmp, 0x00FF00, 0xFF00FF00, "BM"},
        {IconFormatTga, 0, 0x00000000, nullptr},
        {7, 0, 0x00000000, "\x89PNG"},
    };
    for (const auto& c : cases) {
        ByteBuffer source = svg(kSquare);
        const ByteBuffer image = RenderIconImage(source, 0, 10, 10, c.format, c.background, 1);
        ASSERT_FALSE(image.empty()) << c.format;
        if (c.magic) {
            EXPECT_EQ(image.view().substr(0, std::strlen(c.magic)), c.magic) << c.format;
        }
        const plat::Bitmap bitmap = plat::Bitmap::decode(image);
        ASSERT_FALSE(bitmap.empty()) << c.format;
        const uint32_t corner = bitmap.pixel(0, 0);
        if ((c.corner >> 24) == 0)
            EXPECT_EQ(corner >> 24, 0u) << c.format;
        else
            EXPECT_EQ(corner, c.corner) << c.format << " " << std::hex << corner;
        EXPECT_EQ(bitmap.pixel(5, 5), 0xFFFF0000u) << c.format;
    }
}

// No source and no resource: hash 0, an empty image, cached as a record of length 0; resources
// fill an empty source and the caller keeps the bytes.
TEST_F(IconPack, EmptySourceAndResources) {
    ByteBuffer empty;
    EXPECT_TRUE(RenderIconImage(empty, 0, 16, 16, IconFormatPng, 0, 0).empty());
    EXPECT_EQ(IconPackRecordCount(), 1);
    EXPECT_EQ(IconPackBuffer().size(), 20u);
    ByteBuffer missing;
    EXPECT_TRUE(RenderIconImage(missing, 499, 16, 16, IconFormatPng, 0, 0).empty());
    EXPECT_EQ(IconPackRecordCount(), 1);

    ByteBuffer filled;
    const ByteBuffer icon = RenderIconImage(filled, 509, 16, 16, IconFormatPng, 0, 0);
    EXPECT_EQ(filled, plat::ResourceBytes(u"RCDATA", 509));
    EXPECT_EQ(plat::Bitmap::decode(icon).width(), 16);
    EXPECT_EQ(RenderResourceIcon(509, 16, 16), icon);

    ByteBuffer broken = svg("<svg");
    EXPECT_TRUE(RenderIconImage(broken, 0, 16, 16, IconFormatPng, 0, 0).empty());
}

// Every SVG resource of the program renders.
TEST_F(IconPack, AllProgramIconsRender) {
    for (int id = 500; id <= 549; ++id) {
        if (id >= 524 && id <= 527) continue;
        const plat::Bitmap b = plat::Bitmap::decode(RenderResourceIcon(id, 24, 24));
        EXPECT_EQ(b.width(), 24) << id;
        EXPECT_TRUE(b.hasAlpha()) << id;
    }
}

// A pack file's record answers its key even when the SVG would render otherwise; a partial last
// record is dropped so that records appended later are found.
TEST_F(IconPack, PackFileRecordsAnswerTheirKeys) {
    ByteBuffer source = svg(kSquare);
    IconCacheRecord planted;
    planted.sourceHash = source.hash31();
    planted.width = 8;
    planted.height = 8;
    planted.format = IconFormatPng;
    planted.image = plat::Bitmap(8, 8, 0x00FF00).encode(plat::Bitmap::Format::Png);
    IconCacheRecord withBackground = planted;
    withBackground.background = 0x123456;
    withBackground.image = plat::Bitmap(8, 8, 0x0000FF).encode(plat::Bitmap::Format::Png);
    IconCacheRecord empty = planted;
    empty.width = 9;
    empty.height = 9;
    empty.image.clear();

    ByteBuffer packBytes = planted.toBytes();
    packBytes.append(withBackground.toBytes());
    packBytes.append(empty.toBytes());
    const ByteBuffer partial = planted.toBytes();
    packBytes.append(partial.data(), partial.size() - 5);
    ReloadIconPackForTesting(FromUtf8(tempPack(packBytes).string()));
    EXPECT_EQ(IconPackRecordCount(), 3);

    EXPECT_EQ(RenderIconImage(source, 0, 8, 8, IconFormatPng, 0, 1), planted.image);
    EXPECT_EQ(RenderIconImage(source, 0, 8, 8, IconFormatPng, 0x123456, 1), withBackground.image);
    EXPECT_TRUE(RenderIconImage(source, 0, 9, 9, IconFormatPng, 0, 1).empty());
    const ByteBuffer rendered = RenderIconImage(source, 0, 12, 12, IconFormatPng, 0, 1);
    EXPECT_EQ(plat::Bitmap::decode(rendered).width(), 12);
    EXPECT_EQ(IconPackRecordCount(), 4);
    EXPECT_EQ(RenderIconImage(source, 0, 12, 12, IconFormatPng, 0, 1), rendered);
}

// A request whose key bytes occur inside an earlier record's image is not answered from there.
TEST_F(IconPack, KeyBytesInsideImageDataDoNotMatch) {
    ByteBuffer source = svg(kSquare);
    ByteBuffer key;
    key.appendInt32(source.hash31());
    key.appendInt32(14);
    key.appendInt32(14);
    key.appendInt32(IconFormatPng);
    IconCacheRecord decoy;
    decoy.sourceHash = 77;
    decoy.width = 1;
    decoy.height = 1;
    decoy.format = IconFormatPng;
    decoy.image = plat::Bitmap(1, 1, 0).encode(plat::Bitmap::Format::Png);
    decoy.image.append(key);
    decoy.image.append("garbage-after-key", 17);
    ReloadIconPackForTesting(FromUtf8(tempPack(decoy.toBytes()).string()));
    ASSERT_EQ(IconPackRecordCount(), 1);

    const plat::Bitmap b = plat::Bitmap::decode(RenderIconImage(source, 0, 14, 14, IconFormatPng, 0, 1));
    EXPECT_EQ(b.width(), 14);
    EXPECT_EQ(IconPackRecordCount(), 2);
}
