/*
 * Checks the picture group: SetPicture grows its slot arrays up to the requested index and tracks
 * the largest picture size, slots stored before a re-render stay without bitmaps until RerenderAll
 * draws them, and stored sizes follow the display factor.
 */
#include "widgets/picture_group.h"

#include <gtest/gtest.h>

#include "platform/application.h"
#include "widgets/icon_pack.h"
#include "widgets/window_helpers.h"

namespace {

// The SVG has a viewBox but no width or height, so each call chooses the rendered size.
ByteBuffer circle() {
    return ByteBuffer(std::string_view(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
                                       R"(<circle cx="5" cy="5" r="4" fill="#336699"/></svg>)"));
}

}  // namespace

TEST(PictureGroup, SetPictureGrowsSlotsAndTracksMaxSize) {
    rg_KorvaneTuPianZu group;
    ByteBuffer source = circle();
    // Index 5 on an empty group returns 5 and grows all three slot arrays to six, leaving slots 0
    // to 4 without bitmaps.
    EXPECT_EQ(group.SetPicture(5, 0, source, 18, 12, 1, 0), 5);
    EXPECT_EQ(group.count(), 6);
    EXPECT_EQ(group.sources.count(), 6);
    EXPECT_EQ(group.transparency.count(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(group.bitmaps[i].empty()) << i;
    EXPECT_EQ(group.GetPictureWidth(5), 18);
    EXPECT_EQ(group.maxWidth, 18);
    EXPECT_EQ(group.maxHeight, 12);

    rg_KorvaneTuPianZu square;
    ByteBuffer s2 = circle();
    EXPECT_EQ(square.SetPicture(0, 0, s2, 0, 20, 1, 0), 0);
    EXPECT_EQ(square.GetPictureWidth(0), 20);
    EXPECT_EQ(square.GetPictureHeight(0), 20);
    // Zero width and height are refused with -1, and the group keeps its one slot.
    EXPECT_EQ(square.SetPicture(3, 0, s2, 0, 0, 1, 0), -1);
    EXPECT_EQ(square.count(), 1);
}

// A slot stored before the owner's window exists is rendered only by the first re-render; larger
// sizes raise the maximum, a fixed width overrides it.
TEST(PictureGroup, StoredSlotsRenderOnRerenderAll) {
    rg_KorvaneTuPianZu group;
    ByteBuffer fromResource;
    // Resource 512 fills the empty source buffer, but no bitmap is drawn yet and the maximum stays
    // 0.
    EXPECT_EQ(group.SetPicture(1, 512, fromResource, -1, 16, 0, 0), 1);
    EXPECT_FALSE(fromResource.empty());
    EXPECT_TRUE(group.bitmaps[1].empty());
    EXPECT_EQ(group.maxWidth, 0);

    group.RerenderAll(16, 16, 1);
    EXPECT_TRUE(group.bitmaps[0].empty());
    EXPECT_EQ(group.GetPictureWidth(1), 16);
    EXPECT_EQ(group.maxHeight, 16);
    group.RerenderAll(28, 24, 1);
    EXPECT_EQ(group.maxWidth, 28);
    EXPECT_EQ(group.maxHeight, 24);
    // fixedWidth overrides the rendered maximum once UpdateMaxSize runs, and GetPictureWidth
    // reports it even for the empty slot 0.
    group.fixedWidth = 40;
    group.UpdateMaxSize();
    EXPECT_EQ(group.maxWidth, 40);
    EXPECT_EQ(group.GetPictureWidth(0), 40);

    rg_KorvaneTuPianZu copy;
    ObjectStream out;
    group.save(out);
    ObjectStream in(out.bytes());
    copy.load(in);
    EXPECT_TRUE(in.ok());
    EXPECT_TRUE(copy.equals(group));
    EXPECT_EQ(copy.bitmaps[1].width(), 28);
}

// With scaling on, the display factor applies to the stored size.
TEST(PictureGroup, ScaledSlotsFollowDisplayFactor) {
    plat::SetDpiScaleForTesting(1.5);
    ResetScaleByDpiForTesting();
    rg_KorvaneTuPianZu group;
    ByteBuffer source = circle();
    // With the sixth argument 0, a size of 16 becomes 16 × 1.5 = 24.
    group.SetPicture(0, 0, source, 16, 16, 0, 0);
    EXPECT_EQ(group.GetPictureWidth(0), 24);
    plat::SetDpiScaleForTesting(1.0);
    ResetScaleByDpiForTesting();
}
