#pragma once
#include <array>

#include "util/wide_text.h"

// The system functions the program needs, resolved by library and name when the start sequence
// begins, so that a missing runtime library stops the start with a clear message instead of
// failing later. A failure throws RuntimeError.
struct SystemFunction {
    const char* library;
    const char* name;
    void* address = nullptr;
};

constexpr int SystemFunctionCount = 17;
using SystemFunctionRows = std::array<SystemFunction, SystemFunctionCount>;

// The table, resolved or not.
[[nodiscard]] const SystemFunctionRows& SystemFunctionTable();
// Loads every library and takes every function's address, in table order. Throws RuntimeError:
// "载入运行时所需要的外部动态链接库文件"<lib>"失败!" or
// "在外部动态链接库"<lib>"中未找到所需要的输出函数"<fn>"!".
void ResolveSystemFunctionTable();

// Test hook: the first row asks for this library (and, when given, this function) instead, as if
// its own were missing. Empty texts restore the table.
void SetSystemFunctionOverrideForTesting(const std::string& library, const std::string& function);
