// The built main window against a quorella-relay process, clicked through Qt input; shared by the
// window tests of the creation steps.
#pragma once
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "app/main_window.h"
#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "relay/relay_frame.h"
#include "support/relay_child.h"
#include "tests/support/wait_for.h"
#include "util/globals.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"
#include "widgets/control_states.h"
#include "widgets/text_measure.h"
#include "widgets/window_helpers.h"

// Runs `action` once, the first time `condition` holds while a step waits and pumps messages.
class When {
public:
    When(std::function<bool()> condition, std::function<void()> action) {
        QObject::connect(&timer_, &QTimer::timeout, [this, condition, action] {
            if (done || !condition()) return;
            done = true;
            timer_.stop();
            action();
        });
        timer_.start(5);
    }
    bool done = false;

private:
    QTimer timer_;
};

class RelayWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QUORELLA_DATA_DIR", data.path().c_str(), 1);
        // As in a fresh program: no choices that an earlier test's window saved on its close.
        GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
    }
    void TearDown() override {
        fake.reset();
        if (w) w->Destroy();
        ProcessPendingMessages();
        w.reset();
        SetRelayTestOverride(0, {});
        RelayServerAddress.clear();
        plat::SetDpiScaleForTesting(0);
        ResetScaleByDpiForTesting();
        unsetenv("QUORELLA_DATA_DIR");
    }

    // The built window at `factor`, its relay card connected to a relay with `configJson`;
    // title "春天", requirements and reference empty.
    void Open(const std::string& configJson = test_support::RelayConfigJson(), double factor = 1.0) {
        plat::SetDpiScaleForTesting(factor);
        ResetScaleByDpiForTesting();
        // Widths measured at another factor would clip the captions.
        GlobalTextMeasureCache() = TextMeasureCache{};
        relay = std::make_unique<test_support::RelayChild>(data, configJson);
        ASSERT_TRUE(relay->running());
        SetRelayTestOverride(relay->relayPort(), FromUtf8(relay->infoFileAddress()));
        w = std::make_unique<rg_ZhuChuangKouLei>();
        ASSERT_TRUE(w->CreateForm());
        // The first activation made the card and connected it to the relay above.
        if (!w->RelayHolder.window().exists()) {
            ASSERT_TRUE(w->RelayHolder.Create(w->window(), 398, 242, 523, 236, 65535));
        }
        ASSERT_TRUE(WaitFor(
            [this] {
                ProcessPendingMessages();
                return w->RelayHolder.Connection.IsConnected();
            },
            30000));
        w->RelayHolder.window().show(false);
        fake = std::make_unique<plat::FakeOutsideWorld>();
        // Real waits: virtual time would run out the 420 s wait in a moment on a busy machine.
        hooks::SetSleep([this](int milliseconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
            if (plat::IsUiThread()) fake->tick += std::max(milliseconds, 0);
        });
        w->MainTitleBox.SetText(u"春天");
        w->RequirementsBox.SetText(u"");
        w->ReferenceDocument.clear();
    }

    // A button acts on the press; as with a real mouse, the release arrives while a step that
    // the press started waits, not after it.
    static void Click(QWidget* face, Qt::MouseButton which = Qt::LeftButton) {
        ASSERT_NE(face, nullptr);
        QPointer<QWidget> target = face;
        QTimer::singleShot(0, [target, which] {
            if (target) QTest::mouseRelease(target, which, {}, QPoint(4, 4));
        });
        QTest::mousePress(face, which, {}, QPoint(4, 4));
        ProcessPendingMessages();
    }
    static void Click(rg_KorvaneAnNiu1& button, Qt::MouseButton which = Qt::LeftButton) {
        Click(static_cast<QWidget*>(button.surface().window().nativeWidget()), which);
    }

    [[nodiscard]] std::vector<test_support::RecordedFrame> textFrames() const {
        return relay->framesWithCommand(RelayTextCommand);
    }

    test_support::TestFolder data;
    std::unique_ptr<test_support::RelayChild> relay;
    std::unique_ptr<rg_ZhuChuangKouLei> w;
    std::unique_ptr<plat::FakeOutsideWorld> fake;
};
