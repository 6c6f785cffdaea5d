#pragma once
// One plat::Application per test program, created before the first test runs. Include this
// header in one .cpp of a test folder that needs windows.
#include <gtest/gtest.h>

#include <memory>

#include "platform/application.h"

namespace test_support {

class PlatformApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "quorella_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<plat::Application>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<plat::Application> app_;
};

inline ::testing::Environment* const platformEnvironment =
    ::testing::AddGlobalTestEnvironment(new PlatformApplicationEnvironment);

}  // namespace test_support
