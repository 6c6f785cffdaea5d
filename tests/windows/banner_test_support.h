/*
 * Shared helpers for the banner tests: a position reader, the main window's banner setup, a
 * recorder that binds to every banner event and logs what arrives, and a guard that saves branding
 * and shared texts on construction and writes them back on destruction.
 */
#pragma once
#include <QTest>
#include <QWidget>

#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/timer.h"
#include "support/native_input.h"
#include "util/globals.h"
#include "util/object_base.h"
#include "widgets/window_helpers.h"
#include "windows/brand_banner.h"
#include "windows/main_window_banner.h"

namespace banner_test {

using test_support::widgetOf;

// Left edge in the parent's coordinates, not on the screen.
inline int leftOf(const plat::Window& window) {
    return window.posInParent().x;
}

// What the main window's builder does before creating the banner, with a home page nobody serves.
inline void ConfigureLikeMainWindow(rg_KorvanePinPaiHengFuLei1& banner) {
    banner.SetHomePageAddress(u"http://127.0.0.1:1/Quorella/");
    AddMainWindowBannerItems(banner);
}

// Records the banner's events.
struct BannerEvents : public Generated<BannerEvents> {
    QUORELLA_OBJECT(BannerEvents)
    std::vector<int32_t> items;
    std::vector<ObjectBase*> rightClicked;
    std::vector<ObjectBase*> background;
    int aboutOpenings = 0;
    // Returned from every AboutOpening, so a test decides what the banner receives.
    int32_t aboutAnswer = 0;
    int created = 0;
    OwnEventReceiver events;

    // Keeps the custom item indices in the order the clicks arrived.
    int32_t onItem(ObjectBase*, int32_t, int32_t index) {
        items.push_back(index);
        return 0;
    }
    int32_t onRightClick(ObjectBase*, int32_t, ObjectBase* link) {
        rightClicked.push_back(link);
        return 0;
    }
    int32_t onAbout(ObjectBase*, int32_t, ObjectBase*) {
        ++aboutOpenings;
        return aboutAnswer;
    }
    int32_t onBackground(ObjectBase*, int32_t, ObjectBase* banner) {
        background.push_back(banner);
        return 0;
    }
    int32_t onCreated(ObjectBase*, int32_t, ObjectBase*) {
        ++created;
        return 0;
    }
    // All five events share the single receiver from events.get(this), so this object must outlive
    // the banner's use of it.
    void bindAll(rg_KorvanePinPaiHengFuLei1& banner) {
        EventReceiver* r = events.get(this);
        banner.CustomItemClicked.bind(&BannerEvents::onItem, r);
        banner.LinkRightClicked.bind(&BannerEvents::onRightClick, r);
        banner.AboutOpening.bind(&BannerEvents::onAbout, r);
        banner.BackgroundPressed.bind(&BannerEvents::onBackground, r);
        banner.Created.bind(&BannerEvents::onCreated, r);
    }
};

// Branding values and the shared texts the banner changes, restored after each test.
struct GlobalsGuard {
    // Values are taken when the guard is built, so it must exist before a test changes any of
    // them.
    WideText edition = BrandEditionName, contact = BrandContactId, website = BrandWebsite,
             notice = BrandNoticeText, tutorial = BrandTutorialText, about = AboutText,
             webHost = MakerWebHostAddress;
    // Only the first two logo images are saved and restored.
    ByteBuffer logo0 = BrandLogoImages[0], logo1 = BrandLogoImages[1];
    bool rightwards = rg_KorvanePinPaiHengFuLei1::MarqueeRightwards;
    ~GlobalsGuard() {
        BrandEditionName = edition;
        BrandContactId = contact;
        BrandWebsite = website;
        BrandNoticeText = notice;
        BrandTutorialText = tutorial;
        AboutText = about;
        MakerWebHostAddress = webHost;
        BrandLogoImages[0] = logo0;
        BrandLogoImages[1] = logo1;
        rg_KorvanePinPaiHengFuLei1::MarqueeRightwards = rightwards;
    }
};

}  // namespace banner_test
