/*
 * Decides whether the browser runtime check passes: a found runtime or a declined download sets
 * RuntimeCheckDone, so later calls return 1 at once, while accepting the download leaves it unset
 * and returns 0.
 */
#include "editor/browser_runtime_check.h"

#include "platform/browser/web_engine_runtime.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "util/globals.h"

int32_t EnsureWebView2Runtime() {
    if (RuntimeCheckDone == 1) return 1;
    if (plat::WebEngineRuntimeInstalled()) {
        RuntimeCheckDone = 1;
        return 1;
    }
    // Editions without a brand name send users to the maker's host page.
    const WideText page = BrandEditionName.isEmpty() ? MakerWebHost + u"go.html?Edge" : RuntimePackagePage;
    SetClipboardText(page);
    const int answer = ShowMessageBox(
        u"本机缺少Qt WebEngine运行时组件，是否弹出下载，再手动安装？\r\n安装后才能使用软件的浏览器功能！",
        plat::message_box::OkCancel | plat::message_box::IconQuestion, u"下载地址已复制");
    if (answer == plat::message_box::IdOk) {
        OpenTarget(page, u"");
        return 0;
    }
    RuntimeCheckDone = 1;
    return 1;
}
