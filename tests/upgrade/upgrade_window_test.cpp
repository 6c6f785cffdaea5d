/*
 * Exercises the upgrade window class rg_KorvaneZaiXianShengJiChuangKouLei through a
 * plat::FakeOutsideWorld, which supplies the tick clock, queued message-box answers and a record
 * of the boxes shown. One group creates the window and checks the form's size and frame, where the
 * progress bar sits and the colours it draws. Another calls onClosing directly after setting the
 * state by hand. The fixture drives the static TransferInfo callback on a window that was never
 * created, moving the fake tick between calls. The last group round-trips the window's values
 * through an ObjectStream, clone and resetToDefault.
 */
#include "upgrade/upgrade_window.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "util/object_stream.h"

namespace {

TEST(UpgradeWindow, CaptionedFormOfItsSizeWithTheProgressBarDrawnToItsPosition) {
    plat::FakeOutsideWorld world;
    rg_KorvaneZaiXianShengJiChuangKouLei window;
    // Create must succeed before form() or the child lookup is used, so ASSERT stops the test when
    // it fails.
    ASSERT_TRUE(window.Create());
    EXPECT_EQ(window.upgradeFolderName, u"升级目录/");
    const plat::Window& form = window.form();
    // The right and bottom of the client rectangle give the form's size, expected to be 600 by 74
    // design units scaled by DesignToPixels.
    EXPECT_EQ(form.clientRect().right, plat::DesignToPixels(600));
    EXPECT_EQ(form.clientRect().bottom, plat::DesignToPixels(74));
    EXPECT_EQ(form.text(), u"");
    // A captioned form keeps its native frame, so the frameless flag must be clear.
    EXPECT_FALSE(static_cast<QWidget*>(form.nativeWidget())->windowFlags() & Qt::FramelessWindowHint);
    const plat::Window bar = form.findChild(rg_KorvaneZaiXianShengJiChuangKouLei::ProgressBarId);
    ASSERT_TRUE(bar.exists());
    EXPECT_EQ(bar.posInParent().x, plat::DesignToPixels(17));
    EXPECT_EQ(bar.posInParent().y, plat::DesignToPixels(19));
    EXPECT_EQ(bar.clientRect().right, plat::DesignToPixels(563));

    // At position 40 the point a quarter of the way across must lie inside the green fill and the
    // point three quarters across in the grey track, while column 0 shows the border colour.
    window.progressBar().setPosition(40);
    const plat::Bitmap picture = bar.capture();
    const int width = picture.width();
    const int middle = picture.height() / 2;
    EXPECT_EQ(picture.colourAt(width / 4, middle), plat::MakeColourRef(6, 176, 37));
    EXPECT_EQ(picture.colourAt(width * 3 / 4, middle), plat::MakeColourRef(230, 230, 230));
    EXPECT_EQ(picture.colourAt(0, middle), plat::MakeColourRef(188, 188, 188));
    // Positions beyond 32767, the largest 16-bit signed value, are expected to be clamped to it,
    // and the bar must then be green one column short of its right edge.
    window.progressBar().setPosition(100000);
    EXPECT_EQ(window.progressBar().position(), 32767);
    EXPECT_EQ(bar.capture().colourAt(width - 2, middle), plat::MakeColourRef(6, 176, 37));
}

// Idle (or finished), the window closes without a question; downloading, Cancel keeps it open.
TEST(UpgradeWindow, ClosingAsksOnlyWhileBusy) {
    plat::FakeOutsideWorld world;
    rg_KorvaneZaiXianShengJiChuangKouLei window;
    ASSERT_TRUE(window.Create());
    EXPECT_TRUE(window.onClosing(window.form()));
    EXPECT_TRUE(world.messageBoxes.empty());
    // State 2 marks a running download here. The two queued answers are used one per onClosing
    // call, Cancel first.
    window.state = 2;
    world.messageBoxAnswers = {plat::message_box::IdCancel, plat::message_box::IdOk};
    EXPECT_FALSE(window.onClosing(window.form()));
    EXPECT_EQ(window.state, 2);
    EXPECT_EQ(window.cancelled, 0);
    // With OK the close goes ahead, the state drops back to 0 and cancelled becomes 1. Both calls
    // showed a box with OK and Cancel buttons.
    EXPECT_TRUE(window.onClosing(window.form()));
    EXPECT_EQ(window.state, 0);
    EXPECT_EQ(window.cancelled, 1);
    ASSERT_EQ(world.messageBoxes.size(), 2u);
    EXPECT_EQ(world.messageBoxes[0].text, u"当前正在升级中，确定退出升级吗？");
    EXPECT_EQ(world.messageBoxes[0].flags, plat::message_box::OkCancel);
}

}  // namespace

