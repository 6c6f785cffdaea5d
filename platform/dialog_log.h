#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "util/wide_text.h"

namespace plat {

// Test seam of the workbench: with QUORELLA_DIALOG_LOG=file, dialogs are not shown. Each appends
// {"caption", "text", "flags"} as one JSON line to the file and is answered by the next id of
// QUORELLA_DIALOG_ANSWERS (comma-separated), else OK (Yes for a question). Nothing without the variable.
constexpr const char* DialogLogVariable = "QUORELLA_DIALOG_LOG";
constexpr const char* DialogAnswersVariable = "QUORELLA_DIALOG_ANSWERS";
[[nodiscard]] std::optional<int> LogDialogInsteadOfShowing(const WideText& caption, const WideText& text,
                                                           uint32_t flags);

// A JSON string literal, quotes included.
[[nodiscard]] std::string JsonString(const WideText& text);

}  // namespace plat
