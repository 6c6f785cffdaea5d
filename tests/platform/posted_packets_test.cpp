#include <gtest/gtest.h>

#include <QApplication>
#include <thread>

#include "platform/window.h"
#include "recording_listener.h"

using plat::Window;

// A message that carries something its receiver takes over: the receiver gets it when the message
// is handled; otherwise (window gone before the post or before delivery, or no listener) the
// dropped callback gets lParam exactly once.
TEST(WindowMessages, PostedPacketsAreHandedOverOrDropped) {
    std::vector<intptr_t> dropped;
    const auto drop = [&](intptr_t lParam) { dropped.push_back(lParam); };
    RecordingListener listener;
    Window form = Window::createForm(10, 10, &listener);

    std::thread worker([&] { plat::PostWindowMessage(form, 1992, 2, 11, drop); });
    worker.join();
    QApplication::processEvents();
    EXPECT_TRUE(dropped.empty());

    Window silent = Window::createForm(10, 10, nullptr);
    plat::PostWindowMessage(silent, 1992, 2, 12, drop);
    QApplication::processEvents();
    EXPECT_EQ(dropped, std::vector<intptr_t>{12});

    plat::PostWindowMessage(form, 1992, 7, 13, drop);  // still queued when the window goes
    Window copy = form;
    form.destroy();
    QApplication::processEvents();
    EXPECT_EQ(dropped, (std::vector<intptr_t>{12, 13}));
    plat::PostWindowMessage(copy, 1992, 7, 14, drop);
    EXPECT_EQ(dropped, (std::vector<intptr_t>{12, 13, 14}));
    silent.destroy();
}
