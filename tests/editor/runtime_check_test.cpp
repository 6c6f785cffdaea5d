/*
 * Drives EnsureWebView2Runtime with an injected installed-or-not probe and a fake outside world
 * that records message boxes, clipboard text and opened pages and replays scripted answers. When
 * the runtime is missing, answer 1 copies and opens the download page and returns 0, answer 2
 * returns 1, and a set BrandEditionName swaps the page for RuntimePackagePage.
 */
#include <gtest/gtest.h>

#include "editor/browser_runtime_check.h"
#include "platform/browser/web_engine_runtime.h"
#include "platform/fake/fake_outside_world.h"
#include "util/globals.h"

class RuntimeCheck : public ::testing::Test {
protected:
    void SetUp() override { RuntimeCheckDone = 0; }
    // The probe, RuntimeCheckDone and BrandEditionName are process-wide, so each is reset here or
    // the next test would start with a branded name, a finished check or this test's probe.
    void TearDown() override {
        plat::SetWebEngineRuntimeProbeForTesting(nullptr);
        RuntimeCheckDone = 0;
        BrandEditionName.clear();
    }
    void runtimeInstalled(bool installed) {
        plat::SetWebEngineRuntimeProbeForTesting([installed] { return installed; });
    }
    plat::FakeOutsideWorld world;
};

TEST_F(RuntimeCheck, InstalledRuntimePassesQuietly) {
    runtimeInstalled(true);
    EXPECT_EQ(EnsureWebView2Runtime(), 1);
    EXPECT_TRUE(world.messageBoxes.empty());
    EXPECT_EQ(RuntimeCheckDone, 1);
}

// This machine's installation, as the program sees it without the probe.
TEST_F(RuntimeCheck, FindsTheInstalledWebEngine) {
    // No probe is injected here, so this passes only on a machine where the web engine is really
    // installed.
    EXPECT_TRUE(plat::WebEngineRuntimeInstalled());
}

TEST_F(RuntimeCheck, MissingRuntimeOffersTheDownloadPage) {
    runtimeInstalled(false);
    world.messageBoxAnswers = {1};
    EXPECT_EQ(EnsureWebView2Runtime(), 0);
    const WideText page = u"http://127.0.0.1:1993/go.html?Edge";
    EXPECT_EQ(world.clipboard, page);
    ASSERT_EQ(world.messageBoxes.size(), 1u);
    EXPECT_EQ(world.messageBoxes[0].caption, WideText(u"下载地址已复制"));
    EXPECT_EQ(
        world.messageBoxes[0].text,
        WideText(u"本机缺少Qt "
                 u"WebEngine运行时组件，是否弹出下载，再手动安装？\r\n安装后才能使用软件的浏览器功能！"));
    EXPECT_EQ(world.messageBoxes[0].flags, 0x21u);
    ASSERT_EQ(world.openedUrls.size(), 1u);
    EXPECT_EQ(world.openedUrls[0], page);
    // Choosing the download leaves RuntimeCheckDone at 0, while an installed runtime sets it to 1.
    EXPECT_EQ(RuntimeCheckDone, 0);
}

TEST_F(RuntimeCheck, DecliningGoesOnWithoutAskingAgain) {
    runtimeInstalled(false);
    world.messageBoxAnswers = {2};
    EXPECT_EQ(EnsureWebView2Runtime(), 1);
    EXPECT_TRUE(world.openedUrls.empty());
    // The second call shows no further box: messageBoxes still holds only the one from the first
    // call.
    EXPECT_EQ(EnsureWebView2Runtime(), 1);
    EXPECT_EQ(world.messageBoxes.size(), 1u);
}

TEST_F(RuntimeCheck, BrandedEditionPointsAtTheRuntimePackage) {
    runtimeInstalled(false);
    BrandEditionName = u"品牌版";
    world.messageBoxAnswers = {1};
    EXPECT_EQ(EnsureWebView2Runtime(), 0);
    EXPECT_EQ(world.clipboard, RuntimePackagePage);
    ASSERT_EQ(world.openedUrls.size(), 1u);
    EXPECT_EQ(world.openedUrls[0], RuntimePackagePage);
}
