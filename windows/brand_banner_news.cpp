// The banner's news from the maker's web host, its usage notes and its branding.
#include <algorithm>

#include "platform/system_helpers.h"
#include "util/globals.h"
#include "util/regular_expression.h"
#include "util/text_codec.h"
#include "web/http_client.h"
#include "widgets/window_helpers.h"
#include "windows/brand_banner.h"
#include "windows/maker_web_host.h"
#include "windows/text_view_hook.h"

namespace {

// Caption of the view-only window that openAbout shows.
constexpr const char16_t* AboutCaption = u"疑点说明";

// GET without a Referer header and with the default user agent; empty after a failure, and for a
// body beyond the news file's limit.
ByteBuffer FetchNewsFile(const WideText& name) {
    rg_KorvaneWangYeFangWenLei client;
    client.SetMaxBodyBytes(rg_KorvanePinPaiHengFuLei1::NewsFileMaxBytes);
    return client.Fetch(MakerNewsFileAddress(name), std::nullopt, -1,
                        rg_KorvanePinPaiHengFuLei1::NewsTimeoutMs, {}, {}, u"-1");
}

// Case-insensitive search for "</svg>": only bytes of the body are lowered, and the needle is
// already lower case. An empty body gives false.
bool HoldsSvgEnd(const ByteBuffer& bytes) {
    static constexpr std::string_view end = "</svg>";
    const std::string_view text = bytes.view();
    return std::search(text.begin(), text.end(), end.begin(), end.end(), [](char a, char b) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(a) == b;
           }) != text.end();
}

}  // namespace

void rg_KorvanePinPaiHengFuLei1::OnNewsTick() {
    // A copy of the flag is held, so it stays readable after the banner is destroyed while a fetch
    // processes messages.
    const std::shared_ptr<bool> alive = alive_;
    newsTimer_->setInterval(0);
    if (!window_.exists()) return;

    // Each of the two fetches is checked on its own; a failed icon does not stop the notice fetch.
    const ByteBuffer icon = FetchNewsFile(u"icon.svg");
    // Messages were processed during the fetch: the banner may be gone.
    if (!*alive || !window_.exists()) return;
    // Anything that does not contain an SVG end, including an empty body after a failure or over
    // the limit, leaves the current icon as it is.
    if (HoldsSvgEnd(icon)) {
        // Bitmap and source are kept to restore them if the new document does not render.
        const plat::Bitmap previous = NewsButton.stateBitmaps.normal;
        const ByteBuffer previousSource = NewsButton.svgSources.normal;
        NewsButton.svgSources.normal = icon;
        NewsButton.stateBitmaps.hover = {};
        NewsButton.RenderSvgIcon(NewsButton.svgSources.normal, NewsButton.stateBitmaps.normal, 1);
        // A document that does not render would leave the button empty; it keeps its icon.
        if (NewsButton.stateBitmaps.normal.empty()) {
            NewsButton.svgSources.normal = previousSource;
            NewsButton.stateBitmaps.normal = previous;
        }
        NewsButton.Redraw();
    }

    const ByteBuffer notice = FetchNewsFile(u"icon.txt");
    if (!*alive || !window_.exists()) return;
    WideText text = FromUtf8(notice.view());
    // A notice needs at least two characters and a leading "*"; "*" alone or an empty body changes
    // nothing.
    if (text.length() <= 1 || !text.startsWith(u"*")) return;
    // Example: "**New" makes the tip "New"; "*New" adds "New" to the current tip.
    if (text.startsWith(u"**"))
        text = text.mid(2);
    else
        text = NewsButton.GetTip() + text.mid(1);
    // The button and the link always get the same tip.
    NewsButton.SetTip(text);
    NewsLink.SetTip(text);
}

void rg_KorvanePinPaiHengFuLei1::openAbout() {
    const std::shared_ptr<bool> alive = alive_;
    // A nonzero answer from a handler means the opening was taken over, and nothing is shown; the
    // handler may also have destroyed the banner, hence the check below.
    if (AboutOpening.fire(this, &AboutLink) != 0) return;
    if (!*alive) return;
    ShowViewOnlyText(AboutCaption, AboutText, window_);
}

void rg_KorvanePinPaiHengFuLei1::ApplyBranding() {
    // Without an edition name no branding is applied at all, not even the contact or website
    // parts.
    if (BrandEditionName.isEmpty()) return;
    plat::Window parent = window_.parent();
    if (parent.exists()) {
        WideText title = GetWindowTextOf(parent);
        title.replaceText(u"Korvane", BrandEditionName);
        parent.setText(title);
    }
    if (!BrandContactId.isEmpty()) applyContact(BrandContactId);
    if (!BrandNoticeText.isEmpty()) applyHomePage(BrandNoticeText);
    // A branded banner never shows the news button or link.
    NewsButton.window().show(false);
    NewsLink.Show(false);
    if (HomeButton.WindowExists() && leftMarker_.exists()) {
        // Example: home button at x 10 with width 80, and ScaleByDpi(3) giving 3, puts the
        // marker's left edge at 93.
        const int left =
            ScaleByDpi(3) + HomeButton.window().posInParent().x + HomeButton.window().clientRect().width();
        leftMarker_.moveSize(left, plat::KeepPosition, plat::KeepSize, plat::KeepSize);
    }
    // Image 0 is the normal and image 1 the hover bitmap; without image 0 the logo is hidden and
    // marked as not wanted.
    if (!BrandLogoImages[0].empty()) {
        LogoButton.stateBitmaps.normal = plat::Bitmap::decode(BrandLogoImages[0]);
        LogoButton.stateBitmaps.hover = plat::Bitmap::decode(BrandLogoImages[1]);
        LogoButton.Redraw();
    } else if (LogoButton.WindowExists()) {
        logoWanted_ = false;
        LogoButton.window().show(false);
    }

    AboutText.replaceText(u"Korvane", BrandEditionName);
    if (!BrandContactId.isEmpty()) AboutText.replaceText(MakerServiceNumber, BrandContactId);
    if (!BrandTutorialText.isEmpty()) {
        rg_KorvaneZhengZeBiaoDaShiLei tutorialLines;
        // Each whole line that mentions softhelp.htm is replaced by one tutorial line.
        tutorialLines.Compile(u"^.*softhelp.htm.*$", true);
        AboutText = tutorialLines.Replace(AboutText, u"使用教程 " + BrandTutorialText + u"\r\n");
    }
    if (!BrandContactId.isEmpty())
        AboutText.replaceText(MakerContactEmail, BrandContactId + ChatServiceMailDomain);
    if (!BrandWebsite.isEmpty()) {
        const WideText host = MakerWebsiteHostName();
        AboutText.replaceText(u"www." + host, BrandWebsite);
        AboutText.replaceText(host, BrandWebsite);
    }
}
