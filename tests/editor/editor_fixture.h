#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "editor/web_page_editor.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/window.h"
#include "support/page_wait_environment.h"
#include "support/wait_for.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"

// For failure messages.
inline std::string Utf8(const WideText& text) {
    return ToUtf8(text);
}

// A shown form holding one editor; the outside world is fake, the browser and its page are real.
class EditorFixture : public ::testing::Test {
protected:
    // WebEngine's first start on a busy machine takes a few seconds.
    static constexpr int ReadyTimeoutMs = 20000;

    void SetUp() override {
        form = plat::Window::createForm(900, 500, nullptr);
        form.show(true);
    }
    void TearDown() override {
        editor.reset();
        form.destroy();
    }

    // Creates the editor (its page comes from the program folder unless a test says otherwise) and
    // records every script it runs.
    void createEditor() {
        editor->Browser.setScriptObserver([this](const WideText& script) { scripts.push_back(script); });
        ASSERT_TRUE(editor->Create(form, 0, 0, -1, -1, 7));
    }
    void createReadyEditor() {
        createEditor();
        ASSERT_TRUE(PumpUntil([this] { return editor->ReadyFlag == 1; }, ReadyTimeoutMs))
            << "page never ready";
    }
    [[nodiscard]] WideText run(const WideText& script) { return editor->Browser.runScript(script); }
    [[nodiscard]] int countScripts(const WideText& prefix) const {
        int n = 0;
        for (const auto& s : scripts) n += s.startsWith(prefix) ? 1 : 0;
        return n;
    }

    plat::FakeOutsideWorld world;
    plat::Window form;
    std::unique_ptr<rg_KorvaneWangYeBianJiQiLei> editor = std::make_unique<rg_KorvaneWangYeBianJiQiLei>();
    std::vector<WideText> scripts;
};