namespace {

// The transfer-information callback, called as libcurl would, on a window that was not created.
class TransferInfoTest : public ::testing::Test {
protected:
    // The window pointer is the client data, followed by the download total and current byte
    // counts, with both upload counts zero, as in libcurl's transfer-info callback, where a
    // non-zero return aborts the transfer.
    int report(curl_off_t total, curl_off_t now) {
        return rg_KorvaneZaiXianShengJiChuangKouLei::TransferInfo(&window, total, now, 0, 0);
    }
    plat::FakeOutsideWorld world;
    rg_KorvaneZaiXianShengJiChuangKouLei window;
};

TEST_F(TransferInfoTest, StatusOncePerSecondAndOnlyForNewBytes) {
    window.state = 2;
    window.tickAtLastUpdate = world.tick;
    EXPECT_EQ(report(0, 0), 0);
    EXPECT_EQ(window.totalSize, 0);

    world.tick += 500;
    EXPECT_EQ(report(4096, 1024), 0);  // too soon: only the size is taken
    EXPECT_EQ(window.totalSize, 4096);
    EXPECT_EQ(window.statusText, u"");

    // A full second after the baseline the status refreshes. 2048 of 4096 bytes gives 50 percent,
    // 4096/1024 gives 4 KB in total and 2048/1024 gives 2 KB received, and 2048 new bytes in one
    // second give 2 KB per second.
    world.tick += 500;
    EXPECT_EQ(report(4096, 2048), 0);
    EXPECT_EQ(window.percent, 50);
    EXPECT_EQ(window.statusText, u"4 KB > 2 KB (每秒2 KB)");
    EXPECT_EQ(window.bytesAtLastUpdate, 2048);

    world.tick += 5000;
    EXPECT_EQ(report(4096, 2048), 0);  // no new bytes: nothing changes
    EXPECT_EQ(window.statusText, u"4 KB > 2 KB (每秒2 KB)");

    // The tick now lies before the last update, and new bytes seen at such a time must not count
    // as a refresh.
    world.tick -= 10'000;  // the clock went back
    EXPECT_EQ(report(4096, 3000), 0);
    EXPECT_EQ(window.bytesAtLastUpdate, 2048);
}

TEST_F(TransferInfoTest, WithoutLengthTheSizeFollowsTheReceivedBytes) {
    window.state = 2;
    window.tickAtLastUpdate = world.tick;
    world.tick += 1000;
    EXPECT_EQ(report(0, 1000), 0);
    EXPECT_EQ(window.totalSize, 1000);
    EXPECT_EQ(window.percent, 100);
    world.tick += 1000;
    EXPECT_EQ(report(0, 3000), 0);
    EXPECT_EQ(window.totalSize, 3000);
    EXPECT_EQ(window.percent, 100);
}

// After the window was closed, a stalled transfer goes on until bytes arrive again.
TEST_F(TransferInfoTest, ClosedWindowAbortsAtTheNextRefreshWithNewBytes) {
    window.state = 2;
    window.tickAtLastUpdate = world.tick;
    world.tick += 1000;
    EXPECT_EQ(report(100, 50), 0);
    window.state = 0;
    world.tick += 60'000;
    // Setting state to 0 stands for a closed window. The report at the same tick with 10 new bytes
    // is the first refresh since then, and it returns 1.
    EXPECT_EQ(report(100, 50), 0);
    EXPECT_EQ(report(100, 60), 1);
}

}  // namespace

namespace {

TEST(UpgradeWindow, ValuesSurviveTheStreamAndCopies) {
    rg_KorvaneZaiXianShengJiChuangKouLei window;
    window.downloadAddress = u"http://h/Quorella.rar";
    window.productName = u"Quorella";
    window.state = 4;
    window.totalSize = 5'000'000'000;
    window.statusText = u"正在解压..";
    window.progressBar().setPosition(77);
    ObjectStream stream;
    window.save(stream);
    // The progress bar's position comes first, then the start timer's interval.
    ObjectStream head(stream.bytes());
    EXPECT_EQ(head.readInt32(), 77);
    EXPECT_EQ(head.readInt32(), 100);

    rg_KorvaneZaiXianShengJiChuangKouLei loaded;
    EXPECT_FALSE(loaded.equals(window));
    ObjectStream reader(stream.bytes());
    loaded.load(reader);
    EXPECT_TRUE(reader.ok());
    EXPECT_TRUE(loaded.equals(window));
    // 5,000,000,000 is beyond the 32-bit range, so the round trip must keep the size in full.
    EXPECT_EQ(loaded.totalSize, 5'000'000'000);
    EXPECT_TRUE(window.clone()->equals(window));
    loaded.resetToDefault();
    EXPECT_EQ(loaded.productName, u"Pellumor");
    EXPECT_EQ(loaded.progressBar().position(), 0);
}

}  // namespace
