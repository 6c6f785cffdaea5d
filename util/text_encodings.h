#pragma once
#include <cstdint>

#include "util/byte_buffer.h"
#include "util/wide_text.h"

// Charsets are named by texts compared after ASCII upper-casing. "UTF-16" and "UTF-16LE" both mean
// UTF-16 little-endian, "UTF8" is read as "UTF-8" and "ANSI" names the program's ANSI code page
// (or the default charset a caller gives).

// EF BB BF for "UTF-8", FF FE for "UTF-16"/"UTF-16LE", FE FF for "UTF-16BE", empty otherwise.
[[nodiscard]] ByteBuffer ByteOrderMarkFor(const WideText& charset);

// True when the bytes look like UTF-8 that is not pure ASCII: two- and three-byte sequences
// outnumber the bytes that fit no sequence. Four-byte sequences count as invalid bytes.
[[nodiscard]] bool IsProbablyUtf8(const ByteBuffer& bytes);

// The upper-cased name the code-page table gives the number ("GBK" for 936), empty when unlisted.
[[nodiscard]] WideText CodePageName(int32_t codePage);
// The name of the program's ANSI code page, looked up anew on every call.
[[nodiscard]] WideText SystemCharsetName();

// True when the text equals, exactly, one piece of the list split at any character of `separators`
// (pieces trimmed, empty ones dropped).
[[nodiscard]] bool IsOneOf(const WideText& text, const WideText& list, const WideText& separators);

// The charset the first meta tag that declares one names, as written there; empty when none does.
[[nodiscard]] WideText FindMetaCharset(const WideText& html);

// Guesses the charset of the bytes. `markLength` receives 3 or 2 when a byte-order mark was found
// and is left unchanged otherwise. With `scanMeta` an HTML meta charset is looked for.
[[nodiscard]] WideText DetectCharset(const ByteBuffer& bytes, bool scanMeta, int32_t& markLength,
                                     const WideText& defaultCharset);

// Converts the bytes in place after dropping the first `skip` bytes. "ANSI" and "UTF8" in `from`
// and `to` are rewritten to the names used. A conversion that cannot be done leaves no bytes;
// characters the target cannot hold become "?".
void ConvertCharset(ByteBuffer& bytes, WideText& from, WideText& to, int32_t skip = 0,
                    const WideText& defaultCharset = {});
void ConvertCharset(ByteBuffer& bytes, const WideText& from, const WideText& to, int32_t skip = 0,
                    const WideText& defaultCharset = {});

// The content of a text file as UTF-16LE bytes. An empty `charset` is detected; on return it names
// the charset used. `hasMark` and `rawBytes` may be null.
[[nodiscard]] ByteBuffer ReadTextBytes(const WideText& path, WideText& charset, bool* hasMark = nullptr,
                                       ByteBuffer* rawBytes = nullptr, const WideText& defaultCharset = {});
// The same as a text, ending before the first code unit 0.
[[nodiscard]] WideText ReadTextFile(const WideText& path, WideText& charset, bool* hasMark = nullptr,
                                    const WideText& defaultCharset = {});

// In-place conversions between the ANSI code page, UTF-8 and UTF-16LE. Byte input ends at its
// first zero byte, UTF-16 input at its first zero code unit.
void AnsiToUtf16(ByteBuffer& bytes);
void Utf16ToAnsi(ByteBuffer& bytes);
void Utf8ToUtf16(ByteBuffer& bytes);
void Utf16ToUtf8(ByteBuffer& bytes);
// Swaps the bytes of every 16-bit unit; with an odd size the last byte becomes 0.
void SwapByteOrder16(ByteBuffer& bytes);

// UTF-16LE bytes decoded up to the first zero code unit; an odd last byte is a unit of its own.
[[nodiscard]] WideText Utf16LeBytesToText(const ByteBuffer& bytes);
// The same over all the bytes: a zero code unit is read as nothing, so what follows it is kept.
[[nodiscard]] WideText Utf16LeBytesToTextWhole(const ByteBuffer& bytes);
