#pragma once
#include <string>
#include <utility>
#include <vector>

#include "util/object_base.h"

// The settings of one of the main window's controls for the UI dump: caption, tip, font, colours,
// icon sizes, modes, list and selection, as lowerCamelCase keys with JSON values.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> DescribeControlForDump(
    const ObjectBase& control);
