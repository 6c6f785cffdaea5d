#pragma once
// Programs that open the main window in-process answer its boxes through the workbench's dialog
// seam, as the test runs of the executable do: boxes and input boxes are logged to /dev/null and
// answered with OK instead of waiting for a user. A test that wants to see a box shown unsets the
// variable (or sets the input-box stand-in hook) for its own run. Include in one .cpp of a folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/dialog_log.h"

namespace test_support {

class DialogLogEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ::setenv(plat::DialogLogVariable, "/dev/null", 0); }
};

inline ::testing::Environment* const dialogLogEnvironment =
    ::testing::AddGlobalTestEnvironment(new DialogLogEnvironment);

}  // namespace test_support
