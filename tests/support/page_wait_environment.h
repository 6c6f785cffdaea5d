#pragma once
// A test program whose tests wait for a page's answers includes this header (in any of its .cpp
// files, once or more): before the first test runs, every wait of the browser for a page lasts as
// many times longer as QUORELLA_TEST_TIME_FACTOR says, as the tests' own deadlines do.
#include <gtest/gtest.h>

#include "platform/browser/browser_window.h"
#include "support/time_factor.h"

namespace test_support {

class PageWaitEnvironment : public ::testing::Environment {
public:
    void SetUp() override { plat::BrowserWindow::SetScriptWaitScaleForTesting(TestTimeFactor()); }
};

inline ::testing::Environment* const pageWaitEnvironment =
    ::testing::AddGlobalTestEnvironment(new PageWaitEnvironment);

}  // namespace test_support
