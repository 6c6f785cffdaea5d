#pragma once
#include <string>
#include <string_view>

#include "util/wide_text.h"

// UTF-8 text, used only where a library or file wants UTF-8.
using Utf8Text = std::string;

// Explicit conversions between the program's UTF-16 texts and byte encodings.
// Invalid UTF-8 and unpaired surrogates become U+FFFD.
[[nodiscard]] Utf8Text ToUtf8(std::u16string_view text);
[[nodiscard]] WideText FromUtf8(std::string_view bytes);
// Writes the UTF-8 of `text` to `out`, which has room for 3 bytes per code unit; returns the length.
size_t EncodeUtf8(std::u16string_view text, char* out);

// The "ANSI" code page of the program: 936 (GBK) unless configured otherwise.
void SetAnsiCodePage(int codePage);
[[nodiscard]] int AnsiCodePage();
// Characters the code page cannot represent are written as "?".
[[nodiscard]] std::string ToAnsi(std::u16string_view text);
[[nodiscard]] WideText FromAnsi(std::string_view bytes);

// Converts bytes between two iconv charset names. Unconvertible input is replaced by `replacement`
// (when non-empty) or ends the conversion with false. `ok` may be null.
[[nodiscard]] std::string IconvConvert(std::string_view bytes, const char* fromCharset, const char* toCharset,
                                       std::string_view replacement, bool* ok = nullptr);

// UTF-16LE bytes of a text and back (no terminator, no byte-order mark).
[[nodiscard]] std::string ToUtf16LeBytes(std::u16string_view text);
[[nodiscard]] WideText FromUtf16LeBytes(std::string_view bytes);
