// The article editor with its page loaded: visual mode with a short article, and source mode.
#include <chrono>
#include <thread>

#include "editor/web_page_editor.h"
#include "shot_registry.h"
#include "util/system_hooks.h"

namespace {

// A heading, bold text, a paragraph with a class and a two-by-two bordered table; the editor gets
// it before it is created.
const WideText SampleArticle =
    u"<h2>春日手记</h2><p>　　清晨的风带着花香，<strong>城市</strong>慢慢醒来。</p>"
    u"<p class=\"indent1\">示例文章的段落缩进两个字。</p>"
    u"<table border=\"1\"><tr><td>项目</td><td>说明</td></tr><tr><td>配图</td><td>三张</td></tr></table>";

// The page takes a moment to load; the picture shows it ready.
bool waitUntilReady(rg_KorvaneWangYeBianJiQiLei& editor) {
    // Polls ReadyFlag every 10 ms and pumps messages between polls so the page can finish loading;
    // returns false once 20 seconds have passed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (editor.ReadyFlag != 1) {
        if (std::chrono::steady_clock::now() > end) return false;
        ProcessPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Pumps messages for a fixed time whatever the state, e.g. 500 ms is about fifty rounds of 10 ms.
void settle(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        ProcessPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void buildEditor(plat::Window& form, std::vector<std::shared_ptr<void>>& keep, bool source) {
    form.show(true);
    auto editor = std::make_shared<rg_KorvaneWangYeBianJiQiLei>();
    keep.push_back(editor);
    // The article is set before Create, and the source mode is switched only after the wait for
    // the ready flag.
    editor->SetHtml(SampleArticle);
    editor->Create(form, 0, 0, -1, -1, 7);
    waitUntilReady(*editor);
    // The mode switch and the settle also run when the wait timed out, so the picture then shows
    // whatever has loaded.
    if (source) editor->SetSourceMode(1);
    settle(500);
}

const bool registeredVisual = RegisterShot(
    {"web_editor", 788, 416, [](plat::Window& form, auto& keep) { buildEditor(form, keep, false); }});
const bool registeredSource = RegisterShot(
    {"web_editor_source", 788, 416, [](plat::Window& form, auto& keep) { buildEditor(form, keep, true); }});

}  // namespace
